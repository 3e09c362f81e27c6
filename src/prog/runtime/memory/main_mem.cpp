/*
 * Hands out work memory and records blocks under thirteen heaps. MemAlloc and its relatives
 * resolve an area, take its heap index and call HeapAlloc, which gets the memory from
 * SysMemoryAlloc and adds a record; a heap is therefore a list of records, not an address range of
 * its own. Frees go back through those records, so a block the heap does not hold is left alone.
 * Temporary blocks live apart, in a static window with a sorted table. HeapAlloc runs MemBootMap
 * if that has not happened yet, and allocating through an area returns null until that area is
 * defined.
 */
#include "prog/runtime/memory/main_mem.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "console/sys_assert.h"
#include "console/sys_memory.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr const char* kSource = SYS_SOURCE_PROG("main_mem");
constexpr int kLineBootHalt = 146;
constexpr int kLineNewClear = 746;

// The console memory map: bookkeeping only, no allocation depends on it.
constexpr uint32_t kProgramEnd = 0xC4DB00;
constexpr uint32_t kProgramEndLimit = 0x105DAD0;
constexpr uint32_t kArea0Start = 0x1AF62E0;
constexpr uint32_t kArea0Size = 0x2B41AD0;

constexpr char kToolTag[8] = "toolmem";

// ---- Heap registry ----------------------------------------------------------------------------

struct HeapRecord {
  void* block;  // null = empty
  uint32_t size;
};

uint32_t g_bulkFreeSerial = 0;

// One heap's records. The first empty record is taken; a full table grows by another 600, so every
// block handed out stays recorded. A map finds a block's first record without a scan.
struct HeapTable {
  std::vector<HeapRecord> records = std::vector<HeapRecord>(HEAP_RECORDS);
  std::unordered_map<const void*, uint32_t> first;  // a recorded block's lowest record
  size_t firstEmpty = 0;  // no empty record lies below it
  uint32_t used = 0;
  uint32_t repeats = 0;  // records of blocks recorded already (the game makes none)
  // Building a table draws a new mark, so Clear changes it as well. The first mark drawn is 1,
  // which leaves 0 for invalid heap numbers.
  uint32_t bulkFreeMark = ++g_bulkFreeSerial;

  int Find(const void* block) const {
    if (!block || used == 0) return -1;
    const auto it = first.find(block);
    return it == first.end() ? -1 : static_cast<int>(it->second);
  }

  void Add(void* block, uint32_t size) {
    size_t i = firstEmpty;
    while (i < records.size() && records[i].block) ++i;
    // Growing keeps the existing indices, so the positions stored in the map stay valid, and i
    // becomes the first of the new empty records.
    if (i == records.size()) records.resize(records.size() + HEAP_RECORDS);
    records[i] = {block, size};
    firstEmpty = i + 1;
    ++used;
    // emplace leaves an existing entry alone, so a block recorded twice keeps its old index unless
    // the new record lies below it.
    const auto [it, added] = first.emplace(block, static_cast<uint32_t>(i));
    if (!added) {
      ++repeats;
      if (i < it->second) it->second = static_cast<uint32_t>(i);
    }
  }

  // Empties one record and keeps the map pointing at the block's lowest remaining one. With a
  // block in records 2 and 5, emptying 5 only lowers repeats; emptying 2 erases the entry, scans
  // from 3, finds 5 and maps the block there. The scan can start above i because the map held the
  // lowest index, and it is skipped while no block is recorded twice.
  void Empty(size_t i) {
    const void* block = records[i].block;
    records[i] = {};
    if (i < firstEmpty) firstEmpty = i;
    --used;
    const auto it = first.find(block);
    if (it == first.end()) return;
    if (it->second != i) {
      --repeats;
      return;
    }
    first.erase(it);
    if (repeats == 0) return;
    for (size_t j = i + 1; j < records.size(); ++j) {
      if (records[j].block == block) {
        first.emplace(block, static_cast<uint32_t>(j));
        --repeats;
        return;
      }
    }
  }

  void Clear() { *this = HeapTable{}; }
};

std::array<HeapTable, MEM_HEAPS> g_heaps;

