/*
 * Tests a heap that lives inside one caller-supplied region, cut into 64-byte units and held
 * together by a chain of headers linked by offsets. HeapTest lays a fresh heap over a patterned
 * buffer and records assertions instead of stopping on them; the tests then allocate and free, and
 * check the result by walking the chain, reading header fields or comparing the region's bytes
 * before and after. The heap and the assertion list are shared global state, so the heap has to be
 * laid again for a clean start and the list cleared before its entries are counted. A final random
 * run compares the heap with a small model of its placement rules.
 */
#include "console/sys_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/heap_check.h"
#include "console/sys_assert.h"

namespace console_sys_memory_test {

namespace {

std::vector<std::string> g_asserts;

// Installed as the assertion handler, so a refusal leaves its text in g_asserts and the call goes
// on to return its error value, which the tests can then check.
int RecordAssert(const char*, const char* text) {
  g_asserts.emplace_back(text);
  return 5;  // ignore
}

// A 64-byte aligned buffer for a heap region.
struct Region {
  explicit Region(size_t size) : size(size) {
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up:
    // 0x100001 becomes 0x100040. The size member keeps the unrounded value.
    bytes = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64));
  }
  ~Region() { std::free(bytes); }
  // The destructor frees the buffer, so a copy would free it twice.
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  uint8_t* bytes;
  size_t size;
};

constexpr uint32_t kRegion = 0x100000;  // 1 MB: 16384 units

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asserts.clear();
    SysAssertSetHandler(RecordAssert);
    Lay();
  }
  void TearDown() override {
    // The heap is reset while its buffer still exists: region_ is freed with the fixture object,
    // after TearDown.
    SysHeapReset();
    SysAssertSetHandler(nullptr);
  }
  // A fresh heap over the region, its bytes set to 0xAA first so zero-fills can be seen.
  void Lay() {
    std::memset(region_.bytes, 0xAA, kRegion);
    // Also used in mid-test to start over without a reset. Pointers from the earlier heap are dead
    // from here on, since their headers have been overwritten.
    ASSERT_EQ(SysHeapInit(region_.bytes, kRegion), 1);
  }
  // A broken chain fails the calling test here, so a bare Walk() call with its result unused is
  // still a check of the whole chain.
  std::vector<HeapBlockView> Walk() {
    std::string fault;
    auto blocks = HeapWalk(&fault);
    EXPECT_EQ(fault, "");
    return blocks;
  }
  std::vector<uint8_t> Snapshot() const { return {region_.bytes, region_.bytes + kRegion}; }
  // Gives the region offset of a block's header from its data pointer, the form that next and prev
  // use; the first block's data gives 0.
  uint32_t OffsetOfData(const void* p) const {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - region_.bytes) - SYS_HEAP_HEADER;
  }
  // Bytes that take exactly u units.
  static uint32_t BytesForUnits(uint32_t u) { return (u - 3) * 64; }

  Region region_{kRegion};
};

TEST(HeapLayout, RegionIsLaidOutAsOneFreeBlockAndAnEndMarker) {
  struct Case {
    uint32_t size;
    uint32_t firstUnits;
  };
  // The game's 48 MB region, a 1 MB one, sizes off the unit grid, the smallest usable.
  for (const Case c : {Case{0x3000000, 786429}, Case{0x100000, 16381}, Case{0x100001, 16382},
                       Case{0x100000 - 63, 16381}, Case{256, 1}}) {
    SCOPED_TRACE(c.size);
    Region r(c.size);
    ASSERT_EQ(SysHeapInit(r.bytes, c.size), 1);
    // Three units are overhead: 1 MB is 16384 units and the first block gets 16381. The end marker
    // sits two units before the end, so the first block's size is one unit less than its distance
    // to the marker.
    const uint32_t units = (c.size + 63) / 64;
    SysMemoryBlock* first = SysHeapTopBlock();
    SysMemoryBlock* end = SysHeapEndBlock();
    EXPECT_EQ(first->size, c.firstUnits);
    EXPECT_EQ(first->flags, 0u);
    // This is -64 as an unsigned value and stands for no previous block. Offset 0 could not serve,
    // being the first block's own offset.
    EXPECT_EQ(first->prev, 0xFFFFFFC0u);
    EXPECT_EQ(SysHeapOffsetOf(end), (units - 2) * 64);
    EXPECT_EQ(first->next, (units - 2) * 64);
    EXPECT_EQ(end->prev, 0u);
    EXPECT_EQ(end->next, 0u);
    EXPECT_EQ(end->size, 0u);
    EXPECT_EQ(SysHeapFreeBytes(), c.firstUnits * 64);
    EXPECT_EQ(SysHeapBlockCount(), 1u);
    SysHeapReset();
  }
  // 192 bytes are three units, all of them overhead, so init refuses the region and a later
  // allocation has to return null.
  Region tiny(192);
  EXPECT_EQ(SysHeapInit(tiny.bytes, 192), 0);
  EXPECT_EQ(SysHeapAlloc(1, SYS_HEAP_BEST_FIT, "t", 1), nullptr);
  SysHeapReset();
}

