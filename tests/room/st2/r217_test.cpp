// Room 0x217: targets 131 and 132 down at every entry; the lever's swing law; the jam of ten tasks that
// gives the gears' rates back exactly, message 0 and the lever back; the working lever played or
// skipped to the same end (platform at 6790, lock 59, the saved rates); the later entry's layout and
// the gears shown or hidden by game flag 65.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "prog/object/set/set_obj_unit.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r217_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x217;
constexpr uint32_t kThreeDown = Flag(4) | Flag(5) | Flag(6);
// A few of the 76 gears (the room skips the missing ones): the first, two of the 24 that game flag
// 65 hides and one it does not.
constexpr int kGears[] = {40, 41, 42, 77, 81, 82};

class R217 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    GameProgressFlagClear(33);
    Build({ScriptArea(1, false), ScriptArea(5, false), ScriptArea(9, false), ScriptArea(10, false),
           FlagArea(64), FlagArea(65)});
    PlayerAway();
  }
  void TearDown() override {
    GameProgressFlagClear(33);
    St2Test::TearDown();
  }
  void Start(uint32_t flags = 0) {
    g_SystemWork->game.currentRoom = kRoom;
    for (int n : {219, 220, 221}) SetEntry(n);
    std::vector<uint8_t> indices{38, 131, 132, 133, 134, 135, 136};
    for (int n : kGears) indices.push_back(static_cast<uint8_t>(n));
    SetObjectsAt(indices);
    for (int n : kGears)
      for (uint32_t i = 0; i < 4; ++i) Gear(n)->SetParam(i, Rate(n, i));
    St2Test::Start(kRoom, flags, room_test::R217File(), R217Init);
  }
  void Frames(int n) { RoomFrames(R217Frame, n); }
  static SetObjUnit* Gear(int n) { return static_cast<SetObjUnit*>(SetObjGet(n)); }
  static float Rate(int n, uint32_t i) { return 0.01f * static_cast<float>(n - 39) + 0.001f * static_cast<float>(i); }
  static bool RatesAsGiven() {
    for (int n : kGears)
      for (uint32_t i = 0; i < 4; ++i)
        if (Gear(n)->Param(i) != Rate(n, i)) return false;
    return true;
  }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  static float LeverX() { return SetObjGet(136)->rotation.x; }
};

TEST_F(R217, TargetsOf131And132AreDownAtEveryEntry) {
  Start();
  const uint32_t flags = RoomGetState(kRoom)->flags;
  EXPECT_EQ(flags & (Flag(2) | Flag(3)), Flag(2) | Flag(3));
  EXPECT_FALSE(Shown(131));
  EXPECT_FALSE(Shown(132));
  EXPECT_TRUE(Shown(133));
  EXPECT_EQ(Gear(40)->flags & 0x20u, 0u) << "the gears stand still";
  Frames(2);
  EXPECT_FALSE(Traced("RoomFlagSet 8"));
  EvtTaskKillAll();
  Start(kThreeDown);
  Frames(1);
  EXPECT_TRUE(Traced("RoomFlagSet 8")) << "three more complete the set";
}

// The skip key combination held downs every standing target in one frame, each with its sound and
// effect; with system flag 0x8 it is refused.
TEST_F(R217, TheSkipKeyDownsEveryStandingTargetUnlessRefused) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    TearDown();
    SetUp();
    Start();
    if (refused) g_SystemWork->sysFlags |= 0x8u;
    else g_SystemWork->sysFlags &= ~0x8u;
    g_PadChannels[0].button = 0x40 | 0x200 | 0x400;
    Frames(1);
    const uint32_t flags = RoomGetState(kRoom)->flags;
    EXPECT_EQ(flags & kThreeDown, refused ? 0u : kThreeDown);
    EXPECT_EQ(Calls("SndSeRequest 6 4"), refused ? 0 : 3);
    EXPECT_EQ(Calls("EffSpawn 1 0"), refused ? 0 : 3);
    EXPECT_EQ(Shown(133), refused);
    Frames(1);
    EXPECT_EQ(Traced("RoomFlagSet 8"), !refused) << "the set is complete the frame after";
    g_PadChannels[0] = PadChannel{};
    g_SystemWork->sysFlags &= ~0x8u;
  }
}

// Pulled too early: the lever swings by 0, 0.0148, 0.0296 ... to 1.6, ten jams run and give the rates
// back exactly, message 0 shows and the lever stands at 0 with area 5 armed.
TEST_F(R217, AnEarlyPullJamsAndGivesTheRatesBack) {
  Start();
  AreaTrigger(5);
  std::vector<float> xs;
  for (int i = 0; i < 4; ++i) {
    xs.push_back(LeverX());
    Frames(1);
  }
  EXPECT_NEAR(xs[2] - xs[1], 0.0f + 0.008f * 1.85f, 1e-6f);
  EXPECT_NEAR(xs[3] - xs[2], 2.0f * 0.008f * 1.85f, 1e-6f);
  ASSERT_TRUE(FramesUntil(R217Frame, "SndSeRequest 6 3", 100));
  EXPECT_FLOAT_EQ(LeverX(), 0.0f + 1.6f);
  Frames(200);
  EXPECT_EQ(Calls("RoomTaskStart"), 10);
  EXPECT_TRUE(RatesAsGiven());
  EXPECT_EQ(scene_test::Recorded().messages.back(), 0);
  EXPECT_FLOAT_EQ(LeverX(), 0.0f);
  EXPECT_NE(AreaIsEnabled(5), 0);
  EXPECT_FALSE(GameProgressFlagTest(33));
}

