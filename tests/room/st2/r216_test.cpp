// Room 0x216: the question of area 128, the gate's fall and rise laws, the turntables' turns, the two
// waves by the count of slots down (each slot counted once, also after its corpse is released), the
// skipped opening and the won room at its next entry.
#include <gtest/gtest.h>

#include <cmath>

#include "prog/enemy/lib/em_set.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_items.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r216_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x216;
constexpr int kWave1[] = {185, 184, 186}, kWave2[] = {180, 178, 179};
constexpr int kParts[] = {47, 91, 102, 48, 92, 101, 49, 90, 103};
constexpr uint16_t kItemFlag = 60;
constexpr float kPi = 3.1415927f;

class R216 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    scene_test::AreaDef item = ItemArea(128);
    item.kind = AREA_KIND_ITEM;
    item.data = {{AREA_ITEM_FLAG, scene_test::U16(kItemFlag)}};
    Build({PresenceArea(1), ScriptArea(5, false), ScriptArea(6, false)}, {item});
    PlayerAway();
  }
  void Start(uint32_t flags = 0) {
    g_SystemWork->game.currentRoom = kRoom;
    for (int n : kWave1) SetEntry(n);
    for (int n : kWave2) SetEntry(n);
    SetEntry(232);
    std::vector<scene_test::SetRecord> records{{10}, {11}};
    records[0].y = 100.0f;
    for (int n : kParts) {
      scene_test::SetRecord r;
      r.index = static_cast<uint8_t>(n), r.x = 100.0f * n, r.ry = -kPi;
      records.push_back(r);
    }
    SetObjects(records);
    St2Test::Start(kRoom, flags, room_test::R216File(), R216Init);
  }
  void Frames(int n) { RoomFrames(R216Frame, n); }
  static float GateY() { return SetObjGet(10)->position.y; }
  static float Yaw(int table) { return SetObjGet(kParts[3 * table])->rotation.y; }
  static EnemyBase* Unit(int entry) { return EmFindBySetNo(entry); }
  // The question answered, the item taken: the fight's opening runs.
  void TakeItem() {
    PlayerTo(At(128));
    Frames(3);
    PlayerAway();
    AreaItemMarkTaken(kItemFlag, 0);
    Frames(1);
  }
  // Frames until the second wave is bound, then awake.
  void WaitWave2() {
    for (int i = 0; i < 400 && !Unit(kWave2[2]); ++i) Frames(1);
    ASSERT_NE(Unit(kWave2[2]), nullptr);
    Awake(kWave2);
  }
  // The wave's enemies active (the family's state bit 5), as when they fight.
  static void Awake(const int (&wave)[3]) {
    for (int n : wave)
      if (EnemyBase* e = Unit(n)) e->stateBits |= 1u << 5;
  }
};

TEST_F(R216, AnAnswerOf2LeavesTheItemAndTheGateUp) {
  Start();
  RoomDoorUnlockOn(86);
  EXPECT_FLOAT_EQ(GateY(), 2500.0f);
  EXPECT_EQ(AreaIsEnabled(1), 0);
  scene_test::Recorded().answer = 2;
  PlayerTo(At(128));
  Frames(3);
  PlayerAway();
  Frames(20);
  EXPECT_FALSE(Traced("DoorUnlockClear 86"));
  EXPECT_EQ(Unit(185), nullptr);
  scene_test::Recorded().answer = 1;
  TakeItem();
  Frames(2);
  EXPECT_TRUE(Traced("DoorUnlockClear 86")) << "area 128 stayed armed";
}

