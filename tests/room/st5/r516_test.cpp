// Room 0x516: the drop plays once (room flag 2); the floor effect of area 6 with its 30-frame waits and
// status flag 85; the item of area 131 held at its place until EtcModel word 6 has bit 0x1; entry 160
// made anew at every visit; area 11 binding entry 165 only once the player looks away.
#include <gtest/gtest.h>

#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/scenario/room/roomdata.h"
#include "room/st5/fortress_files.h"
#include "room/st5/fortress_fixture.h"

namespace room_st5_r516_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x516;

class R516 : public room_test::FortressTest {
 protected:
  void SetUp() override {
    FortressTest::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    StatFlagClear(85);
    FortressTest::TearDown();
  }
  void Start(uint32_t flags) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    std::vector<scene_test::AreaDef> areas = ScriptAreas({7, 8, 9, 10});
    areas.push_back(PresenceArea(6));
    areas.push_back(ScriptArea(11, false));
    Build(areas);
    PlayerAway();
    StartFrom(kRoom, 0x515, flags, room_test::PlainFile(), R516Init);
  }
};

TEST_F(R516, TheDropPlaysOnceUnderABlackFade) {
  Start(0);
  RoomFrames(R516Frame, 60);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(2), 0u);
  EXPECT_NEAR(g_PlayerUnit->rotation.y, 0.4f, 1e-6f);
  EXPECT_NEAR(g_PlayerUnit->position.x, -4588.0f, 1e-3f);
  EXPECT_EQ(Count("RoomTaskStart"), 3) << "the drop, the floor and the item";
  Start(Flag(2));
  RoomFrames(R516Frame, 60);
  EXPECT_EQ(Count("RoomTaskStart"), 2) << "no drop";
}

// In for five frames and out: the leave is seen after the 30-frame wait; status flag 85 follows.
TEST_F(R516, TheFloorEffectWaitsThirtyFramesBetweenChanges) {
  Start(Flag(2));
  RoomFrames(R516Frame, 2);
  PlayerTo(At(6));
  RoomFrames(R516Frame, 3);
  EXPECT_TRUE(StatFlagTest(85));
  PlayerAway();
  RoomFrames(R516Frame, 20);
  EXPECT_TRUE(StatFlagTest(85)) << "inside the wait";
  RoomFrames(R516Frame, 15);
  EXPECT_FALSE(StatFlagTest(85));
}

// The item of area 131 is put back at its place every frame until EtcModel word 6 has bit 0x1, then
// left to move.
TEST_F(R516, TheItemIsHeldUntilThePanelUnderItBreaks) {
  scene_test::AreaDef item = ItemArea(131);
  item.kind = AREA_KIND_ITEM;
  ClearScene();
  std::vector<scene_test::AreaDef> areas = ScriptAreas({7, 8, 9, 10});
  areas.push_back(PresenceArea(6));
  Build(areas, {item});
  SetObjectsAt({41});
  ModelObject* pickup = SetObjGet(41);
  ASSERT_NE(AreaFind(131), nullptr);
  AreaFind(131)->pickup.Set(pickup);
  PlayerAway();
  StartFrom(kRoom, 0x515, Flag(2), room_test::PlainFile(), R516Init);
  const Vec4 at = pickup->position;
  for (int i = 0; i < 5; ++i) {
    pickup->position.y -= 100.0f;  // falling
    RoomFrames(R516Frame, 1);
  }
  EXPECT_FLOAT_EQ(pickup->position.y, at.y) << "held";
  uint16_t* word = RoomGetEtcWord(6, kRoom);
  ASSERT_NE(word, nullptr);
  *word |= 0x1;
  RoomFrames(R516Frame, 1);
  EXPECT_TRUE(Traced("PinItem released"));
  pickup->position.y -= 100.0f;
  RoomFrames(R516Frame, 2);
  EXPECT_FLOAT_EQ(pickup->position.y, at.y - 100.0f) << "free";
  *word &= static_cast<uint16_t>(~0x1);
}

// Entry 160's created and script-bound bits are cleared at every set-up; area 11 binds 165 only while
// the player looks away.
TEST_F(R516, TheLurkerIsMadeAgainEachVisitAndTheWatchWaitsForALookAway) {
  SetEntry(160);
  g_SystemWork->game.enemySet[160][EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
  SetEntry(165);
  Start(Flag(2));
  EXPECT_EQ(g_SystemWork->game.enemySet[160][EM_SET_ENTRY_STATE] & (EM_SET_STATE_CREATED | EM_SET_STATE_ENABLED), 0);
  PlayerTo(At(11), 0.0f);
  RoomFrames(R516Frame, 10);
  EXPECT_FALSE(Created(165)) << "facing ahead";
  PlayerTo(At(11), 0.7f);
  RoomFrames(R516Frame, 3);
  EXPECT_TRUE(Created(165));
}

}  // namespace

}  // namespace room_st5_r516_test
