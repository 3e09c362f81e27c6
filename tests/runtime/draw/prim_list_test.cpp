/*
 * Checks the bucketed primitive list and the room item table. The list is an array of words
 * chained from the highest bucket down to a terminator, and primitives are linked in at their
 * bucket's word, so one walk meets them in drawing order. The item table is filled from an ITM
 * block and leads from the low byte of an id to two pointers into that block. Its fixture must
 * bring up the heap, the memory map and the table in that order, and takes the table down before
 * the heap.
 */
#include "prog/runtime/draw/prim_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/sys_assert.h"
#include "console/sys_memory.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/memory/main_mem.h"

namespace runtime_draw_prim_list_test {

namespace {

void Collect(PrimNode* node, void* context) { static_cast<std::vector<PrimNode*>*>(context)->push_back(node); }

std::vector<PrimNode*> Walk(PrimWord* list, int buckets) {
  std::vector<PrimNode*> seen;
  PrimListWalk(list, buckets, Collect, &seen);
  return seen;
}

TEST(PrimList, ACleredListChainsEveryBucketDownToTheTerminator) {
  PrimWord list[5];
  PrimListClearAt(list, 5);
  EXPECT_EQ(list[0], PrimListTerminator());
  // An empty bucket holds the address of the word below it, so even an empty list is a complete
  // chain. The walk passes over these words and reports only primitives.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(reinterpret_cast<PrimWord*>(list[i]), &list[i - 1]);
  EXPECT_TRUE(Walk(list, 5).empty());
}

TEST(PrimList, HigherBucketsComeFirstAndWithinABucketTheLatest) {
  PrimWord list[5];
  PrimListClearAt(list, 5);
  PrimNode a{}, b{}, c{}, d{};
  PrimListAddAt(&list[1], &a);
  // Adding links the node in directly behind the bucket's word, which puts b ahead of a. The nodes
  // themselves form the chain, so they must outlive its use.
  PrimListAddAt(&list[1], &b);
  PrimListAddAt(&list[4], &c);
  PrimListAddAt(&list[0], &d);
  EXPECT_EQ(Walk(list, 5), (std::vector<PrimNode*>{&c, &b, &a, &d}));

  // Removal follows the chain from the given word across bucket borders: starting at bucket 4 it
  // finds b in bucket 1 and later d in bucket 0. A node that is no longer linked gives false.
  EXPECT_TRUE(PrimListRemove(&list[4], &b));
  EXPECT_EQ(Walk(list, 5), (std::vector<PrimNode*>{&c, &a, &d}));
  EXPECT_FALSE(PrimListRemove(&list[4], &b));
  EXPECT_TRUE(PrimListRemove(&list[4], &d));
  EXPECT_EQ(Walk(list, 5), (std::vector<PrimNode*>{&c, &a}));
}

TEST(PrimList, TheFrameListRunsTheHandlersOfKnownKinds) {
  PrimListReset();
  PrimNode kinds[4]{};
  kinds[0].kind = 2;
  kinds[1].kind = 4;  // width 0: handler 4 draws nothing, but the primitive is visited
  kinds[2].kind = 11;  // no such handler
  kinds[3].kind = 0x20 | 9;  // only the low five bits select
  for (PrimNode& n : kinds) PrimListAdd(3, &n);
  PrimListAdd(7, &kinds[0]);  // outside the five buckets: ignored
  PrimListRun(4);
  // Kinds 2, 4 and 9 count. 0x20 | 9 is 41, whose low five bits are 9, while 11 has no handler.
  EXPECT_EQ(PrimListHandledCount(), 3u);
  PrimListClear(5);
  PrimListRun(4);
  // The cleared list adds nothing, and the count still reads 3 because a run does not start it
  // again from zero.
  EXPECT_EQ(PrimListHandledCount(), 3u);
}

// ---- Room item table ----------------------------------------------------------------------------

class RoomItems : public ::testing::Test {
 protected:
  void SetUp() override {
    // kRegion is 8 MiB, a multiple of the alignment of 64, as aligned_alloc expects.
    region_ = static_cast<uint8_t*>(std::aligned_alloc(64, kRegion));
    ASSERT_EQ(SysHeapInit(region_, kRegion), 1);
    MemSystemClear();
    MemBootMap();
    RoomItmTableAlloc();
  }
  void TearDown() override {
    RoomItmTableFree();
    MemSystemClear();
    SysHeapReset();
    // Freed last because the heap was set up inside this region.
    std::free(region_);
  }
  // An "ITM" block: id list at 16, then table A and table B, then 8 bytes of data per entry for each.
  static std::vector<uint8_t> Block(const std::vector<uint16_t>& ids) {
    const uint32_t n = static_cast<uint32_t>(ids.size());
    // For three ids the id list is at 16, table A at 16 + 4 + 24 = 44, table B at 44 + 4 + 12 = 60
    // and the data at 76, which makes a block of 76 + 48 = 124 bytes.
    const uint32_t idList = 16, tableA = idList + 4 + 8 * n, tableB = tableA + 4 + 4 * n, data = tableB + 4 + 4 * n;
    std::vector<uint8_t> b(data + 16 * n, 0);
    auto put32 = [&](uint32_t at, uint32_t v) { DwrStoreLE32(&b[at], v); };
    put32(4, idList), put32(8, tableA), put32(12, tableB);
    put32(idList, n);
    for (uint32_t i = 0; i < n; ++i) {
      DwrStoreLE16(&b[idList + 4 + 8 * i + 4], ids[i]);
      // Entry offsets count from the start of their own table, not of the block: with three ids
      // the first entry of table A holds 76 - 44 = 32 and that of table B 84 - 60 = 24.
      put32(tableA + 4 + 4 * i, data + 16 * i - tableA);
      put32(tableB + 4 + 4 * i, data + 16 * i + 8 - tableB);
      b[data + 16 * i] = static_cast<uint8_t>(0xA0 + i);
      b[data + 16 * i + 8] = static_cast<uint8_t>(0xB0 + i);
    }
    return b;
  }
  static constexpr uint32_t kRegion = 0x800000;
  uint8_t* region_ = nullptr;
};

TEST_F(RoomItems, FillsByTheLowByteOfEachId) {
  std::vector<uint8_t> b = Block({0x12, 0x1FF, 0x40, 0x140});
  ASSERT_EQ(RoomItmTableFill(b.data(), static_cast<uint32_t>(b.size())), ROOM_BLOCK_TAKEN);
  const uint8_t* first = nullptr;
  const uint8_t* second = nullptr;
  uint32_t firstLength = 0, secondLength = 0;
  ASSERT_EQ(RoomItmGet(0x12, &first, &second, &firstLength, &secondLength), 1);
  EXPECT_EQ(*first, 0xA0);
  EXPECT_EQ(*second, 0xB0);
  // Each block may use the bytes up to the end of the "ITM" block.
  EXPECT_EQ(first + firstLength, b.data() + b.size());
  EXPECT_EQ(second + secondLength, b.data() + b.size());
  ASSERT_EQ(RoomItmGet(0xFF, &first, &second), 1);  // id 0x1FF fills entry 0xFF
  EXPECT_EQ(*first, 0xA1);
  ASSERT_EQ(RoomItmGet(0x40, &first, &second), 1);  // 0x140 came later and replaced 0x40
  EXPECT_EQ(*first, 0xA3);

  // Any address outside the item data serves as a marker. A miss sets the first pointer to null
  // and its length to 0, but leaves the second pointer as it was.
  const uint8_t* untouched = reinterpret_cast<const uint8_t*>(&b);
  second = untouched;
  EXPECT_EQ(RoomItmGet(0x13, &first, &second, &firstLength), 0);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(firstLength, 0u);
  EXPECT_EQ(second, untouched);
  EXPECT_EQ(RoomItmTableFill(nullptr, 0), ROOM_BLOCK_NONE);
}

TEST_F(RoomItems, RefusesBlocksWhoseCountsOrOffsetsLeaveThem) {
  const std::vector<uint8_t> good = Block({1, 2, 3});
  // Positions refer to the block of three ids, where 16 + 4 + 24 + 4 = 48 is the first entry of
  // table A. A count of 0x40000000 times 8 bytes wraps to 0 in 32 bits, so a plain size check
  // could let it pass. Cutting 20 bytes leaves 104, and the last entry's data would start at 108.
  struct Case {
    const char* what;
    uint32_t at;  // the u32 to overwrite (past the end: truncate instead)
    uint32_t value;
  } cases[] = {
      {"short header", 0xFFFFFFFF, 12},
      {"id list outside", 4, 0x10000},
      {"count too large", 16, 1000},
      {"count overflowing", 16, 0x40000000},
      {"table A outside", 8, 0xFFFFFFF0},
      {"entry data outside", 16 + 4 + 24 + 4, 0x7FFFFFFF},
      {"truncated data", 0xFFFFFFFF, static_cast<uint32_t>(good.size()) - 20},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    if (c.at == 0xFFFFFFFF)
      b.resize(c.value);
    else
      DwrStoreLE32(&b[c.at], c.value);
    EXPECT_EQ(RoomItmTableFill(b.data(), static_cast<uint32_t>(b.size())), ROOM_BLOCK_REFUSED) << c.what;
    EXPECT_NE(std::strstr(RoomBlockLastError(), "ITM block:"), nullptr) << c.what;
  }
}

}  // namespace

}  // namespace runtime_draw_prim_list_test