struct AlignedPair {
  void* allocated;
  void* aligned;
};
std::array<AlignedPair, ALIGNED_MAP_ENTRIES> g_alignedMap{};
uint32_t g_alignedUsed = 0;

bool ValidHeap(int heap) { return heap >= 0 && heap < MEM_HEAPS; }

// The map entry whose aligned address is the given one, or -1.
int AlignedFind(const void* address) {
  // The count spares a scan of the whole map at each free while no pair is stored.
  if (!address || g_alignedUsed == 0) return -1;
  for (size_t i = 0; i < g_alignedMap.size(); ++i)
    if (g_alignedMap[i].aligned == address) return static_cast<int>(i);
  return -1;
}

// Frees every recorded block of a heap.
void FreeRecords(int heap) {
  HeapTable& t = g_heaps[heap];
  t.bulkFreeMark = ++g_bulkFreeSerial;
  // The used count ends the loop once the last occupied record is emptied, so a sparse table is
  // not walked to its end.
  for (size_t i = 0; i < t.records.size() && t.used; ++i) {
    if (!t.records[i].block) continue;
    void* a = AlignedMapTake(t.records[i].block);
    t.Empty(i);
    SysMemoryFree(a);
  }
}

// ---- Memory areas ------------------------------------------------------------------------------

struct MemArea {
  int32_t heap;  // -1 = undefined; a defined area n uses heap n
  uint32_t start;
  uint32_t size;
  uint8_t locked;
};

constexpr MemArea kUndefinedArea{-1, 0, 0, 0};

// Zero-initialised areas would carry heap 0 and so count as defined; the fill gives them heap -1
// instead.
std::array<MemArea, MEM_AREAS> MakeAreas() {
  std::array<MemArea, MEM_AREAS> a;
  a.fill(kUndefinedArea);
  return a;
}

std::array<MemArea, MEM_AREAS> g_areas = MakeAreas();
uint8_t g_current = 0;
uint8_t g_secondary = 0;
uint8_t g_booted = 0;
uint8_t g_toolTag = 0;

// The heaps' console descriptors (start, end, size) and the save area lock and unlock use.
uint32_t g_descriptors[MEM_HEAPS][3];
uint32_t g_saved[MEM_AREAS][3];

// An area argument: 0 to 12, or 13 for the current area; -1 for anything else.
int Resolve(int area) {
  if (area == MEM_AREA_CURRENT) return g_current;
  return area >= 0 && area < MEM_AREAS ? area : -1;
}

// Takes a result of Resolve: the test for -1 must come first, as it guards the array index.
bool Usable(int a) { return a >= 0 && !g_areas[a].locked && g_areas[a].heap >= 0; }

// ---- Temporary blocks --------------------------------------------------------------------------

struct TempEntry {
  uint8_t* address;  // null = empty
  uint32_t size;
};

alignas(64) uint8_t g_tempWindow[MEM_TEMP_WINDOW_SIZE];
// Kept sorted by address and packed, with the empty entries at the end. Allocation, freeing and
// the in-use test all depend on this order.
std::array<TempEntry, MEM_TEMP_ENTRIES> g_temp{};

bool InTempWindow(const void* p) {
  // Compared as integers because the pointer may belong to another object; a >= w is tested first,
  // so a - w cannot wrap.
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t w = reinterpret_cast<uintptr_t>(g_tempWindow);
  return a >= w && a - w < MEM_TEMP_WINDOW_SIZE;
}

}  // namespace

// ---- Heap registry ------------------------------------------------------------------------------

void* HeapAlloc(int heap, uint32_t size, uint32_t /*alignment*/, const char* tag, int line) {
  if (!g_booted) MemBootMap();
  if (!ValidHeap(heap)) return nullptr;
  void* block = SysMemoryAlloc(size, tag, line);
  if (block) HeapRecordAdd(heap, block, size);
  return block;
}

