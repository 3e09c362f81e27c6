// The room table, the persistent room states and their copies.
#include "prog/scenario/room/roomdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scenario/scenario_fixtures.h"

namespace scenario_room_roomdata_test {

namespace {

// Checks the table of rooms and the block of saved state that each used room owns, starting every
// test from a fresh RoomDataInit. A room number holds the stage in its high byte and the row in
// its low byte, and rows not in use have no block. The tests go from lookup and bit access through
// the selected-room cache and the row functions to copying states out, resetting them and copying
// them back.
class RoomDataTest : public scenario_test::ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    RoomDataInit();
  }
  static std::vector<uint8_t> Copy() {
    // The buffer holds the allocation header followed by one block for each state row, the same
    // layout that RoomStateCopyIn and RoomStateClearMatching read.
    std::vector<uint8_t> out(ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * RoomStateRowCount());
    RoomStateCopyOut(out.data(), static_cast<uint32_t>(out.size()));
    return out;
  }
  static RoomState* Block(std::vector<uint8_t>& copy, uint32_t n) {
    return reinterpret_cast<RoomState*>(copy.data() + ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * n);
  }
};

TEST_F(RoomDataTest, OneBlockPerUsedRoomInUsedRowOrder) {
  const RoomManager& m = RoomManagerGet();
  EXPECT_EQ(m.usedRooms, 156);
  // One term for each of the eight stages, 0 to 7, 377 rows in all, of which only 156 have a state
  // block.
  EXPECT_EQ(m.totalRows, 67 + 33 + 46 + 53 + 18 + 64 + 32 + 64);
  EXPECT_EQ(m.mainFirst, 0);
  EXPECT_EQ(m.mainRooms, 108);
  // The main range ends at block 108 and the extra one starts at 122, so the 14 blocks between
  // belong to neither. The extra range runs to the end: 122 + 34 = 156.
  EXPECT_EQ(m.extraFirst, 122);
  EXPECT_EQ(m.extraRooms, 34);
  const auto* header = reinterpret_cast<const RoomStateHeader*>(m.allocation);
  EXPECT_EQ(header->totalSize, 33712u);
  EXPECT_EQ(header->count, 156u);
  uint32_t first = 0, count = 0;
  RoomStateRange(1, &first, &count);
  EXPECT_EQ(first, 122u);
  EXPECT_EQ(count, 34u);

  EXPECT_EQ(RoomGetState(0x0100), m.states);
  EXPECT_EQ(RoomGetState(0x0200), m.states + 28);
  EXPECT_EQ(RoomGetState(0x0110), nullptr);  // row 0x10 of stage 1 is not used
  // Blocks are packed without gaps for unused rows: rows 0x00 to 0x0F take blocks 0 to 15, 0x10
  // takes none, and so 0x11 gets block 16.
  EXPECT_EQ(RoomGetState(0x0111), m.states + 16);
  const RoomState* last = RoomGetState(0x0532);
  EXPECT_EQ(last, m.states + 155);
  EXPECT_EQ(last->stage, 5);
  EXPECT_EQ(last->index, 0x32);
  for (uint16_t none : {uint16_t{0x0120}, uint16_t{0x0A00}, uint16_t{0x0143}, uint16_t{0x0004}, uint16_t{0x0534}, uint16_t{0x0601}})
    EXPECT_EQ(RoomGetState(none), nullptr) << std::hex << none;
  // A valid row need not have a state: stage 1 has 33 rows, so 0x20 is the last one, although room
  // 0x120 has no block above.
  EXPECT_TRUE(RoomRowValid(1, 0x20));
  EXPECT_FALSE(RoomRowValid(1, 0x21));
  EXPECT_FALSE(RoomRowValid(8, 0));
}

TEST_F(RoomDataTest, VisitBitsAndRoomFlags) {
  RoomSetBit(0x105, 2);
  // Visit bits count from the top of the byte: bit 2 is 0x80 >> 2 = 0x20.
  EXPECT_EQ(RoomGetState(0x105)->visits, 0x20);
  EXPECT_EQ(RoomTestBit(0x105, 2), 1);
  EXPECT_EQ(RoomTestBit(0x105, 0), 0);
  RoomSetBit(0x120, 0);  // no block: nothing happens
  EXPECT_EQ(RoomTestBit(0x120, 0), 0);
  RoomFlagSet(31, 0x105);
  // Room flags count from the top of a 32-bit word in the same way, so flag 31 is the lowest bit.
  EXPECT_EQ(RoomGetState(0x105)->flags, 1u);
  EXPECT_EQ(RoomFlagTest(31, 0x105), 1);
  RoomFlagClear(31, 0x105);
  EXPECT_EQ(RoomFlagTest(31, 0x105), 0);
}