TEST_F(HeapTest, RequestsTakeWholeUnitsPlusTheHeader) {
  struct Case {
    uint32_t bytes;
    uint32_t units;
  };
  // The cost is the data rounded up to whole units plus three: 65 bytes need 2 + 3 = 5, and 1000
  // bytes need 16 + 3 = 19. BytesForUnits is the inverse and gives the largest size that still
  // fits.
  for (const Case c : {Case{1, 4}, Case{64, 4}, Case{65, 5}, Case{128, 5}, Case{1000, 19}}) {
    Lay();
    void* p = SysHeapAlloc(c.bytes, SYS_HEAP_BEST_FIT, "t.cpp", 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SysHeapHeaderOf(p)->size, c.units) << c.bytes;
    EXPECT_EQ(SysHeapUsedBytes(), c.units * 64u);
  }
  // The wrapper zero-fills the size raised to 16 bytes, and no more.
  Lay();
  auto* p = static_cast<uint8_t*>(SysMemoryAlloc(20, "t.cpp", 2));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  // 20 is raised to 32, so bytes 0 to 31 are cleared and byte 32 still shows the 0xAA fill.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(p[32], 0xAA);
  EXPECT_TRUE(g_asserts.empty());
}

TEST_F(HeapTest, EachModePicksItsBlock) {
  // Free blocks of 10, 6 and 6 units between used ones, then the free tail; a request of 5 units.
  for (int mode : {SYS_HEAP_BEST_FIT, SYS_HEAP_FIRST_FIT, SYS_HEAP_FROM_TOP}) {
    SCOPED_TRACE(mode);
    Lay();
    void* a = SysHeapAlloc(BytesForUnits(10), SYS_HEAP_FIRST_FIT, "a", 1);
    // The small used blocks keep the holes from merging with each other or with the tail when a, b
    // and c are freed.
    SysHeapAlloc(1, SYS_HEAP_FIRST_FIT, "s", 1);
    void* b = SysHeapAlloc(BytesForUnits(6), SYS_HEAP_FIRST_FIT, "b", 1);
    SysHeapAlloc(1, SYS_HEAP_FIRST_FIT, "s", 1);
    void* c = SysHeapAlloc(BytesForUnits(6), SYS_HEAP_FIRST_FIT, "c", 1);
    SysHeapAlloc(1, SYS_HEAP_FIRST_FIT, "s", 1);
    for (void* p : {a, b, c}) ASSERT_EQ(SysHeapFree(p, "t", 1), 0u);
    // Copied before the request, because an allocation from the top changes the tail's own header
    // and the expected address needs the old size.
    const HeapBlockView tail = Walk().back();
    ASSERT_EQ(tail.flags, 0u);

    void* got = SysHeapAlloc(BytesForUnits(5), mode, "n", 1);
    ASSERT_NE(got, nullptr);
    void* expected = mode == SYS_HEAP_BEST_FIT    ? b  // the first of the two smallest
                     : mode == SYS_HEAP_FIRST_FIT ? a
                                                  : region_.bytes + tail.offset + (tail.size - 5) * 64 + SYS_HEAP_HEADER;
    EXPECT_EQ(got, expected);
    // Holds for the 6-unit hole as well: the size field follows the request, not the hole it came
    // from.
    EXPECT_EQ(SysHeapHeaderOf(got)->size, 5u);
    Walk();
  }
}