void HeapFree(int heap, void* block) {
  if (heap == HEAP_CURRENT_AREA) heap = g_areas[g_current].heap;
  if (!ValidHeap(heap) || !block) return;
  // The map entry goes only with the block, so a free in the wrong heap keeps it.
  const int entry = AlignedFind(block);
  void* a = entry >= 0 && g_alignedMap[entry].allocated ? g_alignedMap[entry].allocated : block;
  // The record must be removed before the memory is released: this test makes a free in the wrong
  // heap, or a second free of an address not handed out since, do nothing.
  if (HeapRecordRemove(heap, a) == MEM_HEAP_NOT_FOUND) return;
  if (entry >= 0) AlignedMapTake(block);
  SysMemoryFree(a);
}

// Area-level bulk free: heaps 0, 1, 2 and 5 keep their blocks. HeapFreeForReset spares only 0 and
// 5, so blocks in heaps 1 and 2 outlive this call but not that one.
void HeapFreeArea(int heap) {
  if (!ValidHeap(heap) || heap == 0 || heap == 1 || heap == 2 || heap == 5) return;
  FreeRecords(heap);
}

void HeapFreeAll(int heap) {
  if (ValidHeap(heap)) FreeRecords(heap);
}

void HeapFreeForReset(int heap) {
  if (heap != 0 && heap != 5) HeapFreeAll(heap);
}

// Recognises tool blocks by content: the last eight bytes of the recorded size must equal the tag,
// terminator included. A record's size must therefore match the one MemAllocTool used to place the
// tag.
void HeapFreeTagged(uint8_t heap) {
  if (!ValidHeap(heap)) return;
  HeapTable& t = g_heaps[heap];
  for (size_t i = 0; i < t.records.size() && t.used; ++i) {
    // A copy, because Empty wipes the record before the block is released.
    const HeapRecord r = t.records[i];
    if (!r.block || r.size < sizeof kToolTag) continue;
    if (std::memcmp(static_cast<uint8_t*>(r.block) + r.size - sizeof kToolTag, kToolTag, sizeof kToolTag) != 0)
      continue;
    t.Empty(i);
    SysMemoryFree(r.block);
  }
}

// Re-records the block under heap 0, which neither HeapFreeArea nor HeapFreeForReset empties.
// Afterwards MemFree finds it only while the current area uses heap 0. The result is 1 even if the
// block was not recorded and nothing moved.
int MemKeep(void* block) {
  HeapRecordMove(g_areas[g_current].heap, block, 0);
  return 1;
}

int HeapRecordAdd(int heap, void* block, uint32_t size) {
  if (!ValidHeap(heap) || !block) return 0;
  g_heaps[heap].Add(block, size);
  return 1;
}

// Drops the record without releasing the memory, which is then up to the caller. Failure is 14
// rather than 0 because 0 is a valid heap.
int HeapRecordRemove(int heap, void* block) {
  if (!ValidHeap(heap)) return MEM_HEAP_NOT_FOUND;
  const int i = g_heaps[heap].Find(block);
  if (i < 0) return MEM_HEAP_NOT_FOUND;
  g_heaps[heap].Empty(static_cast<size_t>(i));
  return heap;
}

int HeapRecordRemoveAny(void* block) {
  const int heap = HeapRecordFind(block);
  return heap == MEM_HEAP_NOT_FOUND ? heap : HeapRecordRemove(heap, block);
}

void HeapRecordMove(int heap, void* block, int newHeap) {
  if (!ValidHeap(heap) || !ValidHeap(newHeap)) return;
  HeapTable& from = g_heaps[heap];
  const int i = from.Find(block);
  if (i < 0) return;
  // Copied first, since emptying the record loses the size that the new heap has to store.
  const HeapRecord r = from.records[static_cast<size_t>(i)];
  from.Empty(static_cast<size_t>(i));
  g_heaps[newHeap].Add(r.block, r.size);
}

void AlignedMapAdd(void* allocated, void* aligned) {
  if (!allocated && !aligned) return;
  for (AlignedPair& e : g_alignedMap) {
    if (!e.allocated && !e.aligned) {
      e = {allocated, aligned};
      ++g_alignedUsed;
      return;
    }
  }
  // A full map drops the pair.
}

// Removes the pair and returns the address to release; an address without an entry comes back
// unchanged, so callers need not know whether a block was aligned.
void* AlignedMapTake(void* address) {
  const int i = AlignedFind(address);
  if (i < 0) return address;
  void* allocated = g_alignedMap[i].allocated;
  g_alignedMap[i] = {};
  --g_alignedUsed;
  return allocated ? allocated : address;
}

