// The link-file expansion on arbitrary bytes.
//
// Input: [mode u8][block size u16 LE][slot u8] then the link file. Mode bit 0 gives a main block
// (of that size, on the heap, exactly), bit 1 end placement, bit 2 a second block in auxiliary memory,
// bit 3 places the block inside a copy of the file (the in-place case). The slot byte answers the
// sound system's bank lookups (255 = already loaded). Every sound slot and part is an exact heap
// block, so that any write past its end is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "fuzz/fuzz_seeds.h"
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

// The directories of the seed files: each kind reaches other branches of the expansion. Entries are
// numbered in their directory's order (directory 0, or the nested one at 2048), each ended by its end
// entry.
struct Placed {
  uint32_t directory;
  LinkEntry entry;
};
const std::vector<Placed> kKinds[] = {
    // two pieces for the next free place
    {{0, {LINK_MAIN, 10, 0, 1024, 0, 0, 0, 0}}, {0, {LINK_MAIN, 40, 0, 1056, 0, 0, 0, 0}}},
    // a nested directory with a piece and a skip, and a nesting one level too deep
    {{0, {LINK_NESTED, 0, 0, 2048, 0, 0, 0, 0}}, {0, {LINK_SKIP, 0, 0, 0, 0, 0, 0, 0}},
     {2048, {LINK_MAIN, 16, 32, 0, 0, 0, 0, 0}}, {2048, {LINK_NESTED, 0, 0, 0, 0, 0, 0, 0}}},
    // a sound resource with its part, and a second-block piece
    {{0, {LINK_SOUND_RESOURCE, 64, 0xfff1, 1024, 3, 9, 0, 0}}, {0, {LINK_SOUND_PART, 32, 1, 1088, 3, 9, 0, 0}},
     {0, {LINK_SECOND, 48, 0, 1120, 0, 0, 0, 0}}},
    // every resource and part kind that keeps its own tallies, bank-keyed ones with partners
    {{0, {LINK_SOUND_RESOURCE, 64, 0xfff2, 1024, 8, 7, 0, 0}}, {0, {LINK_SOUND_PART, 32, 1, 1088, 8, 7, 0, 0}},
     {0, {LINK_SOUND_PART, 32, 0, 1120, 8, 7, 1, 0}}, {0, {LINK_SOUND_RESOURCE, 32, 0xfff1, 1152, 5, 0, 0, 0}},
     {0, {LINK_SOUND_RESOURCE, 32, 0, 1184, 6, 0, 0, 0}}, {0, {LINK_SOUND_PART, 32, 1, 1216, 5, 0, 2, 0}},
     {0, {LINK_SOUND_PART, 32, 1, 1248, 6, 0, 3, 0}}, {0, {LINK_SOUND_RESOURCE, 16, 0, 1280, 3, 4, 0, 0}},
     {0, {LINK_SOUND_PART, 16, 0, 1296, 3, 4, 0, 0}}},
    // pieces at given places in the main and the second block, then at the next free ones
    {{0, {LINK_MAIN, 24, 64, 1024, 0, 0, 0, 0}}, {0, {LINK_MAIN, 40, 0, 1056, 0, 0, 0, 0}},
     {0, {LINK_SECOND, 48, 256, 1120, 0, 0, 0, 0}}, {0, {LINK_SECOND, 16, 0, 1184, 0, 0, 0, 0}},
     {0, {LINK_MAIN, 0, 0, 0, 0, 0, 0, 0}}},
    // refused: a piece outside the file, after one that was placed
    {{0, {LINK_MAIN, 8, 0, 1024, 0, 0, 0, 0}}, {0, {LINK_MAIN, 64, 0, 3050, 0, 0, 0, 0}}},
    // refused: an entry of an unknown type in the nested directory
    {{0, {LINK_NESTED, 0, 0, 2048, 0, 0, 0, 0}}, {2048, {7, 8, 0, 0, 0, 0, 0, 0}}},
};

std::vector<uint8_t> SeedFile(int kind) {
  std::vector<uint8_t> file(2048 + 1024, 0);
  for (size_t i = 1024; i < 2048; ++i) file[i] = static_cast<uint8_t>(i * 7);
  uint32_t next[2] = {0, 0};
  for (const Placed& p : kKinds[kind]) Entry(file, p.directory, next[p.directory != 0]++, p.entry);
  Entry(file, 0, next[0], {LINK_END, 0, 0, 0, 0, 0, 0, 0});
  if (next[1]) Entry(file, 2048, next[1], {LINK_END, 0, 0, 0, 0, 0, 0, 0});
  return file;
}

// The seeds: a file with the mode, block size and slot bytes that make its branches run.
struct SeedDef {
  int kind;
  uint8_t mode;
  uint16_t blockSize;
  uint8_t slot;
};
constexpr SeedDef kSeeds[] = {
    {0, 3, 256, 1},   // end placement
    {0, 0, 0, 1},     // no destination: nothing copied
    {1, 1, 256, 1},   // a block from its start
    {2, 5, 256, 1},   // with a second block
    {3, 1, 256, 2},   // the banks are found
    {3, 1, 256, 255}, // the banks are already loaded: their partners are passed over
    {4, 5, 512, 1},   // given places in both blocks
    {4, 8, 0, 1},     // the block holds the file
    {4, 10, 0, 1},    // the block holds the file, pieces at its end
    {5, 1, 256, 1},
    {6, 1, 256, 1},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  if (!folder) return 0;
  int n = 0;
  for (const SeedDef& def : kSeeds) {
    const uint8_t head[4] = {def.mode, static_cast<uint8_t>(def.blockSize), static_cast<uint8_t>(def.blockSize >> 8),
                             def.slot};
    std::vector<uint8_t> input(head, head + 4);
    const std::vector<uint8_t> file = SeedFile(def.kind);
    input.insert(input.end(), file.begin(), file.end());
    FuzzWriteSeed(folder, n++, input.data(), input.size());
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