TEST_F(HeapTest, FromTopTakesAnExactFitWholeAndSplitsOtherwise) {
  // The initial block, one unit short of its distance, taken whole.
  const uint32_t initial = SysHeapTopBlock()->size;
  void* whole = SysHeapAlloc(BytesForUnits(initial), SYS_HEAP_FROM_TOP, "w", 1);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(OffsetOfData(whole), 0u);
  EXPECT_EQ(Walk().size(), 1u);
  EXPECT_EQ(SysHeapFreeBytes(), 0u);

  Lay();
  SysHeapAlloc(1, SYS_HEAP_FIRST_FIT, "low", 1);
  // The low block takes 4 units, so the rest starts at offset 256 and runs to the end marker:
  // 16382 - 4 = 16378 units. Taking 7 from its top leaves 16371, which the next request matches
  // exactly.
  const HeapBlockView rest = Walk().back();
  void* high = SysHeapAlloc(BytesForUnits(7), SYS_HEAP_FROM_TOP, "h", 1);
  EXPECT_EQ(OffsetOfData(high), rest.offset + (rest.size - 7) * 64);
  EXPECT_EQ(SysHeapBlockAt(rest.offset)->size, rest.size - 7);
  void* exact = SysHeapAlloc(BytesForUnits(rest.size - 7), SYS_HEAP_FROM_TOP, "e", 1);
  EXPECT_EQ(OffsetOfData(exact), rest.offset);
  EXPECT_EQ(Walk().size(), 3u);
  EXPECT_EQ(SysHeapFreeBytes(), 0u);
}

TEST_F(HeapTest, FreeMergesWithFreeNeighbours) {
  // Five blocks and the free tail, freed in various orders: never two free neighbours, and the
  // free total always what is not in use.
  const std::vector<std::vector<int>> orders = {
      {1, 3, 2}, {0, 1}, {4}, {2, 1, 0, 3, 4}, {4, 0, 2, 3, 1}, {1, 3, 0, 4, 2}};
  for (const auto& order : orders) {
    Lay();
    std::vector<void*> blocks;
    // The sizes all differ, so a wrong block being released would show in the used total.
    for (uint32_t u : {4u, 9u, 5u, 12u, 6u}) blocks.push_back(SysHeapAlloc(BytesForUnits(u), 0, "m", 1));
    const uint32_t usedBefore = SysHeapUsedBytes();
    uint32_t freed = 0;
    for (int i : order) {
      // Read before the free, because merging may absorb this header into a neighbour.
      freed += SysHeapHeaderOf(blocks[i])->size * 64;
      ASSERT_EQ(SysHeapFree(blocks[i], "m", 2), 0u);
      Walk();
      EXPECT_EQ(SysHeapUsedBytes(), usedBefore - freed);
    }
    // Only the orders that free all five blocks can end in a single free block; the shorter ones
    // leave used blocks in between.
    if (order.size() == 5) {
      const auto all = Walk();
      ASSERT_EQ(all.size(), 1u);
      EXPECT_EQ(all[0].flags, 0u);
    }
  }
}