void AlignedMapClear() {
  g_alignedMap.fill({});
  g_alignedUsed = 0;
}

void HeapRegistryClear() {
  for (HeapTable& t : g_heaps) t.Clear();
  AlignedMapClear();
}

void* HeapAllocAligned(int /*heap*/, uint32_t /*size*/, uint32_t /*alignment*/) {
  // Built on the console's raw aligned allocation, which always answers 0 here.
  return nullptr;
}

int HeapRecordFind(const void* block) {
  for (int heap = 0; heap < MEM_HEAPS; ++heap)
    if (g_heaps[heap].Find(block) >= 0) return heap;
  return MEM_HEAP_NOT_FOUND;
}

uint32_t HeapRecordSize(int heap, const void* block) {
  if (!ValidHeap(heap)) return 0;
  const int i = g_heaps[heap].Find(block);
  return i < 0 ? 0 : g_heaps[heap].records[static_cast<size_t>(i)].size;
}

uint32_t HeapRecordCount(int heap) { return ValidHeap(heap) ? g_heaps[heap].used : 0; }

uint32_t HeapBulkFreeMark(int heap) { return ValidHeap(heap) ? g_heaps[heap].bulkFreeMark : 0; }

void* MemOwnedAlloc(MemOwnedBlock* owned, uint32_t size, const char* tag, bool clear) {
  // The old block goes first, so when the new allocation fails the owner is left empty rather than
  // holding its previous block.
  MemOwnedFree(owned);
  void* p = clear ? MemAllocClear(size, tag, 0, 0, MEM_AREA_CURRENT, 16) : MemAlloc(size, tag, 0, 0, MEM_AREA_CURRENT, 16);
  if (!p) return nullptr;
  // Noted now because another area may be current by the time the block is freed.
  const int heap = g_areas[g_current].heap;
  *owned = {p, heap, HeapBulkFreeMark(heap)};
  return p;
}

void MemOwnedFree(MemOwnedBlock* owned) {
  // An unchanged mark shows that no bulk free has passed over the heap since the block was taken.
  if (owned->block && HeapBulkFreeMark(owned->heap) == owned->mark) HeapFree(owned->heap, owned->block);
  *owned = {};
}

// ---- Memory areas -------------------------------------------------------------------------------

void* MemAlloc(uint32_t size, const char* tag, uint32_t, uint32_t, int area, uint32_t alignment) {
  if (size == 0) return nullptr;
  const int a = Resolve(area);
  if (!Usable(a)) return nullptr;
  const uint32_t extra = tag ? 32 : 0;
  // Leaves room for the rounding and the tag: a tagged size of 100 becomes 128 + 32 = 160, and the
  // largest tagged size, 0xFFFFFFC0, becomes 0xFFFFFFE0 without wrapping.
  if (size > 0xFFFFFFE0u - extra) return nullptr;
  size = ((size + 31) & ~uint32_t{31}) + extra;  // a tag reserves 32 bytes at the end, unwritten
  return HeapAlloc(g_areas[a].heap, size, alignment, nullptr, 0);
}

void* MemAllocClear(uint32_t size, const char* tag, uint32_t unused1, uint32_t unused2, int area,
                    uint32_t alignment) {
  void* p = MemAlloc(size, tag, unused1, unused2, area, alignment);
  // Clears the requested bytes only; the rounding and the tag space keep whatever they held.
  if (p) std::memset(p, 0, size);
  return p;
}

// Sends addresses inside the temporary window to MemTempFree, whatever the state of the current
// area. Other blocks are looked up in the current area's heap, and nothing is freed while that
// area is locked.
void MemFree(void* block) {
  if (InTempWindow(block)) {
    MemTempFree(block);
    return;
  }
  if (!g_areas[g_current].locked) HeapFree(g_areas[g_current].heap, block);
}

void MemFreeSecondary(void* block) {
  if (!g_areas[g_secondary].locked) HeapFree(g_areas[g_secondary].heap, block);
}

