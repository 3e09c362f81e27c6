// Fuzz target for the readers of room blocks and texture packs: the first byte picks the reader,
// the rest is the block. Each must take the block or refuse it, never read or write outside it; a
// taken block is then queried throughout.
//   0  texture pack: assign, then every picture, level, pixel and palette access and an upload
//   1  "FSE" floor sound areas
//   2  "SAR" area shading
//   3  "ITM" room item table
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/sys_memory.h"
#include "dwr/files/dwr_stream.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/runtime/draw/area_shading.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace {

// Lets the fuzzed bytes decide whether a point is inside: the low bit of the shape's first byte is
// the answer, whatever the point.
int AnyArea(const uint8_t* shape, const Vec4*) { return shape[0] & 1; }

void Texture(uint8_t* data, uint32_t size) {
  if (PS2TEX::Assign(data, size) != TEXPACK_ASSIGN_OK) return;
  const TexPack pack{data, size};
  TexVramReset();
  const uint32_t n = TexturePackCount(pack);
  // At most 64 pictures are visited, which bounds the time a pack with a huge count can take.
  for (uint32_t i = 0; i < n && i < 64; ++i) {
    uint8_t* pic = TexturePackEntry(pack, i);
    // A pack that was accepted must have an entry for each index below its count; the abort makes
    // a null one a finding.
    if (!pic) std::abort();
    uint32_t bytes = 0;
    // Touches every 97th byte; volatile keeps the compiler from dropping reads whose value is
    // unused.
    if (const uint8_t* p = TexPicturePixels(pack, pic, &bytes))
      for (uint32_t k = 0; k < bytes; k += 97) (void)*(volatile const uint8_t*)(p + k);
    TexPicturePalette(pack, pic, &bytes);
    TexPictureMip(pack, pic, 1);
    TexPictureMip(pack, pic, 2);
    TexVramUpload(pack, pic, nullptr, 0);
  }
}

void Fse(uint8_t* data, uint32_t size) {
  g_SystemWork->gameState[0] = 3;
  if (RoomFseInit(data, size) != ROOM_BLOCK_TAKEN) return;
  const Vec4 p{0, 0, 0, 1};
  for (uint8_t kind : {0, 1, 3}) RoomFseFind(kind, &p, 3);
  for (int id = 0; id < 8; ++id) RoomFseEnable(static_cast<uint8_t>(id), id & 1);
  // The input's bytes last only for this run, so the reader is finally given no block in their
  // place.
  RoomFseInit(nullptr, 0);
}

void Sar(uint8_t* data, uint32_t size) {
  if (SarAreaSet(data, size) != ROOM_BLOCK_TAKEN) return;
  ModelShading s{SHADING_TAKES_PART, 0, 1.0f};
  ShadingUnit u{};
  u.unitFlags = 1;
  u.shading = &s;
  for (uint8_t kind : {0, 1, 2}) SarAreaApply(kind, &u);
  // Clears before returning, as the block belongs to this input alone.
  SarAreaClear();
}

void Itm(uint8_t* data, uint32_t size) {
  // The static's initializer runs once per process, at the first item table input, so the heap is
  // set up a single time and reused by later inputs.
  static bool heap = [] {
    static std::vector<uint8_t> region(0x800000 + 64);
    // Rounds up to a multiple of 64: an address ending in 0x10 moves to 0x40. The step is at most
    // 63 bytes, which the 64 spare ones cover.
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(region.data()) + 63) & ~uintptr_t{63});
    SysHeapInit(base, 0x800000);
    MemSystemClear();
    MemBootMap();
    return true;
  }();
  (void)heap;
  RoomItmTableAlloc();
  if (RoomItmTableFill(data, size) == ROOM_BLOCK_TAKEN) {
    for (uint32_t id = 0; id < ROOM_ITEM_IDS; ++id) {
      const uint8_t* first = nullptr;
      const uint8_t* second = nullptr;
      // Where an item is found, its first pointer must lie inside the block; one outside it
      // aborts.
      if (RoomItmGet(id, &first, &second) && (first < data || first >= data + size)) std::abort();
    }
  }
  // Runs for a refused block too, because the table is allocated for each input before the fill.
  RoomItmTableFree();
}

void WriteSeeds(const char* folder) {
  // A pack with one 32 x 16 swizzled 8-bit picture and a palette.
  std::vector<uint8_t> tex(1 + 16 + 48 + 512 + 1024, 0);
  // Byte 0 of each seed is the selector, so the block starts one byte in and its offsets count
  // from there.
  uint8_t* p = tex.data() + 1;
  DwrStoreLE32(p + 4, 1);
  DwrStoreLE32(p + 8, 16);
  TexPicture pic{};
  pic.width = 32, pic.height = 16, pic.flags = TEXPIC_SWIZZLED, pic.blocks = 2;
  // A 16-byte header and a 48-byte record put the pixels at 64; 32 x 16 pixels of one byte are
  // 512, so the palette starts at 576.
  pic.pixelOffset = 64, pic.paletteOffset = 576, pic.texRegister = uint64_t{TEX_PSM_T8} << 20;
  TexPictureStore(p + 16, pic);
  tex[0] = 0;
  FuzzWriteSeed(folder, "texture", tex);

  std::vector<uint8_t> fse(1 + 16 + 132, 0);
  fse[0] = 1;
  // Copies four bytes, so the tag's terminating zero is written as well.
  std::memcpy(&fse[1], "FSE", 4);
  DwrStoreLE16(&fse[5], 0x103);
  DwrStoreLE16(&fse[7], 1);
  fse[17] = 1;
  FuzzWriteSeed(folder, "fse", fse);

  std::vector<uint8_t> sar(1 + 16 + 216, 0);
  sar[0] = 2;
  DwrStoreLE32(&sar[1], 1);
  FuzzWriteSeed(folder, "sar", sar);

  std::vector<uint8_t> itm(1 + 16 + 12 + 8 + 8 + 8, 0);
  itm[0] = 3;
  uint8_t* b = itm.data() + 1;
  // The three offsets follow from the part sizes: 16 + 12 = 28 and 28 + 8 = 36, with 8 more bytes
  // to 44 and 8 after that.
  DwrStoreLE32(b + 4, 16), DwrStoreLE32(b + 8, 28), DwrStoreLE32(b + 12, 36);
  DwrStoreLE32(b + 16, 1), DwrStoreLE16(b + 24, 5);
  DwrStoreLE32(b + 32, 12), DwrStoreLE32(b + 40, 4);
  FuzzWriteSeed(folder, "itm", itm);
}

}  // namespace

// Runs once before the first input, so the area test is in place by the time a reader needs it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RoomAreaTestSet(AnyArea);
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in = FuzzSelect(data, size);
  if (!in.valid) return 0;
  uint8_t* p = in.data();
  const uint32_t n = in.size();
  // The mask gives each selector value a reader: 6, for example, picks 2, the shading.
  switch (in.selector & 3) {
    case 0: Texture(p, n); break;
    case 1: Fse(p, n); break;
    case 2: Sar(p, n); break;
    case 3: Itm(p, n); break;
  }
  return 0;
}