TEST_F(RoomDataTest, TheCacheHoldsTheSelectedRoom) {
  RoomSelect(0x105);
  EXPECT_EQ(RoomManagerGet().cachedRoom, 0x105);
  EXPECT_EQ(RoomGetState(0x105), RoomStateFind(0x105));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(RoomGetState(0x106)), RoomFindState(0x106));
  // Selecting a room without a block must empty the cache, or the state of 0x105 would still be
  // served.
  RoomSelect(0x120);
  EXPECT_EQ(RoomManagerGet().cachedState, nullptr);
}

int g_inits = 0, g_frames = 0;
void Init() { ++g_inits; }
void FrameFn() { ++g_frames; }

TEST_F(RoomDataTest, TheRowFunctionsRunOnlyWhenFilled) {
  g_inits = g_frames = 0;
  RoomCallInit(0x500);  // no prolog fills 500
  RoomTableSetFunctions(0x130, Init, FrameFn);  // not a room: nothing is written
  RoomCallInit(0x130);
  EXPECT_EQ(g_inits, 0);
  RoomTableSetFunctions(0x109, Init, FrameFn);
  RoomCallInit(0x109);
  RoomCallFrame(0x109);
  RoomCallFrame(0x109);
  EXPECT_EQ(g_inits, 1);
  EXPECT_EQ(g_frames, 2);
  // Takes the counters out of the row again, so that it does not keep them after this test.
  RoomTableSetFunctions(0x109, nullptr, nullptr);
}

TEST_F(RoomDataTest, CopiesOutAndBackMatchRoomsByTheirFirstTwoBytes) {
  RoomSetBit(0x105, 0);
  RoomGetState(0x200)->etcWords[3] = 2;
  std::vector<uint8_t> saved = Copy();
  // Wipes the live states, so the values checked after the copy can only come from the saved
  // buffer.
  RoomDataInit();
  EXPECT_EQ(RoomGetState(0x105)->visits, 0);
  RoomStateCopyIn(saved.data(), static_cast<uint32_t>(saved.size()));
  EXPECT_EQ(RoomGetState(0x105)->visits, 0x80);
  EXPECT_EQ(RoomGetState(0x200)->etcWords[3], 2);

  // Clearing keeps the room's index and stage.
  RoomStateClearMatching(saved.data(), static_cast<uint32_t>(saved.size()));
  EXPECT_EQ(RoomGetState(0x105)->visits, 0);
  EXPECT_EQ(RoomGetState(0x105)->index, 5);
  EXPECT_EQ(RoomGetState(0x105)->stage, 1);
}

TEST_F(RoomDataTest, AShortSourceChangesOnlyItsRoomsAndIsBoundedByItsSize) {
  // Two blocks (0x105 and a room with no live block), then a third outside the stated size.
  std::vector<uint8_t> source(ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * 3, 0);
  auto* header = reinterpret_cast<RoomStateHeader*>(source.data());
  // The byte size passed in must win over this count: it covers two blocks, so the third, with
  // flags 9 for room 0x106, is not read.
  header->count = 1000;  // more than the source holds
  RoomState* b = reinterpret_cast<RoomState*>(source.data() + ROOM_STATE_ALLOCATION_HEADER);
  b[0].index = 5, b[0].stage = 1, b[0].flags = 7;
  b[1].index = 0x20, b[1].stage = 1, b[1].flags = 8;  // 0x120 has no block
  b[2].index = 6, b[2].stage = 1, b[2].flags = 9;
  const uint32_t size = ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * 2;
  RoomStateCopyIn(source.data(), size);
  EXPECT_EQ(RoomGetState(0x105)->flags, 7u);
  EXPECT_EQ(RoomGetState(0x106)->flags, 0u);
  EXPECT_EQ(RoomGetState(0x104)->flags, 0u);
  // A nonzero value makes an overrun visible: if the clear read the third block, room 0x106 would
  // drop to 0.
  RoomGetState(0x106)->flags = 5;
  RoomStateClearMatching(source.data(), size);
  EXPECT_EQ(RoomGetState(0x105)->flags, 0u);
  EXPECT_EQ(RoomGetState(0x106)->flags, 5u);
}

TEST_F(RoomDataTest, TheSnapshotViewWritesItsRowsWithTheirCount) {
  RoomGetState(0x100)->flags = 3;
  // The 0xEE fill ensures that the count and flags read below were written by the save. Room 0x100
  // owns block 0, so it is within the two rows saved.
  std::vector<uint8_t> out(ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * 2, 0xEE);
  RoomStateSaveAll(out.data(), 2);
  EXPECT_EQ(reinterpret_cast<RoomStateHeader*>(out.data())->count, 2u);
  EXPECT_EQ(reinterpret_cast<RoomState*>(out.data() + ROOM_STATE_ALLOCATION_HEADER)->flags, 3u);
  RoomDataInit();
  RoomStateLoadAll(out.data(), 2);
  EXPECT_EQ(RoomGetState(0x100)->flags, 3u);
}

}  // namespace

}  // namespace scenario_room_roomdata_test
