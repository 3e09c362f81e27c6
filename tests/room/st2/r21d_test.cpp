// Room 0x21d: the presses' rise, top, growing fall and rest, crushing only below 1600 above rest and
// never in a game over; the respawn point by the player's height and room flag 5; the handles' bound
// of 16 said once; the generator question answered no; the elevator's arrival by the system flags.
#include <gtest/gtest.h>

#include "prog/enemy/common/em_common.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/area/area_items.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r21d_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x21d;
uint32_t g_rand = 0;
uint32_t FixedRand() { return g_rand; }

class R21d : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Areas();
  }
  void Areas(std::vector<scene_test::AreaDef> items = {}) {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {1, 2, 3, 4, 5, 6, 7, 8, 17, 20}) aev.push_back(PresenceArea(id));
    for (uint8_t id : {12, 14, 15, 19, 21}) aev.push_back(ScriptArea(id));
    for (uint8_t id : {13, 16}) aev.push_back(ScriptArea(id, false));
    Build(aev, items);
    PlayerAway();
  }
  void TearDown() override {
    MathRandSourceSet(nullptr);
    StatFlagClear(11);
    g_SystemWork->sysFlags = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, uint16_t from = 0x21c) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.previousRoom = from;
    for (int n : {20, 21, 22, 23, 24, 25, 29, 30, 38, 39})
      if (!EmFindBySetNo(n)) SetEntry(n);
    SetObjectsAt({4, 7, 15, 16, 17, 18, 19, 26, 31, 32, 33, 35, 36, 38, 40});
    St2Test::Start(kRoom, flags, room_test::R21dFile(), R21dInit);
  }
  static float PressY() { return SetObjGet(15)->position.y; }
  // Room frames until press 0 has left its rest (at most n).
  static bool FramesUntilY(int n) {
    for (int i = 0; i < n + 5 && PressY() <= 0.0f; ++i) RoomFrames(R21dFrame, 1);
    return PressY() > 0.0f;
  }
};

// Press 0 (object 15, rest 0): +35 a frame to 2800, 12 frames there, then down by 0, 40, 80 ...; its
// area 1 off from 1600 up and on again below it; a press at rest hits down once.
TEST_F(R21d, APressRisesHoldsAndFallsGrowingBy40) {
  Start(Flag(0));
  ASSERT_TRUE(FramesUntilY(1));
  EXPECT_FLOAT_EQ(PressY(), 35.0f);
  RoomFrames(R21dFrame, 45);
  EXPECT_FLOAT_EQ(PressY(), 35.0f * 46);
  EXPECT_EQ(AreaIsEnabled(1), 0) << "past 1600 above rest";
  RoomFrames(R21dFrame, 34);
  EXPECT_FLOAT_EQ(PressY(), 2800.0f);
  std::vector<float> drops;
  for (int i = 0; i < 17; ++i) {
    const float y = PressY();
    RoomFrames(R21dFrame, 1);
    drops.push_back(y - PressY());
  }
  EXPECT_EQ(drops, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40.0f, 80.0f, 120.0f}))
      << "12 frames at the top, the first fall step 0";
  ASSERT_TRUE(FramesUntil(R21dFrame, "Press 15 down", 20));
  EXPECT_FLOAT_EQ(PressY(), 0.0f);
  EXPECT_NE(AreaIsEnabled(1), 0);
  RoomFrames(R21dFrame, 29);
  EXPECT_FLOAT_EQ(PressY(), 0.0f);
  RoomFrames(R21dFrame, 2);
  EXPECT_GT(PressY(), 0.0f) << "30 frames at rest, then up again";
}

// Standing under press 0: crushed while it is below 1600 above rest, never once it is higher or while a
// game over runs.
struct CrushCase {
  int risenFrames;
  bool gameOver, crush;
};
class R21dCrush : public R21d, public testing::WithParamInterface<CrushCase> {};
TEST_P(R21dCrush, APressCrushesOnlyLowAndNeverInAGameOver) {
  const CrushCase& c = GetParam();
  Start(Flag(0));
  RoomFrames(R21dFrame, 1 + c.risenFrames);
  if (c.gameOver) StatFlagSet(11);
  PlayerTo(At(5));
  RoomFrames(R21dFrame, 2);
  EXPECT_EQ(Traced("Crush"), c.crush);
}
INSTANTIATE_TEST_SUITE_P(LowHighGameOver, R21dCrush,
                         testing::Values(CrushCase{0, false, true}, CrushCase{0, true, false},
                                         CrushCase{47, false, false}));

