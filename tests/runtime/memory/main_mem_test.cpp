/*
 * These tests drive the area and heap-record layer over a real 8 MB heap and check each result in
 * two places: the records (HeapRecordFind, HeapRecordSize, HeapRecordCount) and the block headers
 * of the heap below. The layer's state is global, so the fixture clears it and runs the boot map
 * before each test, then clears it again before releasing the region. Assertions raised by the
 * heap are collected in a list that must be empty when a test ends. Single rules come first, from
 * rounding, refusals and frees to area changes. The last test then runs a long random sequence
 * against a model of what should be live.
 */
#include "prog/runtime/memory/main_mem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/heap_check.h"
#include "console/sys_assert.h"
#include "console/sys_memory.h"
#include "prog/runtime/memory/work.h"

namespace runtime_memory_main_mem_test {

namespace {

// Shared by all tests because the handler is a plain function. A test that provokes an assertion
// on purpose must clear the list itself, or TearDown fails it.
std::vector<std::string> g_asserts;

// Recording instead of stopping lets the call under test go on to its null result, which the test
// then checks.
int RecordAssert(const char*, const char* text) {
  g_asserts.emplace_back(text);
  return 5;  // ignore
}

// A multiple of 64, as aligned_alloc needs for its 64-byte alignment. It also serves as a request
// that cannot fit, since the heap already holds the keep record.
constexpr uint32_t kRegion = 0x800000;  // 8 MB

class MemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asserts.clear();
    // Installed before the heap is initialised, so an assertion from the setup itself is recorded
    // too.
    SysAssertSetHandler(RecordAssert);
    region_ = static_cast<uint8_t*>(std::aligned_alloc(64, kRegion));
    ASSERT_EQ(SysHeapInit(region_, kRegion), 1);
    MemSystemClear();
    MemBootMap();
  }
  void TearDown() override {
    // The layer's state and the heap are both dropped before the region is freed, so neither is
    // left pointing into released memory for the next test.
    MemSystemClear();
    SysHeapReset();
    std::free(region_);
    SysAssertSetHandler(nullptr);
    // The streamed front() is evaluated only when the expectation fails, so it never runs on an
    // empty list.
    EXPECT_TRUE(g_asserts.empty()) << g_asserts.front();
  }
  // Asks the heap's own header, not the records, so a test can tell a block that is really freed
  // from one that only lost its record. An address without a header counts as not allocated.
  static bool Allocated(const void* p) {
    const SysMemoryBlock* h = SysHeapHeaderOf(p);
    return h && (h->flags & SYS_HEAP_FLAG_USED);
  }
  // Starts at 1 because the boot map has already defined area 0. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  static void DefineAreas() {
    for (int n = 1; n < MEM_AREAS; ++n) ASSERT_EQ(MemAreaDefine(n, 0x100000u * n, 0x10000), 1);
  }
  uint8_t* region_ = nullptr;
};

