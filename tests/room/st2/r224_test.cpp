// Room 0x224: the counterweight's fall, hold and rise; the lever's camera kept between 50 and 90
// degrees; a second lever press that drops the weight again without a second gate cycle; the ambush
// played and skipped to one end, the shutters rising 270 frames after the giants; the state of a later
// entry; the device's motion once at a time; bad data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prog/player/iface/pl_iface.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/camera/cam_controller.h"
#include "room/st2/r22x_n_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r224_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x224;
constexpr float kWeightHigh = 1763.0f, kWeightLow = 1424.0f, kShutterStart = 2767.0f;

struct Ports : scene_test::Recorder {
  uint32_t PlGetStatus() override { return PL_STATUS_EVENT; }
};

class R224 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ScePortsBindAll(&ports_);
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    for (uint32_t n = 0; n < 8; ++n) FlagArrayClear(n);
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {0, 3, 4, 9}) aev.push_back(ScriptArea(id, false));
    for (uint8_t id : {5, 6, 7, 8, 10}) aev.push_back(PresenceArea(id));
    Build(aev);
    PlayerAway();
    std::vector<scene_test::SetRecord> objects;
    for (int n : {18, 19, 20, 22, 63}) {
      scene_test::SetRecord r;
      r.index = static_cast<uint8_t>(n);
      r.x = 1000.0f * static_cast<float>(n), r.z = 30000.0f;
      r.y = n == 63 ? kWeightHigh : n == 22 ? kShutterStart : 0.0f;
      objects.push_back(r);
    }
    SetObjects(objects);
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    for (uint32_t n = 0; n < 8; ++n) FlagArrayClear(n);
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    g_SystemWork->game.currentRoom = kRoom;
    for (int n : {200, 201}) giants_.push_back(Placed(n, Vec4{-60000.0f, 0.0f, 60000.0f + 3000.0f * n, 1.0f}, 0x2B));
    St2Test::Start(kRoom, flags, room_test::R224File(absent), R224Init);
  }
  static float Y(int n) { return SetObjGet(n)->position.y; }
  // The lever pulled: the player on area 4 for a frame, the 30 frames of its first motion, then the
  // action button in the next.
  void PullLever() {
    PlayerTo(At(4));
    RoomFrames(R224Frame, 1);
    PlayerAway();
    RoomFrames(R224Frame, 31);
    g_PadWork.TRG = ROOM_PAD_ACTION;
    RoomFrames(R224Frame, 1);
    g_PadWork.TRG = 0;
  }
  Ports ports_;
  std::vector<EnemyBase*> giants_;
};

// The weight falls faster each frame (by 3.5 x 1.85), rests at 1424 while flag 1 holds it, then rises
// faster each frame (by 3.5) back to 1763, where area 4 comes on again.
TEST_F(R224, TheCounterweightFallsHoldsWhileTheCycleRunsAndRises) {
  Start(0);
  PullLever();
  ASSERT_NE(FlagArrayTest(1), 0u) << "the gate cycle runs";
  std::vector<float> ys{Y(63)};
  for (int i = 0; i < 20; ++i) {
    RoomFrames(R224Frame, 1);
    ys.push_back(Y(63));
  }
  EXPECT_NEAR(ys[1] - ys[2], 3.5f * 1.85f, 0.01f);
  EXPECT_NEAR(ys[2] - ys[3], 2 * 3.5f * 1.85f, 0.01f);
  EXPECT_FLOAT_EQ(ys.back(), kWeightLow) << "held down";
  RoomFrames(R224Frame, 100);
  EXPECT_FLOAT_EQ(Y(63), kWeightLow) << "still held";
  EXPECT_EQ(AreaIsEnabled(4), 0) << "the gates opened";
  FlagArrayClear(1);
  std::vector<float> up{Y(63)};
  for (int i = 0; i < 4; ++i) {
    RoomFrames(R224Frame, 1);
    up.push_back(Y(63));
  }
  EXPECT_NEAR(up[2] - up[1], 3.5f, 0.01f);
  EXPECT_NEAR(up[3] - up[2], 7.0f, 0.01f);
  RoomFrames(R224Frame, 30);
  EXPECT_FLOAT_EQ(Y(63), kWeightHigh);
  EXPECT_EQ(AreaIsEnabled(4), 1);
}

