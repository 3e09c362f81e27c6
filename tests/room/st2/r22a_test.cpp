// Room 0x22a: both lift rides (a first stage of 80 frames with the fade renewed to its 65th, both ends
// exact), the device each way and without its blocks, the closing scene once and its flag tested before
// the lock, the platform low after a resume.
#include <gtest/gtest.h>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "room/st2/r22x_o_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r22a_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x22a;

class R22a : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({47, 79, 80});
    Build({ScriptArea(2), ScriptArea(3), ScriptArea(4), ScriptArea(5), ScriptArea(6)}, {});
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->sysFlags = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const scenario_test::Bytes& file = room_test::R22aFile()) {
    St2Test::Start(kRoom, flags, file, R22aInit);
  }
  static float LiftY() { return SetObjGet(79)->position.y; }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
};

struct RideCase {
  int area;
  float startY, turnY, endY;
};
class R22aRide : public R22a, public testing::WithParamInterface<RideCase> {};

TEST_P(R22aRide, TheFirstStageLasts80FramesAndBothEndsAreExact) {
  const RideCase& c = GetParam();
  Start(0);
  RoomSetObjSetY(79, c.startY);
  PlayerTo(Vec4{At(c.area).x, c.startY, 0.0f, 1.0f});
  // From the ride's first step: the stage's 80 frames, of which the first 65 renew the fade to black.
  ASSERT_TRUE(FramesUntil(R22aFrame, "CamSetById " + std::to_string(c.area == 4 ? 2 : 4), 5));
  int frames = 0;
  while (Calls("LiftStage 1") == 0 && frames < 200) RoomFrames(R22aFrame, 1), ++frames;
  EXPECT_EQ(frames, 80);
  EXPECT_EQ(Count("FadeSet 2 black 15"), 65);
  RoomFrames(R22aFrame, 30);
  EXPECT_FLOAT_EQ(LiftY(), c.turnY) << "the second stage starts at its fixed height";
  ASSERT_TRUE(FramesUntil(R22aFrame, "LiftStage 2 at " + std::to_string(static_cast<int>(c.endY)), 400));
  EXPECT_FLOAT_EQ(LiftY(), c.endY);
  EXPECT_FLOAT_EQ(player_->position.y, c.endY);
  RoomFrames(R22aFrame, 17);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(g_SystemWork->stopFlags & STOP_SHADOWS, 0u);
  EXPECT_EQ(g_SceRideWord & SCE_RIDE_RUNNING, 0u);
}
INSTANTIATE_TEST_SUITE_P(BothWays, R22aRide,
                         testing::Values(RideCase{4, 0.0f, -3500.0f, -8500.0f}, RideCase{5, 0.0f, 21500.0f, 26500.0f}));

// The device down from area 2 and up from area 3: the player at the way's end, the device released,
// play and the weapons given back.
TEST_F(R22a, TheDeviceTakesThePlayerToTheOtherLevel) {
  for (const auto& [area, x, y] : {std::tuple{2, 6650.0f, 26500.0f}, std::tuple{3, 4224.0f, 51500.0f}}) {
    Start(0);
    Trace().clear();
    PlayerTo(At(area));
    ASSERT_TRUE(FramesUntil(R22aFrame, "SetObjCreate", 20)) << area;
    ASSERT_TRUE(FramesUntil(R22aFrame, "FadeSet 2 clear 30", 120)) << area;
    EXPECT_FLOAT_EQ(player_->position.x, x) << area;
    EXPECT_FLOAT_EQ(player_->position.y, y) << area;
    EXPECT_EQ(SceEventLockDepth(), 0) << area;
    EXPECT_TRUE(Shown(47)) << area;
    EXPECT_EQ(Count("PlShowWeapon"), 2) << area;
    EXPECT_FALSE(Faulted()) << area;
  }
}

// Without the device's blocks the ride stops after the lock: the set object, the fade, the lock, the pad
// and the weapons are given back.
TEST_F(R22a, WithoutTheDeviceEverythingTheRideTookIsGivenBack) {
  Start(0, room_test::R22aFile({27}));
  PlayerTo(At(2));
  ASSERT_TRUE(FramesUntil(R22aFrame, "RoomFault blocks 27 and 28", 30));
  RoomFrames(R22aFrame, 2);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
  EXPECT_TRUE(Shown(47));
  EXPECT_EQ(Count("PlShowWeapon"), 2);
  EXPECT_TRUE(Traced("FadeSet 2 clear 10"));
}

TEST_F(R22a, TheClosingSceneEndsChapter13Once) {
  Start(0);
  EXPECT_TRUE(Traced("EvtLoad event/evd/r22as00.evd"));
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntil(R22aFrame, "SceChapterEnd 13 1", 60));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_TRUE(GameProgressFlagTest(47));
  // Entered again: area 6 off, the scene not loaded.
  Trace().clear();
  Start(RoomGetState(kRoom)->flags);
  EXPECT_EQ(AreaIsEnabled(6), 0);
  EXPECT_FALSE(Traced("EvtLoad event/evd/r22as00.evd"));
}

// The room flag raised after the set-up armed area 6: the script ends before it takes the lock.
TEST_F(R22a, AClosedSceneEndsWithoutHoldingTheLock) {
  Start(0);
  RoomGetState(kRoom)->flags |= Flag(0);
  PlayerTo(At(6));
  RoomFrames(R22aFrame, 5);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r22as00.evd"));
}

TEST_F(R22a, AfterAResumeThePlatformStartsLow) {
  g_SystemWork->sysFlags |= SYS_FLAG_RESUME;
  Start(0);
  EXPECT_FLOAT_EQ(LiftY(), -8500.0f);
  EXPECT_FALSE(Shown(80));
}

}  // namespace

}  // namespace room_st2_r22a_test