// The gate falls -20, -25, -30 ... to its rest, shakes 5 frames and reports down; the turntables turn
// by 0.03 a frame to yaw 0 with their riders; 90 frames later the first wave is loose; three down
// bring the second wave (turn in, turn out); six down raise the gate by 22 a frame and open lock 86.
TEST_F(R216, TheFightRunsBothWavesAndTheGateLaws) {
  Start();
  RoomDoorUnlockOn(86);
  TakeItem();
  Awake(kWave1);
  ASSERT_TRUE(FramesUntil(R216Frame, "SndSeRequest 6 38", 5));
  std::vector<float> ys{GateY()};
  for (int i = 0; i < 3; ++i) {
    Frames(1);
    ys.push_back(GateY());
  }
  EXPECT_FLOAT_EQ(ys[1] - ys[0], -25.0f);
  EXPECT_FLOAT_EQ(ys[2] - ys[1], -30.0f);
  EXPECT_FLOAT_EQ(ys[3] - ys[2], -35.0f);
  ASSERT_TRUE(FramesUntil(R216Frame, "SndSeRequest 6 39", 60));
  EXPECT_FLOAT_EQ(GateY(), 100.0f);
  EXPECT_NE(AreaIsEnabled(1), 0);
  EXPECT_FALSE(RoomDoorUnlockIs(86));

  ASSERT_TRUE(FramesUntil(R216Frame, "SndSeRequest 6 1", 30));
  const float before = Yaw(0);
  const float riderBefore = Unit(185)->rotation.y;
  Frames(1);
  EXPECT_NEAR(Yaw(0) - before, 0.03f, 1e-5f);
  EXPECT_NEAR(Unit(185)->rotation.y - riderBefore, 0.03f, 1e-5f);
  EXPECT_FLOAT_EQ(Unit(185)->position.y, 91.5f);
  ASSERT_TRUE(FramesUntil(R216Frame, "SndSeRequest 6 2", 200));
  EXPECT_FLOAT_EQ(Yaw(0), 0.0f);
  Frames(95);

  // Two down: nothing; the third brings the turn in.
  for (int i = 0; i < 2; ++i) Deactivate(Unit(kWave1[i]));
  Frames(120);
  EXPECT_FALSE(FlagArrayTest(3));
  Deactivate(Unit(kWave1[2]));
  Frames(2);
  EXPECT_TRUE(FlagArrayTest(3));
  WaitWave2();
  Frames(150);
  EXPECT_FLOAT_EQ(Yaw(0), 0.0f) << "turned in and out again";
  Frames(10);
  EXPECT_FALSE(Traced("RoomFlagSet 0"));
  for (int n : kWave2) Deactivate(Unit(n));
  ASSERT_TRUE(FramesUntil(R216Frame, "SndSeRequest 6 36", 60));
  EXPECT_TRUE(RoomDoorUnlockIs(86));
  const float y0 = GateY();
  Frames(1);
  EXPECT_FLOAT_EQ(GateY() - y0, 22.0f);
  ASSERT_TRUE(FramesUntil(R216Frame, "RoomFlagSet 0", 200));
  EXPECT_FLOAT_EQ(GateY(), 2500.0f);
  EXPECT_EQ(AreaIsEnabled(1), 0);
}

// Six kills spread over 2000 frames, each corpse released long before the sixth: the fight still ends.
TEST_F(R216, KillsSpreadOutWithCorpsesReleasedEndTheFight) {
  Start();
  TakeItem();
  ASSERT_TRUE(FramesUntil(R216Frame, "SndSeRequest 6 39", 80));
  for (int n : kWave1) ASSERT_NE(Unit(n), nullptr) << n;
  Awake(kWave1);
  Frames(300);
  for (int n : kWave1) {
    Deactivate(Unit(n));
    Frames(30);
    g_EnemyPool.ReleaseNow(Unit(n));
    if (n == kWave1[2]) WaitWave2();
    Frames(300);
  }
  ASSERT_TRUE(FlagArrayTest(3));
  for (int n : kWave2) ASSERT_NE(Unit(n), nullptr) << n;
  for (int n : kWave2) {
    Deactivate(Unit(n));
    Frames(30);
    g_EnemyPool.ReleaseNow(Unit(n));
    Frames(300);
  }
  EXPECT_TRUE(RoomDoorUnlockIs(86));
  EXPECT_TRUE(Traced("RoomFlagSet 0"));
}

// A slot whose enemy left the pool before it was seen down never counts.
TEST_F(R216, ASlotReleasedWhileActiveDoesNotCount) {
  Start();
  TakeItem();
  for (int n : kWave1) ASSERT_NE(Unit(n), nullptr) << n;
  Awake(kWave1);
  Frames(400);
  g_EnemyPool.ReleaseNow(Unit(185));
  g_EnemyPool.ReleaseNow(Unit(184));
  Deactivate(Unit(186));
  Frames(60);
  EXPECT_FALSE(FlagArrayTest(3));
}

// A skip of the opening: the turntables out and the first wave loose at once, the gate down, the
// camera tour stopped; entered again after the win, the turntables out and the gate up at once.
TEST_F(R216, ASkippedOpeningAndTheWonRoom) {
  Start();
  TakeItem();
  Frames(3);
  EvtSkip();
  Frames(3);
  for (int t = 0; t < 3; ++t) EXPECT_FLOAT_EQ(Yaw(t), 0.0f) << t;
  EXPECT_FLOAT_EQ(GateY(), 100.0f);
  EXPECT_NE(AreaIsEnabled(1), 0);
  EXPECT_NEAR(Unit(185)->rotation.y, 2.0f * kPi, 1e-5f) << "rider turned out with turntable 0";
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
  Frames(10);
  EXPECT_EQ(Calls("CamSetById 10"), 0) << "the tour stopped";

  EvtTaskKillAll();
  ReleaseCharacters();
  Start(Flag(0));
  EXPECT_FLOAT_EQ(GateY(), 2500.0f);
  for (int t = 0; t < 3; ++t) EXPECT_FLOAT_EQ(Yaw(t), 0.0f);
  const size_t messages = scene_test::Recorded().messages.size();
  PlayerTo(At(128));
  Frames(5);
  EXPECT_EQ(scene_test::Recorded().messages.size(), messages) << "area 128 not armed";
}

}  // namespace

}  // namespace room_st2_r216_test