TEST_F(HeapTest, RefusalsReportAndLeaveTheHeapUnchanged) {
  auto* a = static_cast<uint8_t*>(SysHeapAlloc(100, SYS_HEAP_BEST_FIT, "a.cpp", 3));
  void* freed = SysHeapAlloc(100, SYS_HEAP_BEST_FIT, "b.cpp", 4);
  SysHeapAlloc(100, SYS_HEAP_BEST_FIT, "c.cpp", 5);
  ASSERT_EQ(SysHeapFree(freed, "b.cpp", 6), 0u);
  int onStack = 0;
  struct Case {
    const char* what;
    void* address;
    const char* expect;  // in the assertion text
    bool dump;           // the header's words are shown
  };
  // The dump flag is true where the supposed header lies inside the region and can be read. For
  // the address at the last bytes the header would start 8 bytes before the region's end and run
  // past it, so it has to be refused without reading it.
  const Case cases[] = {
      {"inside a block", a + 64, " bad memory address. not free. 0x", true},
      {"already free", freed, "[t.cpp, 9]", true},
      {"on the stack", &onStack, "[t.cpp,9]", false},
      {"just before the region", region_.bytes + 64, "[t.cpp,9]", false},
      {"just past the region", region_.bytes + kRegion + SYS_HEAP_HEADER, "[t.cpp,9]", false},
      {"header at the region's last bytes", region_.bytes + kRegion - 8 + SYS_HEAP_HEADER, "[t.cpp,9]",
       false},
      {"null", nullptr, "[t.cpp,9]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole region is compared, so a refused free that touched even one link or flag is
    // caught.
    const auto before = Snapshot();
    g_asserts.clear();
    EXPECT_EQ(SysHeapFree(c.address, "t.cpp", 9), 0xFFFFu);
    ASSERT_EQ(g_asserts.size(), 1u);
    EXPECT_NE(g_asserts[0].find("Cond : 0\n"), std::string::npos);
    EXPECT_NE(g_asserts[0].find(".\\sys_memory.cpp"), std::string::npos);
    EXPECT_NE(g_asserts[0].find(c.expect), std::string::npos) << g_asserts[0];
    EXPECT_EQ(g_asserts[0].find("memory header dump") != std::string::npos, c.dump) << g_asserts[0];
    EXPECT_TRUE(Snapshot() == before);
  }

  const auto before = Snapshot();
  g_asserts.clear();
  // The raw call reports a zero size, while the wrappers below stay quiet, which is why the
  // assertion count is still 1 at the end.
  EXPECT_EQ(SysHeapAlloc(0, SYS_HEAP_BEST_FIT, "z.cpp", 11), nullptr);
  ASSERT_EQ(g_asserts.size(), 1u);
  EXPECT_NE(g_asserts[0].find(" now malloc size is zero.[z.cpp,11]"), std::string::npos);
  // The wrappers refuse null and size 0 quietly.
  EXPECT_EQ(SysMemoryAlloc(0, "z.cpp", 12), nullptr);
  EXPECT_EQ(SysMemoryFree(nullptr), 0u);
  EXPECT_EQ(g_asserts.size(), 1u);
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(HeapTest, OutOfMemoryGivesNullWithTheWrappersAssertion) {
  // The raw allocator returns null for a lack of space without asserting; the report comes from
  // the wrappers.
  EXPECT_EQ(SysHeapAlloc(kRegion, SYS_HEAP_BEST_FIT, "t", 1), nullptr);
  EXPECT_EQ(SysHeapAlloc(0xFFFFFFFFu, SYS_HEAP_FROM_TOP, "t", 1), nullptr);
  EXPECT_TRUE(g_asserts.empty());
  // The last two sizes would wrap to 0 if raised to a multiple of 16 in 32 bits. They must end as
  // a failed allocation, not as a tiny block.
  for (uint32_t size : {kRegion, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
    g_asserts.clear();
    EXPECT_EQ(SysMemoryAlloc(size, "t", 1), nullptr);
    ASSERT_EQ(g_asserts.size(), 1u);
    // The reported source and line are fixed text; the caller's "t" and 1 do not appear in them.
    EXPECT_NE(g_asserts[0].find("Cond : now\nSource : .\\Prog\\main.cpp\nLine : 1673\n"), std::string::npos)
        << g_asserts[0];
  }
  g_asserts.clear();
  EXPECT_EQ(SysHeapAllocClear(kRegion, "t", 1), nullptr);
  ASSERT_EQ(g_asserts.size(), 1u);
  EXPECT_NE(g_asserts[0].find("Cond : now != 0"), std::string::npos);
  EXPECT_EQ(Walk().size(), 1u);
}

TEST_F(HeapTest, BrokenChainIsReportedNotFollowed) {
  void* a = SysHeapAlloc(100, SYS_HEAP_FIRST_FIT, "a", 1);
  void* b = SysHeapAlloc(100, SYS_HEAP_FIRST_FIT, "b", 1);
  void* c = SysHeapAlloc(100, SYS_HEAP_FIRST_FIT, "c", 1);
  // The tail used too, so that every walk, from the top or from the end, must pass b.
  ASSERT_NE(SysHeapAlloc(BytesForUnits(Walk().back().size), SYS_HEAP_FROM_TOP, "d", 1), nullptr);
  SysMemoryBlock* hb = SysHeapHeaderOf(b);
  SysMemoryBlock* hc = SysHeapHeaderOf(c);
  struct Case {
    const char* what;
    uint32_t* field;
    uint32_t value;
  };
  // a, b and c take 5 units each and start at offsets 0, 320 and 640. The values are worked out
  // while the chain is whole: b's size becomes 6 in a distance of 5 units, and c's prev becomes 0
  // where 320 is right.
  const Case cases[] = {
      {"next past the end", &hb->next, 0x7FFFFFC0u},
      {"next backwards", &hb->next, OffsetOfData(a)},
      {"next off the grid", &hb->next, hb->next + 8},
      {"size beyond next", &hb->size, hb->size + 1},
      {"prev not linking back", &hc->prev, OffsetOfData(a)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const uint32_t good = *k.field;
    *k.field = k.value;
    const auto before = Snapshot();
    for (int mode : {SYS_HEAP_BEST_FIT, SYS_HEAP_FIRST_FIT, SYS_HEAP_FROM_TOP}) {
      g_asserts.clear();
      EXPECT_EQ(SysHeapAlloc(100, mode, "n.cpp", 7), nullptr) << mode;
      ASSERT_EQ(g_asserts.size(), 1u);
      EXPECT_NE(g_asserts[0].find(" memory header broken.\n error memory alloc. [$"), std::string::npos);
    }
    g_asserts.clear();
    // c's own address is good, yet the free is refused, since the damage sits in or beside the
    // link between b and c.
    EXPECT_EQ(SysHeapFree(c, "n.cpp", 8), 0xFFFFu);
    ASSERT_EQ(g_asserts.size(), 1u);
    EXPECT_NE(g_asserts[0].find(" memory header broken.\n error memory free. [$"), std::string::npos);
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_EQ(SysHeapUsedBytes(), 64u * 5);  // the totals stop at the break, after a
    *k.field = good;
    EXPECT_EQ(Walk().size(), 4u);
  }
}

TEST_F(HeapTest, BestFitChecksTheBlockItTakesAndItsNeighbours) {
  // a, a free hole of 10 units (the best fit for 8), c, then the free tail.
  void* a = SysHeapAlloc(100, SYS_HEAP_FIRST_FIT, "a", 1);
  void* hole = SysHeapAlloc(BytesForUnits(10), SYS_HEAP_FIRST_FIT, "h", 1);
  void* c = SysHeapAlloc(100, SYS_HEAP_FIRST_FIT, "c", 1);
  ASSERT_EQ(SysHeapFree(hole, "t", 1), 0u);
  // a, the hole and c take 5 + 10 + 5 units, so the tail starts at offset 1280.
  const uint32_t tail = Walk().back().offset;
  SysMemoryBlock* ha = SysHeapHeaderOf(a);
  SysMemoryBlock* hh = SysHeapBlockAt(OffsetOfData(hole));
  SysMemoryBlock* hc = SysHeapHeaderOf(c);
  struct Case {
    const char* what;
    uint32_t* field;
    uint32_t value;
    uint32_t taken;  // the header the request gets, or kNone when the chain is refused as broken
  };
  // Cannot be mistaken for a real header offset, as those stay below 1 MB.
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  // Links broken around the block are refused with nothing changed; a size or flags written over
  // still lead to the block a walk of the chain would take.
  const Case cases[] = {
      {"its next skipping a block", &hh->next, hc->next, kNone},
      {"its next not linking back", &hc->prev, OffsetOfData(a), kNone},
      {"its previous not leading to it", &ha->next, hh->next, kNone},
      {"its size made smaller", &hh->size, 9, OffsetOfData(hole)},
      {"marked used", &hh->flags, 1, tail},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const uint32_t good = *k.field;
    *k.field = k.value;
    const auto before = Snapshot();
    g_asserts.clear();
    void* got = SysHeapAlloc(BytesForUnits(8), SYS_HEAP_BEST_FIT, "n.cpp", 7);
    if (k.taken == kNone) {
      EXPECT_EQ(got, nullptr);
      ASSERT_EQ(g_asserts.size(), 1u);
      EXPECT_NE(g_asserts[0].find(" memory header broken.\n error memory alloc. [$"), std::string::npos);
      EXPECT_TRUE(Snapshot() == before);
      *k.field = good;
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(OffsetOfData(got), k.taken);
      EXPECT_TRUE(g_asserts.empty());
      // Given back while the damage is still in place, so that the next case again finds a free
      // hole.
      ASSERT_EQ(SysHeapFree(got, "t", 2), 0u);
      *k.field = good;
      if (k.field == &hh->size) hh->size = SysHeapBlockAt(OffsetOfData(hole))->size;  // merged back whole
    }
    Walk();
  }
}

TEST_F(HeapTest, NamesAreCopiedBounded) {
  const std::string longName(300, 'x');
  void* p = SysHeapAlloc(10, SYS_HEAP_BEST_FIT, longName.c_str(), 77);
  SysMemoryBlock* h = SysHeapHeaderOf(p);
  // Long names are cut to 123 characters and still terminated.
  EXPECT_EQ(std::string(h->name), std::string(123, 'x'));
  EXPECT_EQ(h->line, 77);
  void* q = SysMemoryAlloc(10, nullptr, 55);
  EXPECT_STREQ(SysHeapHeaderOf(q)->name, "Unknown");
  // Without a name the line is dropped too: 55 was passed and 0 is stored.
  EXPECT_EQ(SysHeapHeaderOf(q)->line, 0);
  testing::internal::CaptureStdout();
  SysHeapPrintBlock(q);
  const std::string line = testing::internal::GetCapturedStdout();
  // p takes 4 units at offset 0, so q's header is at 256, its prev is 0 and its next is 256
  // further on. The size is printed in bytes, as hex: 4 units are 0x100.
  EXPECT_EQ(line, "now[ 1] : " + SysFormatString("%08x", OffsetOfData(q)) + " prev:00000000 next:" +
                      SysFormatString("%08x", OffsetOfData(q) + 256) +
                      " size:00000100 FileName[Unknown:     0]\n");
}

TEST_F(HeapTest, LocksTotalsAndBulkFrees) {
  void* locked = SysHeapAllocLocked(100, SYS_HEAP_BEST_FIT, "l", 1);  // 5 units
  void* b = SysHeapAlloc(1, SYS_HEAP_BEST_FIT, "b", 1);               // 4 units
  SysHeapAlloc(200, SYS_HEAP_BEST_FIT, "c", 1);                       // 7 units
  // Bit 1 marks a used block and bit 2 a locked one, so a locked allocation shows 3.
  EXPECT_EQ(SysHeapHeaderOf(locked)->flags, 3u);
  EXPECT_EQ(SysHeapLockedBytes(), 5u * 64);
  EXPECT_EQ(SysHeapUsedBytes(), 11u * 64);
  // The three blocks take 5 + 4 + 7 = 16 units, and the two from the end marker on are never free.
  // The free tail is the fourth block counted below.
  EXPECT_EQ(SysHeapFreeBytes(), (16384u - 2 - 16) * 64);
  EXPECT_EQ(SysHeapBlockCount(), 4u);
  EXPECT_EQ(SysHeapLock(b), 3u);
  EXPECT_EQ(SysHeapUnlock(b), 1u);
  EXPECT_EQ(SysHeapLock(static_cast<uint8_t*>(b) + 16), 0xFFFFu);  // not a block: nothing changes

  // Releases b and the 7-unit block, which join the tail; the locked block stays, leaving two
  // blocks. SysHeapFreeAll then takes the locked one as well and clears its lock bit.
  SysHeapFreeUnlocked("t", 2);
  auto blocks = Walk();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].flags, 3u);
  SysHeapFreeAll("t", 3);
  blocks = Walk();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].flags, 0u);

  // A locked block freed directly keeps its lock bit and is not counted as free.
  void* l2 = SysHeapAllocLocked(1, SYS_HEAP_FIRST_FIT, "l", 1);
  ASSERT_EQ(SysHeapFree(l2, "t", 4), 0u);
  EXPECT_EQ(SysHeapTopBlock()->flags, 2u);
  // Nothing is in use, yet 0 bytes count as free: the released block has joined the tail, and the
  // lock bit now covers the joined block.
  EXPECT_EQ(SysHeapFreeBytes(), 0u);
  ASSERT_EQ(SysHeapFreeLocked(SysHeapAllocLocked(1, 0, "l", 1), "t", 5), 0u);
  Walk();
}

