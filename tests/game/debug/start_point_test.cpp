// The start-point selector over a table built here: stepping through stages, rooms and points, the
// jump, and offsets that leave the table.
#include "prog/game/debug/start_point.h"

#include <gtest/gtest.h>

#include <string>

#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "scenario/scenario_fixtures.h"

namespace game_debug_start_point_test {

namespace {

using scenario_test::Bytes;
using scenario_test::PutF32;
using scenario_test::PutLE16;
using scenario_test::PutLE32;

struct Def {
  uint16_t room;
  bool position;
  float x;
};

// Stages 0 (none), 1 (rooms 105 x3, 106) and 2 (room 200); names after the lists.
Bytes Table(uint32_t stageCount = 3) {
  const std::vector<std::vector<Def>> stages = {
      {}, {{0x105, true, 10}, {0x105, true, 20}, {0x105, false, 30}, {0x106, true, 40}}, {{0x200, true, 50}}};
  Bytes t(4 + 4 * stages.size(), 0);
  PutLE32(t, 0, stageCount);
  for (size_t s = 0; s < stages.size(); ++s) {
    if (stages[s].empty()) continue;
    PutLE32(t, 4 + 4 * s, static_cast<uint32_t>(t.size()));
    const size_t list = t.size();
    t.resize(list + 4 + 32 * stages[s].size(), 0);
    PutLE32(t, list, static_cast<uint32_t>(stages[s].size()));
    for (size_t e = 0; e < stages[s].size(); ++e) {
      const size_t at = list + 4 + 32 * e;
      t[at] = stages[s][e].position ? 1 : 0;
      PutLE16(t, at + 2, stages[s][e].room);
      PutF32(t, at + 4, stages[s][e].x);
      PutF32(t, at + 16, 1.5f);
    }
  }
  // Entry 0 of stage 1 has a name; entry 1's name offset lies outside.
  const std::string name = "hall";
  const uint32_t nameAt = static_cast<uint32_t>(t.size());
  t.insert(t.end(), name.begin(), name.end());
  t.push_back(0);
  const uint32_t list1 = 4 + 4 * 3;
  PutLE32(t, list1 + 4 + 0x14, nameAt);
  PutLE32(t, list1 + 4 + 32 + 0x14, 0x7FFFFFFF);
  return t;
}

class StartPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = Table();
    StartPointTableSet(table_.data(), static_cast<uint32_t>(table_.size()));
    SystemWork& sw = *g_SystemWork;
    sw.game.currentRoom = 0x105;
    sw.game.roomOption2 = 0;
    sw.room.gameFlags = 0;
  }
  void TearDown() override { StartPointTableSet(nullptr, 0); }
  Bytes table_;
};

TEST_F(StartPointTest, EntriesAndNamesResolveInsideTheTable) {
  EXPECT_EQ(StartPointStageCount(), 3u);
  EXPECT_EQ(StartPointEntryCount(0), 0u);
  EXPECT_EQ(StartPointEntryCount(1), 4u);
  StartPointEntry e{};
  ASSERT_TRUE(StartPointEntryGet(1, 0, &e));
  EXPECT_STREQ(e.name, "hall");
  ASSERT_TRUE(StartPointEntryGet(1, 1, &e));
  EXPECT_STREQ(e.name, "");
  EXPECT_FALSE(StartPointEntryGet(1, 4, &e));
  // A stage count beyond the table's offsets, or beyond ten, is cut.
  Bytes many = Table(1000);
  StartPointTableSet(many.data(), static_cast<uint32_t>(many.size()));
  EXPECT_EQ(StartPointStageCount(), 10u);
  EXPECT_EQ(StartPointEntryCount(9), 0u);
  Bytes shortTable(8, 0);
  PutLE32(shortTable, 0, 5);
  StartPointTableSet(shortTable.data(), 8);
  EXPECT_EQ(StartPointStageCount(), 1u);
}

TEST_F(StartPointTest, TheMenuStepsStagesRoomsAndPoints) {
  StartPointWork w{};
  StartPointSelectorStep(w, 0);
  EXPECT_EQ(w.state, 1);
  EXPECT_EQ(w.stage, 1);
  // The point row: 0, 1, 2, then back to 0 within room 105.
  StartPointSelectorStep(w, START_POINT_PAD_DOWN);
  StartPointSelectorStep(w, START_POINT_PAD_DOWN);
  EXPECT_EQ(w.row, 2);
  for (uint8_t expected : {1, 2, 0}) {
    StartPointSelectorStep(w, START_POINT_PAD_RIGHT);
    EXPECT_EQ(w.point, expected);
  }
  StartPointSelectorStep(w, START_POINT_PAD_LEFT);
  EXPECT_EQ(w.point, 2);
  // The room row: on to room 106, and back to the first entry of 105.
  StartPointSelectorStep(w, START_POINT_PAD_UP);
  StartPointSelectorStep(w, START_POINT_PAD_RIGHT);
  EXPECT_EQ(w.selected[1], 3);
  EXPECT_EQ(w.point, 0);
  StartPointSelectorStep(w, START_POINT_PAD_LEFT);
  EXPECT_EQ(w.selected[1], 0);
  // The stage row skips stage 0, which has no list.
  StartPointSelectorStep(w, START_POINT_PAD_UP);
  StartPointSelectorStep(w, START_POINT_PAD_RIGHT);
  EXPECT_EQ(w.stage, 2);
  StartPointSelectorStep(w, START_POINT_PAD_RIGHT);
  EXPECT_EQ(w.stage, 1);
}

TEST_F(StartPointTest, AJumpLeavesTheRoomForTheChosenPoint) {
  SystemWork& sw = *g_SystemWork;
  sw.room.gameFlags = 0x4000u;
  StartPointWork w{};
  StartPointSelectorStep(w, 0);
  EXPECT_EQ(sw.room.gameFlags, 0xFFFFFFFFu);
  w.row = 2;
  StartPointSelectorStep(w, START_POINT_PAD_RIGHT);
  StartPointSelectorStep(w, START_POINT_PAD_RIGHT);  // point 2: no position
  StartPointSelectorStep(w, START_POINT_PAD_JUMP);
  StartPointSelectorStep(w, 0);
  EXPECT_EQ(sw.nextRoom, 0x105);
  EXPECT_EQ(sw.nextPos[0], 0.0f);
  EXPECT_EQ(sw.nextAngle, 0.0f);
  EXPECT_EQ(sw.game.roomOption2, 2);
  EXPECT_TRUE(sw.scriptFlags & 0x80000000u);
  StartPointSelectorStep(w, 0);
  EXPECT_EQ(w.state, 4);
  EXPECT_EQ(sw.gameState[0], GAME_STATE_LEAVE_ROOM);
  EXPECT_EQ(sw.room.gameFlags, 0x4000u);
  sw.scriptFlags = 0;
  // Without the menu.
  EXPECT_TRUE(StartPointJump(1, 6));
  EXPECT_EQ(sw.nextRoom, 0x106);
  EXPECT_EQ(sw.nextPos[0], 40.0f);
  EXPECT_EQ(sw.nextAngle, 1.5f);
  EXPECT_FALSE(StartPointJump(1, 7));
}

}  // namespace

}  // namespace game_debug_start_point_test
