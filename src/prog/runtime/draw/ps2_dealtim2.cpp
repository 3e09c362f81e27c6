/*
 * Checks texture packs held in memory, rearranges their swizzled pixels, hands out pointers into
 * them and gives their pictures addresses in texture memory. Assign must run first, because
 * TexturePackCount and TexturePackEntry answer nothing until it has set the mark in the pack's
 * flags word. Uploads then go through one routine, which looks in the frame cache, changes halves
 * if the current one is too full, and writes the block addresses into the picture's header inside
 * the pack. The cursor, the half and the cache are shared by every upload, so TexVramReset has to
 * come between frames. The TIM2 and power-of-two helpers at the end stand apart and use none of
 * that state.
 */
#include "prog/runtime/draw/ps2_dealtim2.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/reader/dvd.h"

namespace {

// ---- Little-endian fields --------------------------------------------------------------------------

uint64_t Load64(const uint8_t* p) { return DwrLoadLE32(p) | static_cast<uint64_t>(DwrLoadLE32(p + 4)) << 32; }
// Low word first, the order Load64 reads back.
void Store64(uint8_t* p, uint64_t v) {
  DwrStoreLE32(p, static_cast<uint32_t>(v));
  DwrStoreLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

// n must stay below 64, since shifting a 64-bit value by 64 is undefined.
uint64_t Bits(uint64_t v, int lo, int n) { return (v >> lo) & ((uint64_t{1} << n) - 1); }
// Field bits above n are cut off by the mask, so an oversized value cannot spill into the
// neighbouring register fields.
uint64_t WithBits(uint64_t v, int lo, int n, uint64_t field) {
  const uint64_t mask = ((uint64_t{1} << n) - 1) << lo;
  return (v & ~mask) | ((field << lo) & mask);
}

// Holds the last refusal only. A later check that succeeds does not clear it, so read it only
// after a failure.
char g_lastError[256] = "";

// Notes why a pack is refused; the caller, which knows the pack's file or set, prints it.
int Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Refuse(const char* format, ...) {
  char detail[192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  // At most 191 characters of detail follow the 14-character prefix, so this second print always
  // fits in the 256 bytes.
  std::snprintf(g_lastError, sizeof g_lastError, "texture pack: %s", detail);
  return TEXPACK_REFUSED;
}

// Compares by subtraction, so offset + size is never formed and cannot wrap. An offset equal to
// the length passes when the size is 0.
bool Fits(uint32_t length, uint64_t offset, uint64_t size) { return offset <= length && size <= length - offset; }

// Checks one picture or level header (already known to lie in the pack) and its data.
bool PictureFits(uint32_t length, const TexPicture& pic, const char* what, uint32_t n) {
  // A storage mode that TexPixelBytes does not know gives 0 bytes, and then only the offset itself
  // is checked.
  if (!Fits(length, pic.pixelOffset, TexPixelBytes(pic))) {
    Refuse("%s %u: %llu pixel bytes at offset %u leave the pack's %u bytes", what, n,
           static_cast<unsigned long long>(TexPixelBytes(pic)), pic.pixelOffset, length);
    return false;
  }
  if (pic.paletteOffset != 0 && !Fits(length, pic.paletteOffset, TexPaletteBytes(pic))) {
    Refuse("%s %u: %u palette bytes at offset %u leave the pack's %u bytes", what, n, TexPaletteBytes(pic),
           pic.paletteOffset, length);
    return false;
  }
  return true;
}

// The whole pack: header, picture table, every picture's data and level headers.
bool PackFits(const uint8_t* pack, uint32_t length) {
  if (length < TEXPACK_HEADER_SIZE) {
    Refuse("%u bytes, shorter than the %u-byte header", length, TEXPACK_HEADER_SIZE);
    return false;
  }
  const uint32_t count = DwrLoadLE32(pack + 4), table = DwrLoadLE32(pack + 8);
  // The product is taken in 64 bits: 89,478,486 headers of 48 bytes would come to just 32 in 32
  // bits and pass. Once this holds, table + 48 * i stays within the pack for each i below count.
  if (!Fits(length, table, uint64_t{count} * TEXPIC_HEADER_SIZE)) {
    Refuse("%u picture headers at offset %u leave the pack's %u bytes", count, table, length);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const TexPicture pic = TexPictureLoad(pack + table + TEXPIC_HEADER_SIZE * i);
    if (!PictureFits(length, pic, "picture", i)) return false;
    // Both level offsets are checked whatever mipCount says, because TexPictureMip follows them
    // without looking at the count.
    for (int level = 0; level < 2; ++level) {
      const uint32_t at = pic.mipOffset[level];
      if (at == 0) continue;
      if (!Fits(length, at, TEXPIC_HEADER_SIZE)) {
        Refuse("picture %u: mipmap header %d at offset %u leaves the pack's %u bytes", i, level + 1, at, length);
        return false;
      }
      if (!PictureFits(length, TexPictureLoad(pack + at), "mipmap level of picture", i)) return false;
    }
  }
  return true;
}

// Builds one log line out of several prints; only the last one ends it, so no other logging should
// come between them.
void LogPicture(const TexPicture& p) {
  SysLogPrint("  FMT:%3d, WH=(%4d,%4d), MIP:%2d, PIX:0x%x, CLT:0x%x, (%s):", p.format, p.width, p.height, p.mipCount,
              p.pixelOffset, p.paletteOffset, TexFormatName(p.format));
  const uint64_t r = p.texRegister;
  SysLogPrint("TBP(%4d):", static_cast<int>(Bits(r, 0, 14)));
  SysLogPrint("CBP(%4d):", static_cast<int>(Bits(r, 37, 14)));
  SysLogPrint("PSM(%s):", TexPsmName(static_cast<uint32_t>(Bits(r, 20, 6))));
  SysLogPrint("CPSM(%d):", static_cast<int>(Bits(r, 51, 4)));
  SysLogPrint("CSM(%d):", static_cast<int>(Bits(r, 55, 1)));
  // The palette entry offset is printed only when the palette layout bit is set.
  if (Bits(r, 55, 1)) SysLogPrint("CSA(%d):", static_cast<int>(Bits(r, 56, 5)));
  SysLogPrint("\n");
}

// The source of one destination byte of the unswizzle, in the four rows of the console's order.
constexpr uint8_t kUnswizzle[4][32] = {
    {44, 8, 36, 0, 45, 9, 37, 1, 46, 10, 38, 2, 47, 11, 39, 3, 40, 12, 32, 4, 41, 13, 33, 5, 42, 14, 34, 6, 43, 15, 35, 7},
    {60, 24, 52, 16, 61, 25, 53, 17, 62, 26, 54, 18, 63, 27, 55, 19, 56, 28, 48, 20, 57, 29, 49, 21, 58, 30, 50, 22, 59, 31, 51, 23},
    {40, 12, 32, 4, 41, 13, 33, 5, 42, 14, 34, 6, 43, 15, 35, 7, 44, 8, 36, 0, 45, 9, 37, 1, 46, 10, 38, 2, 47, 11, 39, 3},
    {56, 28, 48, 20, 57, 29, 49, 21, 58, 30, 50, 22, 59, 31, 51, 23, 60, 24, 52, 16, 61, 25, 53, 17, 62, 26, 54, 18, 63, 27, 55, 19}};

// ---- Texture-memory window -----------------------------------------------------------------------

struct CacheEntry {
  // The header's address is the key, so a copy of the same header elsewhere counts as a different
  // picture.
  const uint8_t* picture;
  uint64_t texRegister;
  uint64_t mipRegister;
};

// The window runs from 0x2800 to 0x4000 and splits at 0x2800 + 0x1800 / 2 = 0x3400, which gives
// two halves of 3,072 blocks. The cursor is the next free block, and cacheCount says how many
// cache entries are valid.
struct Vram {
  uint32_t start = TEX_VRAM_WINDOW_START;
  uint32_t middle = TEX_VRAM_WINDOW_START + (TEX_VRAM_BLOCKS - TEX_VRAM_WINDOW_START) / 2;
  uint32_t half = 0;
  uint32_t cursor = TEX_VRAM_WINDOW_START;
  uint32_t cacheCount = 0;
  CacheEntry cache[TEX_VRAM_CACHE_ENTRIES];
};
// Shared without locking, so uploads must not run on two threads at once.
Vram g_vram;

// The range tests come before the subtraction, so the distance to the pack's end is never negative
// when it is cast to unsigned.
bool PictureInPack(const TexPack& pack, const uint8_t* picture) {
  return pack.base && picture >= pack.base && picture <= pack.base + pack.length &&
         static_cast<uint32_t>(pack.base + pack.length - picture) >= TEXPIC_HEADER_SIZE;
}

// Looks only at the first cacheCount entries: emptying the cache just zeroes the count and leaves
// old entries behind it.
int CacheFind(const uint8_t* picture) {
  for (uint32_t i = 0; i < g_vram.cacheCount; ++i)
    if (g_vram.cache[i].picture == picture) return static_cast<int>(i);
  return -1;
}

// First block past the current half: 0x3400 for half 0, 0x4000 for half 1.
uint32_t HalfEnd() { return g_vram.half == 0 ? g_vram.middle : TEX_VRAM_BLOCKS; }

// Steps 4 to 8 of an upload, from the cursor as it stands: palette, pixels, levels, then the cache.
int Place(const TexPack& pack, uint8_t* picture, TexPicture& pic) {
  if (pic.paletteOffset != 0) {
    pic.texRegister = WithBits(pic.texRegister, 37, 14, g_vram.cursor);
    // A palette takes 32 blocks, 8,192 bytes, whatever its number of entries.
    g_vram.cursor += 32;
  }
  pic.texRegister = WithBits(pic.texRegister, 0, 14, g_vram.cursor);
  g_vram.cursor += pic.blocks;
  if (pic.mipCount > 0) {
    for (int level = 0; level < 2; ++level) {
      uint8_t* at = TexPictureMip(pack, picture, level + 1);
      if (!at) continue;
      // A level's base block goes into two places: the level's own header and the picture's mipmap
      // register.
      TexPicture mip = TexPictureLoad(at);
      mip.texRegister = WithBits(mip.texRegister, 0, 14, g_vram.cursor);
      TexPictureStore(at, mip);
      pic.mipRegister = WithBits(pic.mipRegister, level == 0 ? 0 : 20, 14, g_vram.cursor);
      g_vram.cursor += mip.blocks;
    }
  }
  TexPictureStore(picture, pic);
  // Read before the count goes up, so it is the index of the entry about to be filled. With the
  // cache full the picture still gets its blocks but is not recorded, and its next upload places
  // it again.
  uint32_t position = g_vram.cacheCount;
  if (g_vram.cacheCount < TEX_VRAM_CACHE_ENTRIES)
    g_vram.cache[g_vram.cacheCount++] = CacheEntry{picture, pic.texRegister, pic.mipRegister};
  // Flags of 2 at position 3 give 72 << 16 | 2 = 0x00480002. The position never passes 256, and
  // 256 * 24 = 6,144 stays clear of the sign bit, so an answer from here cannot be mistaken for
  // -1.
  return static_cast<int>(pic.flags | (position * 24u) << 16);
}

// Counts the blocks Place will take for pixels and levels; the palette's 32 are added by the
// caller. Keep it in step with Place, or the test for a full half goes wrong.
uint32_t Needed(const TexPack& pack, const uint8_t* picture, const TexPicture& pic) {
  uint32_t n = pic.blocks;
  if (pic.mipCount > 0)
    for (int level = 1; level <= 2; ++level)
      if (const uint8_t* at = TexPictureMip(pack, picture, level)) n += TexPictureLoad(at).blocks;
  return n;
}

// Step 2: a picture placed this frame gets its registers back.
bool FromCache(uint8_t* picture, TexPicture& pic, int* answer) {
  const int i = CacheFind(picture);
  if (i < 0) return false;
  pic.texRegister = g_vram.cache[i].texRegister;
  pic.mipRegister = g_vram.cache[i].mipRegister;
  TexPictureStore(picture, pic);
  *answer = static_cast<int>(pic.flags | (static_cast<uint32_t>(i) * 24u) << 16);
  return true;
}

// With inPacket 0 the packet is begun and ended here; otherwise it is the caller's to open and
// close. A null packet is replaced by a local one.
int Upload(const TexPack& pack, uint8_t* picture, DrawPacket* packet, int inPacket, bool at, uint32_t block,
           bool* placedNew) {
  // Refused before the packet is opened or the cursor moved, so a failed call leaves no trace.
  if (!PictureInPack(pack, picture)) return -1;
  DrawPacket own;
  if (!packet) packet = &own;
  if (inPacket == 0) DrawPacketBegin(packet);
  TexPicture pic = TexPictureLoad(picture);
  int answer = 0;
  // This runs ahead of the cache look-up, so a restart at the window start also forgets the
  // pictures whose blocks are about to be reused. A picture still in the cache keeps its earlier
  // blocks even when a block is given.
  if (at) {
    if (block != 0xFFFF) g_vram.cursor = block;
    if (g_vram.cursor + pic.blocks + 32 >= 0x3FFF) {
      g_vram.cursor = g_vram.start;
      g_vram.cacheCount = 0;
    }
  }
  const bool found = FromCache(picture, pic, &answer);
  if (!found) {
    // The 32 leaves room for a palette, whether or not there is one. Reaching the end exactly also
    // changes halves: cursor 0x3300 with 0xE0 blocks needed gives 0x3400, so the picture goes to
    // 0x3400 in half 1. The cache is emptied because the half being entered will be overwritten.
    if (!at && g_vram.cursor + Needed(pack, picture, pic) + 32 >= HalfEnd()) {
      g_vram.half ^= 1u;
      g_vram.cursor = g_vram.half == 0 ? g_vram.start : g_vram.middle;
      g_vram.cacheCount = 0;
    }
    answer = Place(pack, picture, pic);
  }
  if (inPacket == 0) DrawPacketEnd(packet);
  if (placedNew) *placedNew = !found;
  return answer;
}

}  // namespace

// ---- Picture headers ---------------------------------------------------------------------------------

TexPicture TexPictureLoad(const uint8_t* p) {
  TexPicture t;
  t.width = DwrLoadLE16(p + 0);
  t.height = DwrLoadLE16(p + 2);
  t.format = DwrLoadLE16(p + 4);
  t.flags = DwrLoadLE16(p + 6);
  t.blocks = DwrLoadLE16(p + 8);
  t.mipCount = DwrLoadLE16(p + 10);
  t.mipOffset[0] = DwrLoadLE32(p + 16);
  t.mipOffset[1] = DwrLoadLE32(p + 20);
  t.mipRegister = Load64(p + 24);
  t.pixelOffset = DwrLoadLE32(p + 32);
  t.paletteOffset = DwrLoadLE32(p + 36);
  t.texRegister = Load64(p + 40);
  return t;
}

// Bytes 12 to 15 of the header are neither loaded nor stored, so a load followed by a store leaves
// them as they were.
void TexPictureStore(uint8_t* p, const TexPicture& t) {
  DwrStoreLE16(p + 0, t.width);
  DwrStoreLE16(p + 2, t.height);
  DwrStoreLE16(p + 4, t.format);
  DwrStoreLE16(p + 6, t.flags);
  DwrStoreLE16(p + 8, t.blocks);
  DwrStoreLE16(p + 10, t.mipCount);
  DwrStoreLE32(p + 16, t.mipOffset[0]);
  DwrStoreLE32(p + 20, t.mipOffset[1]);
  Store64(p + 24, t.mipRegister);
  DwrStoreLE32(p + 32, t.pixelOffset);
  DwrStoreLE32(p + 36, t.paletteOffset);
  Store64(p + 40, t.texRegister);
}

uint32_t TexPicturePsm(const TexPicture& p) { return static_cast<uint32_t>(Bits(p.texRegister, 20, 6)); }

uint64_t TexPixelBytes(const TexPicture& p) {
  // Worked out in 64 bits, because 65,535 x 65,535 pixels of 4 bytes would overflow 32.
  const uint64_t pixels = uint64_t{p.width} * p.height;
  uint64_t bytes;
  switch (TexPicturePsm(p)) {
    case 0: case 1: case 48: case 49: bytes = pixels * 4; break;
    case 2: case 10: case 50: case 58: bytes = pixels * 2; break;
    case 19: case 27: bytes = pixels; break;
    // Two pixels share a byte, and an odd count rounds up: 3 x 3 pixels need 5 bytes.
    case 20: case 36: case 44: bytes = (pixels + 1) / 2; break;
    default: bytes = 0; break;
  }
  return bytes;
}

// Entries by pixel mode, times entry size by palette mode: an 8-bit picture with palette mode 0
// needs 256 * 4 = 1,024 bytes, a 4-bit one with mode 2 needs 16 * 2 = 32.
uint32_t TexPaletteBytes(const TexPicture& p) {
  uint32_t entries;
  switch (TexPicturePsm(p)) {
    case 19: case 27: entries = 256; break;
    case 20: case 36: case 44: entries = 16; break;
    default: return 0;
  }
  switch (Bits(p.texRegister, 51, 4)) {
    case 0: case 1: return entries * 4;
    case 2: case 10: return entries * 2;
    default: return 0;
  }
}

const char* TexPsmName(uint32_t psm) {
  switch (psm) {
    case 0: return "SCE_GS_PSMCT32";
    case 1: return "SCE_GS_PSMCT24";
    case 2: return "SCE_GS_PSMCT16";
    case 10: return "SCE_GS_PSMCT16S";
    case 19: return "SCE_GS_PSMT8";
    case 20: return "SCE_GS_PSMT4";
    case 27: return "SCE_GS_PSMT8H";
    case 36: return "SCE_GS_PSMT4HL";
    case 44: return "SCE_GS_PSMT4HH";
    case 48: return "SCE_GS_PSMZ32";
    case 49: return "SCE_GS_PSMZ24";
    case 50: return "SCE_GS_PSMZ16";
    case 58: return "SCE_GS_PSMZ16S";
    default: return "none";
  }
}

const char* TexFormatName(uint32_t format) {
  switch (format) {
    case 8: return "GX_TF_C4";
    case 9: return "GX_TF_C8";
    case 10: return "GX_TF_C14X2";
    default: return "none";
  }
}

// ---- Assign -----------------------------------------------------------------------------------------

const char* TexPackLastError() { return g_lastError; }

// A null pack is turned away before any check runs, so the error text keeps its earlier message.
bool TexturePackFits(const uint8_t* pack, uint32_t length) {
  return pack && PackFits(pack, length);
}

// The byte counts run from each offset to the end of the pack, not to the end of the picture's own
// data.
TexPictureView TexPackPictureView(const TexPack& pack, const uint8_t* header) {
  const TexPicture pic = TexPictureLoad(header);
  TexPictureView view;
  view.width = pic.width;
  view.height = pic.height;
  view.depth = pic.format;
  // Only the low 8 flag bits reach the view.
  view.flags = static_cast<uint8_t>(pic.flags);
  if (pic.pixelOffset <= pack.length) {
    view.pixels = pack.base + pic.pixelOffset;
    view.pixelBytes = pack.length - pic.pixelOffset;
  }
  if (pic.paletteOffset != 0 && pic.paletteOffset <= pack.length) {
    view.palette = pack.base + pic.paletteOffset;
    view.paletteBytes = pack.length - pic.paletteOffset;
  }
  return view;
}

int PS2TEX::Assign(uint8_t* pack, uint32_t length) {
  if (!pack) return TEXPACK_NONE;
  if (!PackFits(pack, length)) return TEXPACK_REFUSED;
  const uint32_t flags = DwrLoadLE32(pack + 12);
  // Rearranging is not its own inverse and the swizzled flag stays set in the picture, so this
  // mark is what keeps a second call from scrambling the pixels.
  if (flags & TEXPACK_ASSIGNED) return TEXPACK_ASSIGN_OK;
  const uint32_t count = DwrLoadLE32(pack + 4), table = DwrLoadLE32(pack + 8);
  SysLogPrint("PS2TEX::Assign(%" PRIxPTR ") : NUM=%d\n", reinterpret_cast<uintptr_t>(pack), static_cast<int>(count));
  // Every header is taken, as checked, before any pixel changes: a picture's pixels may cover a later
  // header, which the unswizzle would otherwise rewrite between its check and its use.
  std::vector<TexPicture> pics(count);
  for (uint32_t i = 0; i < count; ++i) pics[i] = TexPictureLoad(pack + table + TEXPIC_HEADER_SIZE * i);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* header = pack + table + TEXPIC_HEADER_SIZE * i;
    TexPicture& pic = pics[i];
    if (pic.mipCount > TEXPIC_MAX_MIPS) pic.mipCount = 0;
    // Written from the copy taken above, which also puts these fields back if an earlier picture's
    // pixels overlapped this header.
    TexPictureStore(header, pic);
    LogPicture(pic);
    if (TexPicturePsm(pic) == TEX_PSM_T8 && (pic.flags & TEXPIC_SWIZZLED) &&
        !TexUnswizzle8(pack + pic.pixelOffset, pic.width, pic.height))
      SysWarnPrint("PS2TEX::Assign: picture %u (%u x %u) is not a whole number of 32 x 16 tiles; kept as stored\n",
                   i, pic.width, pic.height);
  }
  DwrStoreLE32(pack + 12, flags | TEXPACK_ASSIGNED);
  return TEXPACK_ASSIGN_OK;
}

// Works in tiles of 32 x 16. Each k step reads a 32-byte run and spreads it over two alternate
// rows, 16 columns wide; pass picks the left or right 16 columns. In the first run, source bytes
// 0, 1, 2 and 3 go to (x, y) = (0, 0), (4, 2), (8, 0) and (12, 2). The caller must provide w * h
// bytes.
bool TexUnswizzle8(uint8_t* pixels, uint32_t w, uint32_t h) {
  if (w == 0 || h == 0 || w % 32 != 0 || h % 16 != 0) return false;
  // A separate buffer is needed because destinations overlap source bytes not yet read.
  std::vector<uint8_t> out(size_t{w} * h, 0);
  for (uint32_t pass = 0; pass < 2; ++pass) {
    for (uint32_t b = 0; 16 * b < h; ++b) {
      const uint8_t* band = pixels + size_t{b} * 16 * w;
      for (uint32_t c = 0; 32 * c < w; ++c) {
        for (uint32_t k = 0; k < 8; ++k) {
          const uint8_t* src = band + size_t{2} * w * k + 64 * c + 32 * pass;
          const uint8_t* row = kUnswizzle[k % 4];
          for (uint32_t l = 0; l < 8; ++l) {
            for (uint32_t m = 0; m < 4; ++m) {
              const uint32_t g = row[4 * l + m];
              // k / 2 picks one of four groups of 4 rows, and g / 16 the row within it; g % 16 is
              // the column.
              const uint32_t y = 16 * b + 4 * (k / 2) + g / 16;
              const uint32_t x = 32 * c + g % 16 + 16 * pass;
              out[size_t{y} * w + x] = src[4 * l + (3 - m)];
            }
          }
        }
      }
    }
  }
  std::memcpy(pixels, out.data(), out.size());
  return true;
}

// ---- Access ---------------------------------------------------------------------------------------

uint32_t TexturePackCount(const TexPack& pack) {
  // The length test comes first, since the flags word is read from bytes 12 to 15.
  if (!pack.base || pack.length < TEXPACK_HEADER_SIZE || !(DwrLoadLE32(pack.base + 12) & TEXPACK_ASSIGNED)) return 0;
  const uint32_t count = DwrLoadLE32(pack.base + 4), table = DwrLoadLE32(pack.base + 8);
  return Fits(pack.length, table, uint64_t{count} * TEXPIC_HEADER_SIZE) ? count : 0;
}

uint8_t* TexturePackEntry(const TexPack& pack, uint32_t n) {
  // An n below the count also proves that the whole header lies in the pack, as TexturePackCount
  // has just tested the table.
  if (n >= TexturePackCount(pack)) return nullptr;
  return pack.base + DwrLoadLE32(pack.base + 8) + TEXPIC_HEADER_SIZE * n;
}

uint8_t* TexPictureMip(const TexPack& pack, const uint8_t* picture, int level) {
  if (level < 1 || level > 2 || !PictureInPack(pack, picture)) return nullptr;
  const uint32_t at = TexPictureLoad(picture).mipOffset[level - 1];
  if (at == 0 || !Fits(pack.length, at, TEXPIC_HEADER_SIZE)) return nullptr;
  return pack.base + at;
}

// bytes is written only on success. An unknown storage mode still answers a pointer, with a size
// of 0.
uint8_t* TexPicturePixels(const TexPack& pack, const uint8_t* picture, uint32_t* bytes) {
  if (!PictureInPack(pack, picture)) return nullptr;
  const TexPicture pic = TexPictureLoad(picture);
  const uint64_t n = TexPixelBytes(pic);
  if (!Fits(pack.length, pic.pixelOffset, n)) return nullptr;
  if (bytes) *bytes = static_cast<uint32_t>(n);
  return pack.base + pic.pixelOffset;
}

// As with the pixels, a non-null answer can come with 0 bytes, when the pixel or palette mode has
// no known size.
uint8_t* TexPicturePalette(const TexPack& pack, const uint8_t* picture, uint32_t* bytes) {
  if (!PictureInPack(pack, picture)) return nullptr;
  const TexPicture pic = TexPictureLoad(picture);
  const uint32_t n = TexPaletteBytes(pic);
  if (pic.paletteOffset == 0 || !Fits(pack.length, pic.paletteOffset, n)) return nullptr;
  if (bytes) *bytes = n;
  return pack.base + pic.paletteOffset;
}

// ---- Texture-memory window -----------------------------------------------------------------------

TexVramState TexVramGet() { return TexVramState{g_vram.start, g_vram.middle, g_vram.half, g_vram.cursor, g_vram.cacheCount}; }

int TexVramUpload(const TexPack& pack, uint8_t* picture, DrawPacket* packet, int inPacket) {
  return Upload(pack, picture, packet, inPacket, false, 0, nullptr);
}

int TexVramUploadAt(const TexPack& pack, uint8_t* picture, DrawPacket* packet, int inPacket, uint32_t block) {
  return Upload(pack, picture, packet, inPacket, true, block, nullptr);
}

// Passes inPacket 1, so the packet is neither begun nor ended here. After a negative answer filter
// and placedNew are left unwritten. Two mipmap levels give a filter[0] of 0x20 + 0x140 + 0x08 =
// 0x168.
int TexVramUploadCached(const TexPack& pack, uint8_t* picture, DrawPacket* packet, uint32_t filter[2], int* placedNew) {
  bool fresh = false;
  const int answer = Upload(pack, picture, packet, 1, false, 0, &fresh);
  if (answer < 0) return answer;
  const TexPicture pic = TexPictureLoad(picture);
  // Linear filtering; with mipmaps the level count and trilinear minification.
  filter[0] = pic.mipCount == 0 ? 0x60u : (0x20u | (5u << 6) | (static_cast<uint32_t>(pic.mipCount) << 2));
  filter[1] = 0;
  if (placedNew) *placedNew = fresh ? 1 : 0;
  return answer;
}

// Without this call between frames, pictures would keep being answered from the previous frame's
// cache.
void TexVramReset() {
  g_vram.cursor = g_vram.start;
  g_vram.half = 0;
  g_vram.middle = g_vram.start + (TEX_VRAM_BLOCKS - g_vram.start) / 2;
  g_vram.cacheCount = 0;
}

void TexVramSetCursor(uint32_t block) {
  g_vram.cursor = block;
  // A block equal to the middle counts as half 0; the next new placement by TexVramUpload then
  // finds that half full and changes to half 1, which starts at the same block.
  g_vram.half = block > g_vram.middle ? 1 : 0;
  g_vram.cacheCount = 0;
}

uint32_t TexVramTake32() {
  // The highest block handed out is 16,350, since 16,350 + 32 = 16,382 still passes. Wrapping
  // empties the cache because the blocks from the window start are about to be reused.
  if (g_vram.cursor + 32 > 16382) {
    g_vram.cursor = g_vram.start;
    g_vram.cacheCount = 0;
  }
  const uint32_t block = g_vram.cursor;
  g_vram.cursor += 32;
  return block;
}

// ---- TIM2 helpers --------------------------------------------------------------------------------

void* Tim2Load(const char* name, uint32_t* bytes) {
  const int id = DvdReadName(name, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC);
  void* data = nullptr;
  uint32_t size = 0;
  if (id <= 0 || DvdPoll(id, &size, nullptr, &data) != DVD_DONE) return nullptr;
  if (bytes) *bytes = size;
  return data;
}

const uint8_t* Tim2ImageData(const uint8_t* header) { return header + 48; }

// The palette directly follows the pixels, so imageSize must be the exact byte size of the image
// data.
const uint8_t* Tim2ClutData(const uint8_t* header, uint32_t imageSize) { return header + 48 + imageSize; }

// Width in units of 64 pixels, rounded up; types 4 and 5 need an even number. A width of 130 gives
// 3 for type 3 but 4 for type 5.
uint32_t Tim2BufferWidth(uint32_t width, uint32_t type) {
  const uint32_t w = (width + 63) / 64;
  if (type == 4 || type == 5) return (w + 1) & ~1u;
  if (type >= 1 && type <= 3) return w;
  return 0;
}

// Type 3 takes the default along with unknown types, so an answer of 0 does not show that the type
// was valid.
uint32_t Tim2PixelMode(uint32_t type) {
  switch (type) {
    case 1: return 2;
    case 2: return 1;
    case 4: return 20;
    case 5: return 19;
    default: return 0;
  }
}

// Counts whole pages of 32 blocks, with a page size that depends on the mode: 256 x 256 in mode 19
// is 2 x 4 pages, or 256 blocks. A zero width or height counts as one page.
uint32_t Tim2VramBlocks(uint32_t width, uint32_t height, uint32_t mode) {
  uint32_t pw, ph;
  if (mode <= 2)
    pw = 64, ph = 64;
  else if (mode == 19)
    pw = 128, ph = 64;
  else if (mode == 20)
    pw = 128, ph = 128;
  else
    return 0;
  const uint32_t x = width == 0 ? 1 : (width + pw - 1) / pw;
  const uint32_t y = height == 0 ? 1 : (height + ph - 1) / ph;
  return x * y * 32;
}

// Reads byte 5 of the file, which chooses between a 128-byte and a 16-byte start offset.
const uint8_t* Tim2FirstPicture(const uint8_t* file) { return file + (file[5] != 0 ? 128 : 16); }

// Takes the highest set bit and adds 1 unless the size is an exact power of two: 256 gives 8, 300
// gives 9. Only the low 11 bits count, and 0 gives 1.
uint32_t TexCeilLog2(uint32_t size) {
  const uint32_t s = size & 0x7FFu;
  int top = 0;
  for (int b = 10; b >= 0; --b)
    if (s & (1u << b)) {
      top = b;
      break;
    }
  const bool pow2 = s != 0 && (s & (s - 1)) == 0;
  return static_cast<uint32_t>(top) + (pow2 ? 0 : 1);
}

// Uses the same 11-bit range: 256 stays 256, 300 becomes 512, 2,047 becomes 2,048 and 0 stays 0.
uint32_t TexPow2Ceil(uint32_t size) {
  const uint32_t s = size & 0x7FFu;
  if (s != 0 && (s & (s - 1)) == 0) return s;
  for (int b = 10; b >= 0; --b)
    if (s & (1u << b)) return 2u << b;
  return 0;
}

// The 8-bit and 4-bit indexed modes answer 0; TexPixelBytes is the one that sizes them.
uint32_t TexPsmBytesPerPixel(uint32_t psm) {
  switch (psm) {
    case 0: case 1: case 48: case 49: return 4;
    case 2: case 50: case 58: return 2;
    default: return 0;
  }
}