void MemFreeInArea(void* block, int area) {
  const int a = Resolve(area);
  if (a < 0 || g_areas[a].locked) return;
  HeapFree(g_areas[g_current].heap, block);
}

void MemFreeSecondaryInArea(void* block, int area) {
  const int a = area == MEM_AREA_CURRENT ? g_secondary : Resolve(area);
  if (a < 0 || g_areas[a].locked) return;
  HeapFree(g_areas[g_secondary].heap, block);
}

// Allocates zeroed memory from the secondary area's heap. The tag is added only after MemToolTagOn
// and with tagFlag 1, and it occupies the last eight bytes after rounding: size 100 becomes 108,
// then 128, with the tag at offsets 120 to 127. MemFreeToolBlocks finds only blocks tagged this
// way.
void* MemAllocTool(uint32_t size, int tagFlag) {
  if (size == 0 || g_areas[g_secondary].locked) return nullptr;
  const bool tagged = g_toolTag && tagFlag == 1;
  if (size > 0xFFFFFFE0u - (tagged ? 8 : 0)) return nullptr;
  if (tagged) size += sizeof kToolTag;
  size = (size + 31) & ~uint32_t{31};
  auto* p = static_cast<uint8_t*>(HeapAlloc(g_areas[g_secondary].heap, size, 16, nullptr, 0));
  if (!p) return nullptr;
  std::memset(p, 0, size);
  if (tagged) std::memcpy(p + size - sizeof kToolTag, kToolTag, sizeof kToolTag);
  return p;
}

void MemFreeToolBlocks() {
  const int heap = g_areas[g_secondary].heap;
  if (ValidHeap(heap)) HeapFreeTagged(static_cast<uint8_t>(heap));
}

void MemToolTagOn() { g_toolTag = 1; }

// Selects the area as both current and secondary. A locked, undefined or out-of-range area returns
// 0 and leaves the selection as it was.
int MemSetArea(int area) {
  const int a = Resolve(area);
  if (!Usable(a)) return 0;
  g_current = g_secondary = static_cast<uint8_t>(a);
  return 1;
}

int MemSetSecondaryArea(int area) {
  if (!Usable(Resolve(area))) return 0;
  // The secondary area becomes the current one, whatever the argument.
  g_secondary = g_current;
  return 1;
}

int MemGetArea() { return g_current; }

int MemGetSecondaryArea() { return g_secondary; }

uint32_t MemAreaGetStart(int area) {
  const int a = Resolve(area);
  return a < 0 ? 0 : g_areas[a].start;
}

// Defining an area again first frees its old blocks through MemAreaFreeAll; a locked area is
// refused. The descriptor stores start, end and size, so boot gives area 0 the end 0x1AF62E0 +
// 0x2B41AD0 = 0x4637DB0.
int MemAreaDefine(int area, uint32_t start, uint32_t size) {
  const int n = Resolve(area);
  if (n < 0 || g_areas[n].locked) return 0;
  if (g_areas[n].heap >= 0) MemAreaFreeAll(n);
  g_areas[n].heap = n;
  g_areas[n].start = start;
  g_areas[n].size = size;
  g_descriptors[n][0] = start;
  g_descriptors[n][1] = start + size;
  g_descriptors[n][2] = size;
  return 1;
}

// Moves no data. A defined source has its blocks freed and lends its size to the target, with the
// start taken from MemHeapStart. With an undefined source the target is redefined over its own
// range, or refused if its start is 0. Both frees go through HeapFreeArea and so spare heaps 0, 1,
// 2 and 5.
int MemAreaMove(int from, int to) {
  const int f = Resolve(from);
  const int t = Resolve(to);
  if (f < 0 || t < 0 || g_areas[f].locked || g_areas[t].locked) return 0;
  uint32_t start = g_areas[t].start;
  uint32_t size = g_areas[t].size;
  if (g_areas[f].heap >= 0) {
    start = MemHeapStart();
    size = g_areas[f].size;
    MemAreaFreeAll(f);  // the source stays defined
  }
  if (start == 0) return 0;
  return MemAreaDefine(t, start, size);
}