// A spent enemy comes back at the point of the player's height: below -3850 point 1; below 4028 point
// 5 on an even draw, else 3; above, by the draw mod 3 (2, 5, 3; with room flag 5 5, 4, 3).
struct PointCase {
  float y;
  uint32_t rand;
  bool ambush;
  int point;
};
class R21dPoint : public R21d, public testing::WithParamInterface<PointCase> {};
TEST_P(R21dPoint, TheRespawnPointFollowsThePlayersHeightAndTheAmbush) {
  const PointCase& c = GetParam();
  MathRandSourceSet(FixedRand);
  g_rand = c.rand;
  EmCommon* spent = Fighter(Vec4{-60000.0f, 0.0f, 60000.0f, 1.0f}, false);
  ASSERT_NE(spent, nullptr);
  g_SystemWork->game.currentRoom = kRoom;
  SetEntry(20, 0x11)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
  spent->setNumber = 20;
  Start(c.ambush ? Flag(5) : 0);
  spent->vanished = 1;
  player_->position.y = c.y;
  ASSERT_TRUE(FramesUntil(R21dFrame, "Respawn 0 point " + std::to_string(c.point), 470));
  EXPECT_EQ(Calls("Respawn"), 1);
}
INSTANTIATE_TEST_SUITE_P(HeightsAndDraws, R21dPoint,
                         testing::Values(PointCase{-4000.0f, 1, false, 1}, PointCase{0.0f, 0, false, 5},
                                         PointCase{0.0f, 1, false, 3}, PointCase{5000.0f, 0, false, 2},
                                         PointCase{5000.0f, 1, false, 5}, PointCase{5000.0f, 2, false, 3},
                                         PointCase{5000.0f, 0, true, 5}, PointCase{5000.0f, 1, true, 4},
                                         PointCase{5000.0f, 2, true, 3}));

// Ambushes again and again bind two handles each; past the 16th nothing is bound, said once.
TEST_F(R21d, TheHandlesStopAt16AndSaySoOnce) {
  Start(0);
  for (int i = 0; i < 8; ++i) {
    AreaEnable(13, 1);
    PlayerTo(At(13));
    RoomFrames(R21dFrame, 3);
    PlayerAway();
    RoomFrames(R21dFrame, 2);
  }
  EXPECT_EQ(Calls("RoomFault all 16 enemy handles taken"), 1);
}

// The generator question answered with the second choice or cancelled switches its area back on; the
// first answer switches generator 0 on and places entries 38 and 39.
class R21dAnswer : public R21d, public testing::WithParamInterface<int> {};
TEST_P(R21dAnswer, TheGeneratorQuestionByItsAnswer) {
  const int answer = GetParam();
  scene_test::Recorded().answer = static_cast<uint8_t>(answer);
  Start(0);
  PlayerTo(At(14));
  RoomFrames(R21dFrame, 10);
  EXPECT_EQ(Traced("RoomFlagSet 7"), answer == 1);
  EXPECT_EQ(AreaIsEnabled(14) != 0, answer != 1);
  EXPECT_EQ(EmFindBySetNo(38) != nullptr, answer == 1);
}
INSTANTIATE_TEST_SUITE_P(YesNoCancel, R21dAnswer, testing::Values(1, 2, 255));

// From room 0x225 the elevator comes down only without either system flag of 0x80100.
class R21dArrival : public R21d, public testing::WithParamInterface<uint32_t> {};
TEST_P(R21dArrival, TheArrivalPlaysOnlyWithoutSystemFlags0x80100) {
  g_SystemWork->sysFlags = GetParam();
  Start(0, 0x225);
  RoomFrames(R21dFrame, 95);
  EXPECT_EQ(Traced("CamSetById 15"), GetParam() == 0);
}
INSTANTIATE_TEST_SUITE_P(SystemFlags, R21dArrival, testing::Values(0u, 0x80000u, 0x100u));

// While the elevator's item (area 133) lies there, its pickup runs in the world pause and its volume
// is static, as the elevator carries it.
TEST_F(R21d, TheElevatorsPickupRunsInTheWorldPauseWithAStaticVolume) {
  scene_test::AreaDef item = ItemArea(133);
  item.kind = AREA_KIND_ITEM;
  Areas({item});
  g_SystemWork->game.currentRoom = kRoom;
  g_SystemWork->game.previousRoom = 0x21c;
  for (int n : {20, 21, 22, 23, 24, 25, 29, 30, 38, 39})
    if (!EmFindBySetNo(n)) SetEntry(n);
  SetObjectsAt({4, 7, 15, 16, 17, 18, 19, 26, 31, 32, 33, 35, 36, 38, 40, 41});
  Enter(kRoom, room_test::R21dFile());
  RoomGetState(kRoom)->flags = 0;
  ModelObject* pickup = SetObjGet(41);
  ASSERT_NE(AreaFind(133), nullptr);
  AreaFind(133)->pickup.Set(pickup);
  ASSERT_EQ(AreaGetItemUnit(133), pickup);
  pickup->flags &= ~UNIT_PAUSE_RUNNER;
  pickup->volume.flags = 0;
  Init(R21dInit);
  EXPECT_NE(pickup->flags & UNIT_PAUSE_RUNNER, 0u);
  EXPECT_EQ(pickup->volume.flags & OBJ_VOLUME_STATIC, OBJ_VOLUME_STATIC);
}

}  // namespace

}  // namespace room_st2_r21d_test