TEST_F(MemTest, BootLaysOutAreaZeroAndTheKeepRecord) {
  EXPECT_EQ(MemGetArea(), 0);
  EXPECT_EQ(MemGetSecondaryArea(), 0);
  EXPECT_EQ(MemAreaHeap(0), 0);
  EXPECT_EQ(MemAreaGetStart(0), 0x1AF62E0u);
  for (int n = 1; n < MEM_AREAS; ++n) EXPECT_EQ(MemAreaHeap(n), -1) << n;
  ASSERT_NE(g_ResetKeepRecord, nullptr);
  EXPECT_STREQ(g_ResetKeepRecord->stamp, "_reset_keep_");
  const auto* bytes = reinterpret_cast<const uint8_t*>(g_ResetKeepRecord);
  // Everything after the stamp must be zero, so the loop begins where the stamp ends.
  for (size_t i = sizeof kResetKeepStamp; i < sizeof(ResetKeepRecord); ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(HeapRecordFind(g_ResetKeepRecord), 0);
  EXPECT_EQ(HeapRecordSize(0, g_ResetKeepRecord), 64u);
  EXPECT_EQ(MemTempInUse(), 0);

  // Before the boot no area is defined; the registry's first allocation runs the boot itself.
  MemSystemClear();
  // MemAlloc refuses while no area is defined and does not start the boot, so the keep record is
  // still null on the next line. HeapAlloc is the call that does.
  EXPECT_EQ(MemAlloc(16, nullptr, 0, 0, MEM_AREA_CURRENT, 16), nullptr);
  EXPECT_EQ(g_ResetKeepRecord, nullptr);
  void* p = HeapAlloc(3, 10, 16, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(g_ResetKeepRecord, nullptr);
  EXPECT_EQ(MemAreaHeap(0), 0);
  EXPECT_EQ(HeapRecordFind(p), 3);
}

TEST_F(MemTest, AllocationsAreRaisedToThirtyTwoBytesPlusATag) {
  struct Case {
    uint32_t size;
    const char* tag;
    int area;
    uint32_t recorded;
  };
  // The size is rounded up to a multiple of 32, and a tag adds 32 more. So 33 gives 64, and 100
  // with a tag gives 128 + 32 = 160.
  const Case cases[] = {{1, nullptr, MEM_AREA_CURRENT, 32}, {1, "tag", MEM_AREA_CURRENT, 64},
                        {32, nullptr, 0, 32},               {33, nullptr, 0, 64},
                        {100, "tag", 0, 160},               {5000, nullptr, MEM_AREA_CURRENT, 5024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto* p = static_cast<uint8_t*>(MemAllocClear(c.size, c.tag, 0, 0, c.area, 128));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(HeapRecordSize(0, p), c.recorded);
    EXPECT_EQ(SysHeapHeaderOf(p)->size, HeapUnitsFor(c.recorded));
    EXPECT_STREQ(SysHeapHeaderOf(p)->name, "Unknown");
    // The zero check covers the tag's 32 bytes as well: the tag enlarges the block, but its text
    // does not appear there.
    for (uint32_t i = 0; i < c.recorded; ++i) ASSERT_EQ(p[i], 0) << i;
  }
}

TEST_F(MemTest, RefusalsGiveNullAndChangeNothing) {
  ASSERT_EQ(MemAreaDefine(3, 0x100000, 0x1000), 1);
  MemAreaLock(3);
  const uint32_t used = SysHeapUsedBytes();
  struct Case {
    const char* what;
    uint32_t size;
    int area;
  };
  // The last case guards the rounding: in 32 bits 0xFFFFFFF0 + 31 wraps to 0xF, which rounds down
  // to 0, so the size has to be refused before the rounded value is used.
  for (const Case c : {Case{"size 0", 0, MEM_AREA_CURRENT}, Case{"undefined area", 16, 4},
                       Case{"locked area", 16, 3}, Case{"area 14", 16, 14}, Case{"area -1", 16, -1},
                       Case{"no room", kRegion, 0}, Case{"size near 4 GB", 0xFFFFFFF0u, 0}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MemAlloc(c.size, "t", 0, 0, c.area, 16), nullptr);
    EXPECT_EQ(MemAllocClear(c.size, nullptr, 0, 0, c.area, 16), nullptr);
  }
  // No room reaches the work-memory heap's own assertion; the others are quiet.
  EXPECT_EQ(g_asserts.size(), 2u);
  // These assertions were expected. Left in the list, they would fail the test in TearDown.
  g_asserts.clear();
  EXPECT_EQ(MemAllocTool(0, 1), nullptr);
  EXPECT_EQ(MemTempAlloc(0, 0, 0), nullptr);
  EXPECT_EQ(HeapAlloc(13, 16, 16, nullptr, 0), nullptr);
  EXPECT_EQ(SysHeapUsedBytes(), used);
}

TEST_F(MemTest, FreesFindOnlyTheBlocksOfTheHeapTheyName) {
  DefineAreas();
  ASSERT_EQ(MemSetArea(4), 1);
  void* b = MemAlloc(40, nullptr, 0, 0, MEM_AREA_CURRENT, 16);
  ASSERT_EQ(HeapRecordFind(b), 4);
  ASSERT_EQ(MemSetArea(1), 1);
  MemFree(b);                // area 1 is current: not its block
  MemFreeSecondary(b);       // the secondary area is 1 as well
  MemFreeInArea(b, 4);       // checks area 4, frees in the current area's heap
  EXPECT_TRUE(Allocated(b));
  EXPECT_EQ(HeapRecordFind(b), 4);
  ASSERT_EQ(MemSetArea(4), 1);
  MemFree(b);
  EXPECT_FALSE(Allocated(b));
  EXPECT_EQ(HeapRecordFind(b), MEM_HEAP_NOT_FOUND);

  void* c = HeapAlloc(3, 40, 16, nullptr, 0);
  // The block is recorded in heap 3, so naming heap 4 finds nothing. HEAP_CURRENT_AREA below works
  // only because area 3 has just been selected.
  HeapFree(4, c);
  EXPECT_TRUE(Allocated(c));
  ASSERT_EQ(MemSetArea(3), 1);
  HeapFree(HEAP_CURRENT_AREA, c);
  EXPECT_FALSE(Allocated(c));
  HeapFree(3, c);  // a second free finds no record and reaches nothing
}

TEST_F(MemTest, KeptBlocksSurviveBulkFrees) {
  DefineAreas();
  ASSERT_EQ(MemSetArea(3), 1);
  void* b = MemAlloc(40, nullptr, 0, 0, MEM_AREA_CURRENT, 16);
  void* other = MemAlloc(40, nullptr, 0, 0, MEM_AREA_CURRENT, 16);
  // Keeping moves the record from the current area's heap to heap 0. The block stays at its
  // address with its recorded size, 40 rounded up to 64.
  EXPECT_EQ(MemKeep(b), 1);
  EXPECT_EQ(HeapRecordFind(b), 0);
  EXPECT_EQ(HeapRecordSize(0, b), 64u);
  EXPECT_EQ(MemAreaFreeAll(3), 1);
  EXPECT_FALSE(Allocated(other));
  // Area 3 is still current, so MemFree does not find a block now recorded in heap 0. The two
  // resets after it spare heap 0, and only a free that names heap 0 releases the block.
  MemFree(b);
  HeapFreeForReset(0);
  MemAreaResetAll();
  EXPECT_TRUE(Allocated(b));
  HeapFree(0, b);
  EXPECT_FALSE(Allocated(b));
}

TEST_F(MemTest, AnOwnedBlockFreesItsPredecessorUnlessItsAreaWentWhole) {
  DefineAreas();
  ASSERT_EQ(MemSetArea(4), 1);
  const uint32_t used = SysHeapUsedBytes();
  MemOwnedBlock owned;
  void* first = MemOwnedAlloc(&owned, 2048, "o", true);
  ASSERT_NE(first, nullptr);
  const uint32_t one = SysHeapUsedBytes();
  void* second = MemOwnedAlloc(&owned, 2048, "o", true);
  // Getting the same address back shows that the predecessor is freed before the new block is
  // taken. In the other order both would be live at once.
  EXPECT_EQ(second, first);  // best fit takes the freed place again
  EXPECT_EQ(SysHeapUsedBytes(), one);

  // The area freed whole and the place taken by another block: that block stays.
  ASSERT_EQ(MemAreaFreeAll(4), 1);
  // The same size lands on the same address, so the pointer the owner still holds now equals a
  // live block that is not its own. Comparing addresses alone would free it.
  void* other = MemAlloc(2048, "x", 0, 0, MEM_AREA_CURRENT, 16);
  ASSERT_EQ(other, second);
  ASSERT_NE(MemOwnedAlloc(&owned, 2048, "o", true), nullptr);
  EXPECT_TRUE(Allocated(other));
  MemFree(other);

  MemOwnedFree(&owned);
  EXPECT_EQ(owned.block, nullptr);
  // A second free finds a null block and changes nothing, so the used bytes return to the starting
  // figure.
  MemOwnedFree(&owned);
  EXPECT_EQ(SysHeapUsedBytes(), used);
}

TEST_F(MemTest, ABlockRecordedTwiceIsFoundUntilBothRecordsGo) {
  void* b = HeapAlloc(3, 40, 16, nullptr, 0);
  void* other = HeapAlloc(3, 40, 16, nullptr, 0);
  // Nothing rejects a duplicate address. Lookup and removal both take the earliest record, so size
  // 40 answers first and 99 shows up once that record is gone.
  ASSERT_EQ(HeapRecordAdd(3, b, 99), 1);
  EXPECT_EQ(HeapRecordSize(3, b), 40u);  // the first record answers
  EXPECT_EQ(HeapRecordRemove(3, b), 3);
  EXPECT_EQ(HeapRecordSize(3, b), 99u);
  EXPECT_EQ(HeapRecordRemove(3, b), 3);
  EXPECT_EQ(HeapRecordFind(b), MEM_HEAP_NOT_FOUND);
  EXPECT_EQ(HeapRecordFind(other), 3);
  EXPECT_EQ(HeapRecordCount(3), 1u);
  HeapFree(3, b);  // no record left: nothing is freed
  EXPECT_TRUE(Allocated(b));
  // With no record left the layer cannot reach the block, so it is given straight back to the
  // heap.
  SysMemoryFree(b);
}

TEST_F(MemTest, BulkFreesSpareTheirProtectedHeaps) {
  for (int heap = 0; heap < MEM_HEAPS; ++heap) {
    SCOPED_TRACE(heap);
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) blocks.push_back(HeapAlloc(heap, 100, 16, "t", i));
    // Heaps 0 and 5 survive both bulk frees, while 1 and 2 survive the area free but not the
    // reset. HeapFreeAll spares none, and on heap 0 it drops the keep record's entry too, as the
    // count of 0 shows.
    const bool areaFrees = heap != 0 && heap != 1 && heap != 2 && heap != 5;
    const bool resetFrees = heap != 0 && heap != 5;
    HeapFreeArea(heap);
    for (void* b : blocks) EXPECT_EQ(Allocated(b), !areaFrees);
    HeapFreeForReset(heap);
    for (void* b : blocks) EXPECT_EQ(Allocated(b), !areaFrees && !resetFrees);
    HeapFreeAll(heap);
    for (void* b : blocks) EXPECT_FALSE(Allocated(b));
    EXPECT_EQ(HeapRecordCount(heap), 0u);
  }
}

TEST_F(MemTest, AFullHeapTableGrowsSoNoBlockIsLost) {
  const uint32_t used = SysHeapUsedBytes();
  for (int round = 0; round < 2; ++round) {
    std::vector<void*> blocks;
    for (int i = 0; i < 700; ++i) blocks.push_back(HeapAlloc(3, 64, 16, nullptr, 0));
    EXPECT_EQ(HeapRecordCount(3), 700u);
    EXPECT_EQ(HeapRecordFind(blocks[650]), 3);
    HeapFreeArea(3);
    for (void* b : blocks) ASSERT_FALSE(Allocated(b));
    EXPECT_EQ(HeapRecordCount(3), 0u);
    // Used bytes return to the starting figure in both rounds, so a grown table leaves nothing
    // behind on the work heap.
    EXPECT_EQ(SysHeapUsedBytes(), used);
  }
}

TEST_F(MemTest, TemporaryBlocksFillTheFirstGap) {
  const uint8_t* w = MemTempWindow();
  auto* a = static_cast<uint8_t*>(MemTempAlloc(1, 0, 0));
  auto* b = static_cast<uint8_t*>(MemTempAlloc(1, 0, 0));
  // Places are multiples of 64 bytes: 100 takes 128, so the next free offset after c is 128 + 128
  // = 256.
  auto* c = static_cast<uint8_t*>(MemTempAlloc(100, 0, 0));
  EXPECT_EQ(a, w);
  EXPECT_EQ(b, w + 64);
  EXPECT_EQ(c, w + 128);
  // A successful free returns the entry's index plus one, here 1 + 1, which leaves 0 to mean not
  // found. Only a block's start address matches, so a + 8 below gives 0.
  EXPECT_EQ(MemTempFree(b), 2);
  EXPECT_EQ(MemTempAlloc(65, 0, 0), w + 256);  // too big for the gap: after c
  EXPECT_EQ(MemTempAlloc(64, 0, 0), b);        // fits the gap exactly
  MemFree(a);                                  // a window address goes to the temporary table
  EXPECT_EQ(MemTempAlloc(10, 0, 0), a);
  EXPECT_EQ(MemTempFree(a + 8), 0);
  EXPECT_EQ(MemTempFree(nullptr), 0);
  EXPECT_EQ(MemTempAlloc(MEM_TEMP_WINDOW_SIZE, 0, 0), nullptr);
  EXPECT_EQ(MemTempAlloc(MEM_TEMP_WINDOW_SIZE + 1, 0, 0), nullptr);
  // Offsets 0 to 383 are taken, so this request fills the rest of the window exactly.
  EXPECT_EQ(MemTempAlloc(MEM_TEMP_WINDOW_SIZE - 384, 0, 0), w + 384);
  EXPECT_EQ(MemTempAlloc(1, 0, 0), nullptr);  // the window is full

  // At most 32 blocks, even with room left.
  MemTempReset();
  EXPECT_EQ(MemTempInUse(), 0);
  std::vector<void*> blocks;
  for (uint32_t i = 0; i < MEM_TEMP_ENTRIES; ++i) blocks.push_back(MemTempAlloc(1, 0, 0));
  for (uint32_t i = 0; i < MEM_TEMP_ENTRIES; ++i) EXPECT_EQ(blocks[i], w + 64 * i);
  EXPECT_EQ(MemTempAlloc(1, 0, 0), nullptr);
  EXPECT_EQ(MemTempFree(blocks[7]), 8);
  EXPECT_EQ(MemTempAlloc(1, 0, 0), blocks[7]);
  // A yes-or-no answer, not a count: 32 blocks are in use here.
  EXPECT_EQ(MemTempInUse(), 1);
}

TEST_F(MemTest, AreasDefineMoveLockAndSelect) {
  void* boot = MemAlloc(16, nullptr, 0, 0, 0, 16);
  EXPECT_EQ(MemSetArea(1), 0);  // undefined
  ASSERT_EQ(MemAreaMove(0, 1), 1);
  EXPECT_EQ(MemAreaHeap(1), 1);
  // The move does not copy the source's start: area 1 gets 1, while area 0 began at 0x1AF62E0.
  EXPECT_EQ(MemAreaGetStart(1), 1u);
  EXPECT_EQ(MemAreaHeap(0), 0);  // the source stays defined, its blocks stay
  EXPECT_TRUE(Allocated(boot));
  EXPECT_EQ(MemAreaMove(7, 8), 0);  // neither defined: start 0
  EXPECT_EQ(MemAreaFreeAll(7), 0);

  ASSERT_EQ(MemAreaDefine(6, 0x200000, 0x1000), 1);
  ASSERT_EQ(MemSetArea(6), 1);
  void* b = MemAlloc(16, nullptr, 0, 0, MEM_AREA_CURRENT, 16);
  // The lock refuses allocation, freeing, redefinition, selection and moves in either direction.
  // Leaving a locked current area still works, but selecting it again does not.
  MemAreaLock(6);
  EXPECT_EQ(MemAreaIsLocked(6), 1);
  EXPECT_EQ(MemAreaIsUnlocked(6), 0);
  EXPECT_EQ(MemAlloc(16, nullptr, 0, 0, 6, 16), nullptr);
  MemFree(b);
  EXPECT_TRUE(Allocated(b));
  EXPECT_EQ(MemAreaDefine(6, 0, 0), 0);
  EXPECT_EQ(MemAreaMove(6, 7), 0);
  EXPECT_EQ(MemAreaMove(0, 6), 0);
  EXPECT_EQ(MemSetArea(1), 1);
  EXPECT_EQ(MemSetArea(6), 0);
  EXPECT_EQ(MemGetArea(), 1);
  EXPECT_EQ(MemSetSecondaryArea(6), 0);
  ASSERT_EQ(MemAreaDefine(9, 0x300000, 0x1000), 1);
  EXPECT_EQ(MemSetSecondaryArea(9), 1);
  EXPECT_EQ(MemGetSecondaryArea(), 1);  // the current area, not the argument
  EXPECT_EQ(MemAreaFreeAll(6), 1);      // unlocks, then frees
  EXPECT_EQ(MemAreaIsLocked(6), 0);
  EXPECT_FALSE(Allocated(b));

  // Redefining an area frees its blocks first.
  ASSERT_EQ(MemSetArea(9), 1);
  void* c = MemAlloc(16, nullptr, 0, 0, MEM_AREA_CURRENT, 16);
  ASSERT_EQ(MemAreaDefine(9, 0x400000, 0x1000), 1);
  EXPECT_FALSE(Allocated(c));
}

TEST_F(MemTest, ToolBlocksAreTaggedOnlyWithTheSwitchOn) {
  ASSERT_EQ(MemAreaDefine(6, 0x200000, 0x1000), 1);
  ASSERT_EQ(MemSetArea(6), 1);
  void* plain = MemAllocTool(10, 1);  // the switch is off
  MemToolTagOn();
  auto* tagged = static_cast<uint8_t*>(MemAllocTool(10, 1));
  void* untagged = MemAllocTool(10, 0);
  // The tag is 8 bytes with its terminator and sits at offset 24 of a 32-byte block. 24 requested
  // bytes therefore just fit, with the tag right behind them.
  auto* exact = static_cast<uint8_t*>(MemAllocTool(24, 1));
  EXPECT_EQ(HeapRecordSize(6, plain), 32u);
  EXPECT_EQ(HeapRecordSize(6, tagged), 32u);
  EXPECT_EQ(std::memcmp(tagged + 24, "toolmem", 8), 0);
  EXPECT_EQ(std::memcmp(exact + 24, "toolmem", 8), 0);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(tagged[i], 0);
  MemFreeToolBlocks();
  EXPECT_TRUE(Allocated(plain));
  EXPECT_TRUE(Allocated(untagged));
  EXPECT_FALSE(Allocated(tagged));
  EXPECT_FALSE(Allocated(exact));
  // The tag is what marks a block for MemFreeToolBlocks. The one made before the switch and the
  // one made with 0 both stay.
  EXPECT_EQ(HeapRecordCount(6), 2u);
}

TEST_F(MemTest, RandomSequenceOverAllAreasKeepsEveryInvariant) {
  DefineAreas();
  struct Block {
    int heap;
    uint32_t size;
    uint8_t fill;
  };
  // The model of what should be live, keyed by address. Each operation below updates it by the
  // rules the earlier tests establish, and the end of each step compares it with the heap.
  std::map<uint8_t*, Block> live;
  std::vector<uint8_t*> temps;
  // A fixed seed repeats the same sequence, so a failing step number can be reproduced.
  std::mt19937 rng(99);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  // Needs a non-empty map, since pick(0) would divide by zero. The allocation branch takes over
  // when live is empty, and the temporary branch does the same for temps.
  auto any = [&]() { return std::next(live.begin(), pick(static_cast<uint32_t>(live.size()))); };
  auto intact = [](uint8_t* p, const Block& b) {
    for (uint32_t i = 0; i < b.size; ++i)
      if (p[i] != b.fill) return false;
    return true;
  };
  int fullRefusals = 0;
  for (int step = 0; step < 10000; ++step) {
    SCOPED_TRACE(step);
    const uint32_t op = pick(100);
    const int current = MemGetArea();
    if (op < 8) {
      ASSERT_EQ(MemSetArea(static_cast<int>(pick(MEM_AREAS))), 1);
    } else if (op < 55 || live.empty()) {
      const uint32_t r = pick(100);
      // Three in four requests are at most 400 bytes. One in twenty is 20000 or more, up to
      // 719999, which is what fills the 8 MB.
      const uint32_t size = r < 75 ? 1 + pick(400) : r < 95 ? 400 + pick(20000) : 20000 + pick(700000);
      const int area = static_cast<int>(pick(MEM_AREAS + 1));
      const bool tagged = pick(4) == 0;
      auto* p = static_cast<uint8_t*>(MemAlloc(size, tagged ? "t" : nullptr, 0, 0, area, 16));
      const int heap = area == MEM_AREA_CURRENT ? current : area;
      const uint32_t recorded = ((size + 31) & ~31u) + (tagged ? 32 : 0);
      if (!p) {
        std::string fault;
        // A refusal is right only if every free block is too small for the rounded and tagged
        // size, so the walk checks each one.
        for (const HeapBlockView& v : HeapWalk(&fault))
          if (!(v.flags & SYS_HEAP_FLAG_USED)) {
            ASSERT_LT(v.size, HeapUnitsFor(recorded));
          }
        ASSERT_EQ(g_asserts.size(), 1u);  // the heap's own "now"
        g_asserts.clear();
        ++fullRefusals;
      } else {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        ASSERT_EQ(HeapRecordFind(p), heap);
        ASSERT_EQ(HeapRecordSize(heap, p), recorded);
        for (uint32_t i = 0; i < recorded; ++i) ASSERT_EQ(p[i], 0);
        // Fill values run from 1 to 251, never 0, so a filled block differs from a freshly cleared
        // one. Step 250 gives 251 and step 251 starts again at 1.
        const Block b{heap, recorded, static_cast<uint8_t>(1 + step % 251)};
        std::memset(p, b.fill, b.size);
        live[p] = b;
      }
    } else if (op < 80) {
      auto it = any();
      ASSERT_TRUE(intact(it->first, it->second));
      MemFree(it->first);
      // MemFree reaches only the current area's blocks. A block of another heap must still be
      // allocated and stays in the model.
      const bool mine = it->second.heap == current;
      ASSERT_EQ(Allocated(it->first), !mine);
      if (mine) live.erase(it);
    } else if (op < 85) {
      auto it = any();
      MemKeep(it->first);
      // Only a block of the current area is moved to heap 0. For the others the call must change
      // nothing.
      if (it->second.heap == current) it->second.heap = 0;
      ASSERT_EQ(HeapRecordFind(it->first), it->second.heap);
    } else if (op < 88) {
      const int area = static_cast<int>(pick(MEM_AREAS));
      // The call reports 1 even for areas 0, 1, 2 and 5, whose blocks it leaves alone, so the
      // model drops nothing for those.
      ASSERT_EQ(MemAreaFreeAll(area), 1);
      if (area != 0 && area != 1 && area != 2 && area != 5)
        std::erase_if(live, [&](const auto& e) { return e.second.heap == area; });
    } else if (op < 90) {
      const int heap = static_cast<int>(pick(MEM_HEAPS));
      HeapFreeForReset(heap);
      if (heap != 0 && heap != 5) std::erase_if(live, [&](const auto& e) { return e.second.heap == heap; });
    } else if (op < 95 || temps.empty()) {
      // Null is a normal outcome here, when the window has no gap or its 32 entries are taken.
      if (void* t = MemTempAlloc(1 + pick(100000), 0, 0)) temps.push_back(static_cast<uint8_t*>(t));
      ASSERT_LE(temps.size(), MEM_TEMP_ENTRIES);
    } else {
      const uint32_t i = pick(static_cast<uint32_t>(temps.size()));
      MemFree(temps[i]);
      temps.erase(temps.begin() + i);
    }

    std::string fault;
    const auto blocks = HeapWalk(&fault);
    ASSERT_EQ(fault, "");
    size_t used = 0;
    for (const HeapBlockView& v : blocks) used += (v.flags & SYS_HEAP_FLAG_USED) != 0;
    // Temporary blocks are not counted because they live in their own window and never appear in
    // the heap walk.
    ASSERT_EQ(used, live.size() + 1);  // and the keep record
    std::vector<uint32_t> perHeap(MEM_HEAPS, 0);
    perHeap[0] = 1;
    for (const auto& e : live) ++perHeap[e.second.heap];
    for (int h = 0; h < MEM_HEAPS; ++h) ASSERT_EQ(HeapRecordCount(h), perHeap[h]) << h;
    if (step % 500 == 0) {
      for (const auto& e : live) ASSERT_TRUE(intact(e.first, e.second));
    }
  }
  // Proves that the refusal branch ran, since its checks would otherwise pass without being tried.
  EXPECT_GT(fullRefusals, 0);
}

}  // namespace

}  // namespace runtime_memory_main_mem_test