// With every target down the lever works: the spin-up, the movie and the platform to 6790, then lock
// 59, the saved rates and the patrols' area; skipped at once it ends the same.
TEST_F(R217, TheWorkingLeverPlayedOrSkippedEndsTheSame) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    TearDown();
    SetUp();
    Start(kThreeDown);
    Frames(1);
    AreaTrigger(5);
    if (skip) {
      ASSERT_TRUE(FramesUntil(R217Frame, "ProgressFlagSet 33", 200));
      Frames(3);
      EvtSkip();
      Frames(3);
    } else {
      ASSERT_TRUE(FramesUntil(R217Frame, "MovieStart movie/r214_ev.sfd", 300));
      ASSERT_TRUE(FramesUntil(R217Frame, "SndSeRequest 6 9", 300));
      Frames(20);
    }
    EXPECT_TRUE(GameProgressFlagTest(33));
    EXPECT_TRUE(RoomDoorUnlockIs(59));
    EXPECT_FLOAT_EQ(SetObjGet(38)->position.y, 6790.0f);
    EXPECT_TRUE(RatesAsGiven());
    EXPECT_NE(Gear(40)->flags & 0x20u, 0u);
    EXPECT_EQ(AreaIsEnabled(5), 0);
    EXPECT_TRUE(Traced("GameSnapshotSave"));
  }
}

// Once the machine runs: the lever pulled, the platform up and the patrols bound at entry; game flag
// 64 starts the enemy scene once; game flag 65 hides the 24 gears.
TEST_F(R217, ALaterEntryShowsTheRunningMachine) {
  GameProgressFlagSet(33);
  Start();
  EXPECT_FLOAT_EQ(LeverX(), 1.6f);
  EXPECT_FLOAT_EQ(SetObjGet(38)->position.y, 6790.0f);
  for (int n : {219, 220, 221}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  PlayerTo(FlagAt(65));
  Frames(2);
  EXPECT_FALSE(Shown(82));
  EXPECT_FALSE(Shown(77));
  EXPECT_TRUE(Shown(81));
  PlayerTo(FlagAt(64));
  Frames(2);
  EXPECT_TRUE(Shown(82));
  EXPECT_EQ(Calls("RoomFlagSet 1"), 1);
  Frames(5);
  EXPECT_EQ(Calls("RoomFlagSet 1"), 1);
}

// Patrol 0, waiting (a member's script-wait report) with the player on its level, is sent every other
// frame through its points 0, 1, 2, 3, then 1, 2, 3 again (point 0 only the first time).
TEST_F(R217, Patrol0CyclesItsPointsFromPoint1AfterTheFirstRound) {
  GameProgressFlagSet(33);
  g_SystemWork->game.currentRoom = kRoom;
  for (int n : {219, 220, 221}) SetEntry(n);
  EmCommon* patrol = Fighter(Vec4{0.0f, 0.0f, 90000.0f, 1.0f}, false);
  ASSERT_NE(patrol, nullptr);
  SetEntry(219, 0x11)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
  patrol->setNumber = 219;
  std::vector<uint8_t> indices{38, 131, 132, 133, 134, 135, 136};
  SetObjectsAt(indices);
  St2Test::Start(kRoom, 0, room_test::R217File(), R217Init);
  ASSERT_EQ(EmFindBySetNo(219), patrol);
  g_PlayerUnit->position.y = patrol->position.y;
  for (int i = 0; i < 16; ++i) {
    patrol->heldKind = 8, patrol->perFrameFlag = 1;  // waiting for its next order
    Frames(1);
  }
  constexpr float kX[4] = {5594.0f, -2430.0f, -6125.0f, 5026.0f};
  std::vector<int> points;
  for (const std::string& line : Lines("Send 0 to ")) {
    float x = 0.0f;
    ASSERT_EQ(std::sscanf(line.c_str(), "Send 0 to %f", &x), 1) << line;
    for (int k = 0; k < 4; ++k)
      if (x == kX[k]) points.push_back(k);
  }
  ASSERT_GE(points.size(), 7u);
  EXPECT_EQ(std::vector<int>(points.begin(), points.begin() + 7), (std::vector<int>{0, 1, 2, 3, 1, 2, 3}));
  ReleaseCharacters();
}

}  // namespace

}  // namespace room_st2_r217_test