// The camera copy turns by 2.5 degrees a frame while the pad holds right below 90 degrees and left
// above 50; both held cancel out.
TEST_F(R224, TheLeverCameraStaysBetween50And90Degrees) {
  struct Case {
    float start;
    uint64_t held;
    float low, high;
  };
  const Case cases[] = {{70.0f, 0x8, 90.0f, 92.5f}, {70.0f, 0x4, 47.5f, 50.0f}, {70.0f, 0xC, 69.9f, 70.1f},
                        {95.0f, 0xC, 87.5f, 90.0f}, {40.0f, 0x4, 39.9f, 40.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EvtTaskKillAll();
    RoomGetState(kRoom)->flags = 0;
    Start(0);
    const float a = c.start * 0.017453292f;
    g_CamController.block.eye = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    g_CamController.block.target = Vec4{1000.0f * std::sin(a), 0.0f, 1000.0f * std::cos(a), 1.0f};
    PlayerTo(At(4));
    RoomFrames(R224Frame, 1);
    PlayerAway();
    RoomFrames(R224Frame, 30);
    Trace().clear();
    g_PadWork.ON = c.held;
    RoomFrames(R224Frame, 30);
    g_PadWork.ON = 0;
    const std::vector<std::string> lines = Lines("LeverCamera");
    ASSERT_FALSE(lines.empty());
    float last = 0.0f;
    std::sscanf(lines.back().c_str(), "LeverCamera %f", &last);
    EXPECT_GE(last, c.low);
    EXPECT_LE(last, c.high);
  }
}

// A second pull while the first cycle runs drops the weight again (its sound twice) but opens the gates
// once.
TEST_F(R224, ASecondPullDropsTheWeightButStartsNoSecondCycle) {
  Start(0);
  PullLever();
  RoomFrames(R224Frame, 200);  // the gates open and the event lock given back
  AreaEnable(4, 1);
  PullLever();
  RoomFrames(R224Frame, 5);
  EXPECT_EQ(Count("SndSeRequest 6 4"), 2) << "two drops";
  EXPECT_EQ(Count("EffSpawn 1 64"), 1) << "one gate opening";
  EXPECT_EQ(Count("SndSeRequest 6 10"), 1);
}

// Played or skipped, the ambush ends alike: the giants at their fight places, the shutters shut, the
// locked message on area 0, areas 8 and 10 on, lock 75 clear and the player back where he stood. Once
// both giants are gone, room flag 1; 270 frames on, the shutters rise and the lock opens.
class R224Ambush : public R224, public testing::WithParamInterface<bool> {};
TEST_P(R224Ambush, PlayedOrSkippedItEndsAlikeAndTheShuttersRiseAfterTheGiants) {
  const bool skip = GetParam();
  Start(0);
  RoomDoorUnlockOn(75);
  const Vec4 stand = At(9);
  PlayerTo(stand);
  RoomFrames(R224Frame, 3);
  if (skip) EvtSkip();
  RoomFrames(R224Frame, 300);
  ASSERT_TRUE(Traced("SndSeRequest 6 7")) << "the shutters stopped";
  EXPECT_FLOAT_EQ(Y(22), kShutterStart);
  EXPECT_FLOAT_EQ(Y(18), 1570.0f);
  EXPECT_FLOAT_EQ(giants_[0]->position.x, 7812.0f);
  EXPECT_FLOAT_EQ(giants_[1]->position.z, -4906.0f);
  EXPECT_NE(FlagArrayTest(5), 0u);
  EXPECT_FALSE(RoomDoorUnlockIs(75));
  EXPECT_EQ(AreaIsEnabled(8), 1);
  EXPECT_EQ(AreaIsEnabled(10), 1);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, stand.x);
  EXPECT_EQ(Count("GameRankFloor"), 1);
  EXPECT_EQ(Count("ActorBindEnemy"), 2) << "the ambush once";
  EXPECT_EQ(Count("BgmRoomPlay"), 1) << "the music while a giant fights";
  for (EnemyBase* g : giants_) Deactivate(g);
  ASSERT_TRUE(FramesUntil(R224Frame, "RoomFlagSet 1", 3));
  EXPECT_EQ(Count("BgmRoomStop"), 1);
  const float shut = Y(22);
  RoomFrames(R224Frame, 269);
  EXPECT_FLOAT_EQ(Y(22), shut) << "270 frames still";
  RoomFrames(R224Frame, 2);
  EXPECT_GT(Y(22), shut);
  Trace().clear();
  ASSERT_TRUE(FramesUntil(R224Frame, "DoorUnlockSet 75", 300));
  EXPECT_GT(Y(22), 7838.0f);
  EXPECT_EQ(AreaIsEnabled(8), 0);
}
INSTANTIATE_TEST_SUITE_P(PlayedSkipped, R224Ambush, testing::Bool());

