// The link-file expansion on arbitrary bytes.
//
// Input: [mode u8][block size u16 LE][slot u8] then the link file. Mode bit 0 gives a main block
// (of that size, on the heap, exactly), bit 1 end placement, bit 2 a second block in auxiliary memory,
// bit 3 places the block inside a copy of the file (the in-place case). The slot byte answers the
// sound system's bank lookups (255 = already loaded). Every sound slot and part is an exact heap
// block, so that any write past its end is caught.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/link_file.h"

namespace {

int g_slot = 0;
SndLinkTables g_tables;
std::vector<std::unique_ptr<uint8_t[]>> g_blocks;

int Find(uint32_t) { return g_slot == 255 ? -1 : g_slot % 8; }
void* Place(int, uint32_t code, uint32_t size, uint32_t* capacity) {
  if (code != 0xfff1 && code != 0xfff2) return nullptr;
  *capacity = code == 0xfff1 ? 4096 : 6144;
  (void)size;
  g_blocks.emplace_back(new uint8_t[*capacity]);
  return g_blocks.back().get();
}
void* PartAlloc(uint32_t size) {
  if (size > (1u << 20)) return nullptr;
  g_blocks.emplace_back(new uint8_t[size ? size : 1]);
  return g_blocks.back().get();
}
void Register(int, uint32_t, int) {}
void Bind(int, uint32_t, void*) {}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  DwrStoreLE32(b.data() + at, v);
}

void Entry(std::vector<uint8_t>& b, uint32_t directory, uint32_t i, const LinkEntry& e) {
  const size_t at = directory + LINK_HEADER_SIZE + size_t{i} * LINK_ENTRY_SIZE;
  const uint32_t words[8] = {static_cast<uint32_t>(e.type), e.size, e.destination, e.offset,
                             e.subtype, e.key, e.index, e.unused};
  for (int w = 0; w < 8; ++w) Put32(b, at + 4 * w, words[w]);
}

std::vector<uint8_t> Seed(int kind) {
  std::vector<uint8_t> file(2048 + 1024, 0);
  switch (kind) {
    case 0:  // two pieces for the next free place
      Entry(file, 0, 0, {LINK_MAIN, 10, 0, 1024, 0, 0, 0, 0});
      Entry(file, 0, 1, {LINK_MAIN, 40, 0, 1056, 0, 0, 0, 0});
      Entry(file, 0, 2, {LINK_END, 0, 0, 0, 0, 0, 0, 0});
      break;
    case 1:  // a nested directory with a piece and a skip
      Entry(file, 0, 0, {LINK_NESTED, 0, 0, 2048, 0, 0, 0, 0});
      Entry(file, 0, 1, {LINK_SKIP, 0, 0, 0, 0, 0, 0, 0});
      Entry(file, 0, 2, {LINK_END, 0, 0, 0, 0, 0, 0, 0});
      Entry(file, 2048, 0, {LINK_MAIN, 16, 32, 0, 0, 0, 0, 0});
      Entry(file, 2048, 1, {LINK_END, 0, 0, 0, 0, 0, 0, 0});
      break;
    default:  // a sound resource with its part, and a second-block piece
      Entry(file, 0, 0, {LINK_SOUND_RESOURCE, 64, 0xfff1, 1024, 3, 9, 0, 0});
      Entry(file, 0, 1, {LINK_SOUND_PART, 32, 1, 1088, 3, 9, 0, 0});
      Entry(file, 0, 2, {LINK_SECOND, 48, 0, 1120, 0, 0, 0, 0});
      Entry(file, 0, 3, {LINK_END, 0, 0, 0, 0, 0, 0, 0});
      break;
  }
  const uint8_t head[4] = {static_cast<uint8_t>(kind == 2 ? 5 : 3), 0, 1, 1};
  std::vector<uint8_t> input(head, head + 4);
  input.insert(input.end(), file.begin(), file.end());
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  if (!folder) return 0;
  for (int kind = 0; kind < 3; ++kind) {
    const std::vector<uint8_t> seed = Seed(kind);
    const std::string path = std::string(folder) + "/seed" + std::to_string(kind);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
  }
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static bool auxSized = [] {
    AuxMemorySetSize(0x4000);
    return true;
  }();
  (void)auxSized;
  const uint8_t mode = data[0];
  const uint32_t blockSize = data[1] | static_cast<uint32_t>(data[2]) << 8;
  g_slot = data[3];
  g_tables = {};
  g_blocks.clear();
  const uint8_t* file = data + 4;
  const uint32_t fileSize = static_cast<uint32_t>(size - 4);

  LinkPlacement place{};
  std::unique_ptr<uint8_t[]> block;
  std::unique_ptr<uint8_t[]> inPlace;
  const uint8_t* source = file;
  if (mode & 8) {
    // The block holds the file, as for a request that allocated it.
    inPlace.reset(new uint8_t[fileSize ? fileSize : 1]);
    std::memcpy(inPlace.get(), file, fileSize);
    place.block = inPlace.get();
    place.blockSize = fileSize;
    source = inPlace.get();
  } else if (mode & 1) {
    block.reset(new uint8_t[blockSize ? blockSize : 1]);
    place.block = block.get();
    place.blockSize = blockSize;
  }
  place.endPlace = (mode & 2) != 0;
  place.second = (mode & 4) ? AUX_MEMORY_BASE + 0x100 : 0;
  const LinkSound sound{Find, Find, Place, PartAlloc, Register, Bind, &g_tables};
  LinkResult result{};
  std::string error;
  const int code = LinkFileExpand(source, fileSize, place, sound, result, &error);
  if (code != 0 && code != -1 && code != -3) std::abort();
  if (code != 0 && error.empty()) std::abort();
  if (result.entryCounts[0] > 32 || result.entryCounts[1] > 32) std::abort();
  g_blocks.clear();
  return 0;
}