TEST_F(HeapTest, DumpListsEveryHeaderAndTheTotals) {
  SysHeapAlloc(1, SYS_HEAP_BEST_FIT, "a.cpp", 12);
  void* b = SysHeapAlloc(1, SYS_HEAP_BEST_FIT, "b.cpp", 13);
  // Keeps b from merging with the tail when it is freed, so the dump has four blocks to list.
  SysHeapAlloc(1, SYS_HEAP_BEST_FIT, "c.cpp", 14);
  SysHeapFree(b, "t", 1);
  // The process id keeps test runs going on at the same time from sharing one dump file.
  const auto path = std::filesystem::temp_directory_path() / ("heap_dump_" + std::to_string(getpid()) + ".log");
  ASSERT_TRUE(SysHeapDumpTo(path.c_str()));
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::filesystem::remove(path);
  ASSERT_EQ(lines.size(), 6u);  // four blocks, the end marker, the totals
  EXPECT_EQ(lines[0], "flag:0x01 now:0x00000000 prev:0xffffffc0 next:0x00000100 size:00000256 "
                      "FileName:\"a.cpp:000012\"");
  // Freeing resets the stored name and line: b.cpp and 13 are gone.
  EXPECT_EQ(lines[1], "flag:0x00 now:0x00000100 prev:0x00000000 next:0x00000200 size:00000256 "
                      "FileName:\"none:000000\"");
  // The end marker is listed like a block, at unit 16382, which is offset 0xfff80.
  EXPECT_EQ(lines[4], "flag:0x00 now:0x000fff80 prev:0x00000300 next:0x00000000 size:00000000 "
                      "FileName:\"none:000000\"");
  EXPECT_EQ(lines[5], SysFormatString("Top:0x00000000 End:0x000fff80 Free:%08d",
                                      static_cast<int>(SysHeapFreeBytes())));
}