// A later entry after the fight: the shutters open, area 8 off, no ambush and no module load; before
// it, the giants' module and the ambush armed.
TEST_F(R224, AnEntryAfterTheFightShowsTheShuttersOpenAndArmsNoAmbush) {
  Start(Flag(1));
  EXPECT_FLOAT_EQ(Y(22), 7838.0f);
  EXPECT_FLOAT_EQ(Y(18), 4700.0f);
  EXPECT_EQ(AreaIsEnabled(8), 0);
  EXPECT_FALSE(Traced("ReadModuleGet"));
  PlayerTo(At(9));
  RoomFrames(R224Frame, 10);
  EXPECT_FALSE(Traced("ActorBindEnemy"));
  EXPECT_NE(StatFlagTest(85), 0u);

  EvtTaskKillAll();
  Trace().clear();
  PlayerAway();
  SetObjGet(22)->position.y = kShutterStart;
  Start(0);
  EXPECT_TRUE(Traced("ReadModuleGet"));
  EXPECT_FLOAT_EQ(Y(18), 4700.0f);
  EXPECT_FLOAT_EQ(Y(22), kShutterStart);
}

// The device's prompt (flag 2 raised by other code) starts its motion on the action button: the player
// at height 6000 and yaw -2.1991148, flag 4 held until the motion's 200 frames are over; a second start
// meanwhile ends at once.
TEST_F(R224, TheDeviceRunsOnceAtATime) {
  Start(0);
  FlagArraySet(2);
  g_PadWork.TRG = ROOM_PAD_ACTION;
  RoomFrames(R224Frame, 1);
  g_PadWork.TRG = 0;
  EXPECT_EQ(FlagArrayTest(2), 0u) << "the prompt's flag is taken";
  ASSERT_NE(FlagArrayTest(4), 0u);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.y, 6000.0f);
  EXPECT_FLOAT_EQ(g_PlayerUnit->rotation.y, -2.1991148f);
  PlayerTo(At(3));
  RoomFrames(R224Frame, 2);
  PlayerAway();
  EXPECT_EQ(Count("SndSeRequest 6 8"), 1) << "the second start ended at once";
  RoomFrames(R224Frame, 210);
  EXPECT_EQ(Count("SndSeRequest 6 9"), 1);
  EXPECT_EQ(FlagArrayTest(4), 0u);
}

// Without the device's, the prop's or the motions' blocks: one fault line each, the steps skipped, the
// device and the lever still end.
TEST_F(R224, MissingBlocksAreSaidAndSkipped) {
  Start(0, {29, 32, 34, 38, 40});
  EXPECT_EQ(Calls("RoomFault"), 4) << testing::PrintToString(Lines("RoomFault"));
  PlayerTo(At(3));
  RoomFrames(R224Frame, 1);
  PlayerAway();
  RoomFrames(R224Frame, 100);
  EXPECT_EQ(FlagArrayTest(4), 0u);
  PullLever();
  RoomFrames(R224Frame, 40);
  EXPECT_TRUE(Traced("EffSpawn 1 64"));
}

}  // namespace

}  // namespace room_st2_r224_test