// Also unlocks a locked area, and it stays unlocked. The result is 1 for any defined area,
// including those whose heap HeapFreeArea spares.
int MemAreaFreeAll(int area) {
  const int n = Resolve(area);
  if (n < 0) return 0;
  if (g_areas[n].locked) MemAreaUnlock(n);
  if (g_areas[n].heap < 0) return 0;
  HeapFreeArea(g_areas[n].heap);
  return 1;
}

void MemAreaLock(int area) {
  const int n = Resolve(area);
  // An area already locked must be skipped: saving again would overwrite the good descriptor with
  // the zeroed end and size.
  if (n < 0 || g_areas[n].locked || g_areas[n].heap < 0) return;
  std::memcpy(g_saved[n], g_descriptors[n], sizeof g_saved[n]);
  g_descriptors[n][1] = g_descriptors[n][2] = 0;
  g_areas[n].locked = 1;
}

void MemAreaUnlock(int area) {
  const int n = Resolve(area);
  if (n < 0 || !g_areas[n].locked || g_areas[n].heap < 0) return;
  std::memcpy(g_descriptors[n], g_saved[n], sizeof g_saved[n]);
  g_areas[n].locked = 0;
}

// Unlocks the defined areas and frees their heaps under HeapFreeArea's exceptions. The areas stay
// defined and the selection does not change.
void MemAreaResetAll() {
  for (int n = 0; n < MEM_AREAS; ++n) {
    if (g_areas[n].heap < 0) continue;
    if (g_areas[n].locked) MemAreaUnlock(n);
    HeapFreeArea(g_areas[n].heap);
  }
}

int MemAreaIsLocked(int area) {
  const int n = Resolve(area);
  return n >= 0 && g_areas[n].locked;
}

int MemAreaIsUnlocked(int area) {
  const int n = Resolve(area);
  return n >= 0 && !g_areas[n].locked;
}

int MemAreaHeap(int area) {
  const int n = Resolve(area);
  return n < 0 ? -1 : g_areas[n].heap;
}

// ---- Temporary blocks ---------------------------------------------------------------------------

void* MemTempAlloc(uint32_t size, uint32_t, uint32_t) {
  // A filled last entry means the table is full; refusing here keeps the shift below from pushing
  // a block out.
  if (g_temp[MEM_TEMP_ENTRIES - 1].address) return nullptr;
  if (size == 0 || size > MEM_TEMP_WINDOW_SIZE) return nullptr;
  // The window size is a multiple of 64, so a size that passed the test above still fits after
  // rounding.
  size = (size + 63) & ~uint32_t{63};
  uint8_t* const end = g_tempWindow + MEM_TEMP_WINDOW_SIZE;
  uint8_t* candidate = g_tempWindow;
  size_t i = 0;
  // The first gap that holds the block, lowest address first; the last entry is empty.
  for (; i < MEM_TEMP_ENTRIES; ++i) {
    if (size > static_cast<size_t>(end - candidate)) return nullptr;
    const TempEntry& e = g_temp[i];
    // With blocks at offsets 0 and 192, each 64 bytes long, a request for 100 rounds to 128:
    // offset 0 is taken, offset 64 ends exactly at 192, and the block goes into entry 1.
    if (!e.address || candidate + size <= e.address) break;
    candidate = e.address + e.size;
  }
  for (size_t j = MEM_TEMP_ENTRIES - 1; j > i; --j) g_temp[j] = g_temp[j - 1];
  g_temp[i] = {candidate, size};
  return candidate;
}

// Needs the exact address MemTempAlloc returned. The result is the entry's position plus one, so
// that 0 can mean not found; closing the gap keeps the table packed.
int MemTempFree(void* address) {
  if (!address) return 0;
  for (size_t i = 0; i < MEM_TEMP_ENTRIES && g_temp[i].address; ++i) {
    if (g_temp[i].address != address) continue;
    for (size_t j = i; j + 1 < MEM_TEMP_ENTRIES; ++j) g_temp[j] = g_temp[j + 1];
    g_temp[MEM_TEMP_ENTRIES - 1] = {};
    return static_cast<int>(i) + 1;
  }
  return 0;
}

void MemTempReset() { g_temp.fill({}); }

// Entry 0 is enough to test because the table is packed.
int MemTempInUse() { return g_temp[0].address != nullptr; }

