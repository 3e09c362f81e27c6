// Room 0x105 on recording fakes: the puzzle's snap and solution tables, its questions (style 0x220
// first, 0x2a0 after, the cursor on the last answer) answered to the solution, the slide cut short by
// the skip button, and the platform found up with area 12 armed after the shot. Door 1's mode value is
// left out: the set-up gives the door nothing but what its class's operations take.
#include <gtest/gtest.h>

#include <cmath>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r105_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x105;

Mtx44 Rows(std::initializer_list<float> v) {
  Mtx44 m{};
  int i = 0;
  for (float x : v) m.m[i++] = x;
  return m;
}

TEST(R105Puzzle, TheSnapRoundsEachEntryAndTheSolutionIsTheIdentity) {
  Mtx44 m = Rows({0.51f, -0.49f, -0.51f, 0.5f, 0.99f, -1.2f, NAN, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0});
  R105MatrixSnap(&m);
  const float want[8] = {1.0f, 0.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.m[i], want[i]) << i;

  struct Case {
    Mtx44 m;
    bool solved;
  };
  const Case cases[] = {
      {Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), true},
      {Rows({0.9f, 0.4f, 0, 0, -0.4f, 0.9f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), true},  // within half of each axis
      {Rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}), false},              // a quarter turn about y
      {Rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}), false},             // a half turn about x
      {Rows({NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(R105PuzzleSolved(c.m), c.solved);
}

class R105 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({32, 33, 34, 35, 48, 49, 50});
    std::vector<scene_test::AreaDef> items;
    for (int id : {141, 155}) {
      scene_test::AreaDef a = ItemArea(id);
      a.kind = AREA_KIND_ITEM;
      a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(id == 141 ? 9 : 10)}};
      items.push_back(a);
    }
    Build({ScriptArea(6), ScriptArea(12), PresenceArea(9), PresenceArea(17)}, items);
    for (uint32_t n : {3u, 4u, 5u, 6u}) FlagArrayClear(n);
    PlayerAway();
  }
  void TearDown() override {
    g_PadWork.TRG = 0;
    scene_test::Recorded().answer = 1;
    St2Test::TearDown();
  }
  void Start(uint32_t flags) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R105Init);
  }
  static float PlatformZ() { return RoomModelPart(SetObjGet(48), 0)->rotation.z; }
  static bool FramesUntilCount(const std::string& prefix, int n, int limit) {
    for (int i = 0; i < limit && Calls(prefix) < n; ++i) RoomFrames(R105Frame, 1);
    return Calls(prefix) >= n;
  }
};

TEST_F(R105, ThePuzzleAnsweredToItsSolutionSlidesTheWallAway) {
  Start(0);
  scene_test::Recorded().answer = 1;  // about x, +90
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntilCount("Question", 1, 10));
  scene_test::Recorded().answer = 3;  // about y, -90
  ASSERT_TRUE(FramesUntilCount("Question", 2, 40));
  scene_test::Recorded().answer = 5;  // would leave: the solution comes first
  RoomFrames(R105Frame, 30);
  EXPECT_EQ(Lines("Question"), (std::vector<std::string>{"Question 2 style 0x220 cursor 1", "Question 2 style 0x2a0 cursor 1"}));
  EXPECT_TRUE(Traced("SndSeRequest 6 5"));  // the solved chime
  RoomFrames(R105Frame, 100);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_NEAR(SetObjGet(32)->position.x, 32000.0f - 91 * 22.222221f, 1.0f);  // 91 frames of the slide
  EXPECT_EQ(AreaIsEnabled(6), 0);
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
}

TEST_F(R105, TheSkipButtonEndsTheSlideAtOnceAndHoldsThePauseScreens) {
  Start(0);
  PlayerTo(At(6));
  scene_test::Recorded().answer = 1;
  ASSERT_TRUE(FramesUntilCount("Question", 1, 10));
  scene_test::Recorded().answer = 3;
  ASSERT_TRUE(FramesUntilCount("Question", 2, 40));
  ASSERT_TRUE(FramesUntilCount("SndSeRequest 6 3", 1, 60));  // the slide's sound: it has begun
  RoomFrames(R105Frame, 1);
  g_PadWork.TRG = PADW_SKIP;
  RoomFrames(R105Frame, 1);
  g_PadWork.TRG = 0;
  EXPECT_TRUE(Traced("SsSetOpenDelay 20"));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
}

TEST_F(R105, AfterTheShotThePlatformStandsUpWithArea12Armed) {
  Start(Flag(4));
  RoomFrames(R105Frame, 2);
  EXPECT_FLOAT_EQ(PlatformZ(), 0.69f);
  EXPECT_EQ(AreaIsEnabled(9), 0);
  EXPECT_EQ(AreaIsEnabled(17), 1);
  EXPECT_FALSE(Traced("Start TargetTask"));
  PlayerTo(At(12));
  RoomFrames(R105Frame, 40);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(3), 0u);
  EXPECT_FLOAT_EQ(PlatformZ(), -0.73f);
  EXPECT_EQ(AreaIsEnabled(9), 1);
  EXPECT_TRUE(Traced("SndSeRequest 6 95"));
}

}  // namespace

}  // namespace room_st1_r105_test