TEST_F(HeapTest, RandomSequenceKeepsEveryInvariant) {
  struct Live {
    uint8_t* p;
    uint32_t size;
    uint8_t fill;
  };
  std::vector<Live> live;
  // A fixed seed, with the plain remainder in pick, gives the same sequence on every platform, so
  // a failing step can be repeated.
  std::mt19937 rng(1234);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto intact = [](const Live& l) {
    for (uint32_t i = 0; i < l.size; ++i)
      if (l.p[i] != l.fill) return false;
    return true;
  };
  int refused = 0;
  for (int step = 0; step < 20000; ++step) {
    SCOPED_TRACE(step);
    if (live.empty() || pick(100) < 55) {
      const uint32_t r = pick(100);
      // Mostly small requests, with about one in twenty reaching up to 123999 bytes; those fill
      // and fragment the 1 MB region enough to bring on refusals.
      const uint32_t size = r < 70 ? 1 + pick(300) : r < 95 ? 300 + pick(4000) : 4000 + pick(120000);
      const int kind = static_cast<int>(pick(4));  // 0-2: the heap's modes, 3: the wrapper
      // The block each mode must take, by its rule over the chain as it stands.
      const uint32_t units = HeapUnitsFor(kind == 3 ? (size + 15) & ~15u : size);
      const HeapBlockView* expected = nullptr;
      const std::vector<HeapBlockView> before = Walk();
      // First fit stops once it has a candidate, from-top keeps overwriting it and so ends with
      // the last, and best fit takes a later block only if it is strictly smaller, so the first of
      // equals wins. The wrapper is held to the best-fit rule.
      for (const HeapBlockView& b : before) {
        if ((b.flags & SYS_HEAP_FLAG_USED) || b.size < units) continue;
        if (kind == SYS_HEAP_FIRST_FIT && expected) break;
        if (kind == SYS_HEAP_FIRST_FIT || kind == SYS_HEAP_FROM_TOP || !expected || b.size < expected->size)
          expected = &b;
      }
      uint8_t* p = static_cast<uint8_t*>(kind == 3 ? SysMemoryAlloc(size, "r", step)
                                                   : SysHeapAlloc(size, kind, "r", step));
      ASSERT_EQ(p == nullptr, expected == nullptr);
      if (p) {
        // A larger block is cut at its upper end: 5 units from a 20-unit block at offset 0 land at
        // 15 * 64 = 960. The other modes take the block's start.
        const uint32_t at = kind == SYS_HEAP_FROM_TOP && expected->size != units
                                ? expected->offset + (expected->size - units) * 64
                                : expected->offset;
        ASSERT_EQ(OffsetOfData(p), at);
      }
      if (!p) {
        // Refused only when no free block is large enough.
        for (const HeapBlockView& b : Walk())
          if (!(b.flags & SYS_HEAP_FLAG_USED)) {
            // The unraised size will do for the wrapper too: going up to a multiple of 16 never
            // crosses a 64-byte boundary, so the unit count is the same.
            ASSERT_LT(b.size, HeapUnitsFor(size));
          }
        ++refused;
        g_asserts.clear();
      } else {
        ASSERT_EQ(SysHeapHeaderOf(p)->size, HeapUnitsFor(size));
        ASSERT_EQ(SysHeapHeaderOf(p)->flags, 1u);
        if (kind == 3) {
          for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0);
        }
        // From 1 to 250, so never the 0 that the wrapper clears to. Filling the full size makes
        // overlapping blocks damage each other's pattern.
        const uint8_t fill = static_cast<uint8_t>(1 + step % 250);
        std::memset(p, fill, size);
        live.push_back({p, size, fill});
      }
    } else {
      const uint32_t i = pick(static_cast<uint32_t>(live.size()));
      // Tested before the free, while the heap has no right to touch these bytes; damage from
      // another block's handling shows up here.
      ASSERT_TRUE(intact(live[i]));
      ASSERT_EQ(pick(2) ? SysHeapFree(live[i].p, "r", step) : SysMemoryFree(live[i].p), 0u);
      if (step % 100 == 0) {  // a second free of the same block is refused
        // Earlier steps may have left assertions behind, so the list is emptied to count just this
        // one.
        g_asserts.clear();
        ASSERT_EQ(SysMemoryFree(live[i].p), 0xFFFFu);
        ASSERT_EQ(g_asserts.size(), 1u);
      }
      // The last entry fills the gap, which is cheap and sound because the order of live has no
      // meaning.
      live[i] = live.back();
      live.pop_back();
    }
    std::string fault;
    const auto blocks = HeapWalk(&fault);
    ASSERT_EQ(fault, "");
    size_t used = 0;
    for (const HeapBlockView& b : blocks) used += (b.flags & SYS_HEAP_FLAG_USED) != 0;
    // Equal counts mean that no block was lost by a merge and none is left marked used without an
    // owner.
    ASSERT_EQ(used, live.size());
    if (step % 1000 == 0) {
      // Comparing the contents of every live block is costly, so it runs once in 1000 steps; the
      // chain is walked at each step.
      for (const Live& l : live) ASSERT_TRUE(intact(l));
    }
  }
  // Without a refusal the out-of-memory branch above would have gone untested.
  EXPECT_GT(refused, 0);  // the sequence reached a full heap
  for (const Live& l : live) ASSERT_EQ(SysHeapFree(l.p, "r", 0), 0u);
  EXPECT_EQ(Walk().size(), 1u);
}

}  // namespace

}  // namespace console_sys_memory_test