const uint8_t* MemTempWindow() { return g_tempWindow; }

// ---- Boot, helpers ------------------------------------------------------------------------------

uint32_t MemCopy(void* destination, const void* source, uint32_t length) {
  // The transfer wait of the console has nothing to wait for here.
  if (destination && source && length) std::memmove(destination, source, length);
  // The length is returned even when a null pointer kept anything from being copied.
  return length;
}

// Leaves area 0 as the one defined area and selects it; the heap records are not touched.
void MemBootMap() {
  // Set before anything else because the HeapAlloc below would otherwise call this function again.
  g_booted = 1;
  if (MemProgramEnd() >= kProgramEndLimit) {
    SysLogPrint("ELF size overflow\n");
    SysHalt(kSource, kLineBootHalt);
  }
  g_areas.fill(kUndefinedArea);
  std::memset(g_saved, 0, sizeof g_saved);
  if (!g_areas[0].locked) {
    if (g_areas[0].heap >= 0) MemAreaFreeAll(0);
    MemAreaDefine(0, kArea0Start, kArea0Size);
  }
  MemSetArea(0);
  ResetKeepRecord* keep = nullptr;
  if (!g_areas[0].locked) keep = static_cast<ResetKeepRecord*>(HeapAlloc(0, sizeof(ResetKeepRecord), 16, nullptr, 0));
  // A record that already carries the stamp keeps its contents; otherwise it is zeroed and
  // stamped. If the allocation failed, g_ResetKeepRecord becomes null.
  if (keep && std::memcmp(keep->stamp, kResetKeepStamp, sizeof kResetKeepStamp) != 0) {
    std::memset(keep, 0, sizeof *keep);
    std::memcpy(keep->stamp, kResetKeepStamp, sizeof kResetKeepStamp);
  }
  g_ResetKeepRecord = keep;
  MemTempReset();
}

// Releases no memory: the registry just forgets its blocks, so they can no longer be freed through
// it. With the booted mark cleared, the next HeapAlloc runs MemBootMap again.
void MemSystemClear() {
  g_booted = 0;
  g_areas.fill(kUndefinedArea);
  g_current = g_secondary = 0;
  g_toolTag = 0;
  std::memset(g_descriptors, 0, sizeof g_descriptors);
  std::memset(g_saved, 0, sizeof g_saved);
  MemTempReset();
  HeapRegistryClear();
  g_ResetKeepRecord = nullptr;
}

uint32_t MemProgramEnd() { return kProgramEnd; }

uint32_t MemHeapStart() { return 1; }

void MemFill(void* buffer, uint8_t value, uint32_t length) {
  if (buffer) std::memset(buffer, value, length);
}

void MemZero(void* buffer, uint32_t length) { MemFill(buffer, 0, length); }

uint32_t MemFillCheck(void* buffer, uint8_t value, uint32_t length) {
  if (!buffer) return 0;
  MemFill(buffer, value, length);
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t n = 0;
  while (n < length && p[n] == value) ++n;
  return n;
}

uint32_t MemZeroCheck(void* buffer, uint32_t length) { return MemFillCheck(buffer, 0, length); }

uint32_t MemZeroCheckWords(void* buffer, uint32_t length) {
  if (!buffer) return 0;
  MemZero(buffer, length);
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t n = 0;
  // Counts whole words only: with length 10 all ten bytes are cleared, but two words are checked
  // and the result is at most 2.
  for (; (n + 1) * 4 <= length; ++n) {
    uint32_t w;
    std::memcpy(&w, p + n * 4, 4);
    if (w != 0) break;
  }
  return n;
}

void* MemNewClear(uint32_t size) {
  if (SysAssert("0", kSource, kLineNewClear, nullptr)) SysDebugBreak();
  // Asking for one byte when size is 0 means null can only signal failure. The block is not in the
  // registry, so MemFree does not release it.
  void* p = std::malloc(size ? size : 1);
  if (!p) {
    if (SysAssert("haddr!=0", kSource, __LINE__, nullptr)) SysDebugBreak();
    return nullptr;
  }
  std::memset(p, 0, size);
  return p;
}
