// Room 0x503 on recording fakes: a fresh lock at (1, 3, 0) written one-hot into room flags 3 to 26, a
// half-turned one restored from them (a group with no flag or several read as its first set flag, 0
// when none, and written back one-hot), the menu's turns one step backwards with the wrap, the check's
// combination effect, only (2, 2, 2) opening the lock, the scene and the chapter end, also when skipped.
#include <gtest/gtest.h>

#include <string>

#include "prog/effect/fade/fade.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st5/st5open_files.h"
#include "room/st5/st5open_fixture.h"

namespace room_st5_r503_test {

namespace {

using room_test::Flag;
using room_test::St5OpenTest;
using room_test::Trace;

constexpr uint16_t kRoom = 0x503;
constexpr uint32_t kRingMask = 0x1FFFFFE0u;  // flags 3 to 26
constexpr float kQuarter = 1.5707964f;

// The flags of positions p0, p1, p2 and turns t0, t1, t2.
uint32_t RingFlags(int p0, int p1, int p2, int t0, int t1, int t2) {
  return Flag(3 + p0) | Flag(7 + p1) | Flag(11 + p2) | Flag(15 + t0) | Flag(19 + t1) | Flag(23 + t2);
}

class R503 : public St5OpenTest {
 protected:
  void SetUp() override {
    St5OpenTest::SetUp();
    InRoom(kRoom);
    stopFlags_ = g_SystemWork->stopFlags;
  }
  void TearDown() override {
    FadeStop(0);  // the results' fade, which the fixture's frames do not run
    St5OpenTest::TearDown();
  }
  uint32_t stopFlags_ = 0;
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ClearScene();
    answers_.Clear();
    SetObjectsFresh({1, 2, 25, 26, 27, 48, 49, 50});
    Build({ScriptArea(8, false), ScriptArea(0), ScriptArea(17), PresenceArea(5), ScriptArea(9), ScriptArea(3)});
    PlayerAway();
    St3Test::Start(kRoom, flags, room_test::R503File(absent), R503Init);
  }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  // The lock's area used and its intro run to the menu.
  void Begin() {
    ASSERT_EQ(AreaTrigger(8), 1);
    ASSERT_TRUE(FramesUntil(R503Frame, "CamSetById 2", 200));
  }
};

TEST_F(R503, AFreshLockStartsAt130AndALaterVisitRestoresItFromTheFlags) {
  Start(0);
  EXPECT_EQ(Flags() & kRingMask, RingFlags(1, 3, 0, 0, 0, 0));
  EXPECT_TRUE(Traced("SetObjCreate"));
  EXPECT_FALSE(Faulted());
  EXPECT_FALSE(Shown(1));
  EXPECT_TRUE(AreaIsEnabled(5));
  EXPECT_FALSE(AreaIsEnabled(9));
  // Its check looks up 16 x 1 + 4 x 3 + 0 = 28 (the rings' order matters: 13 the other way round).
  Begin();
  ASSERT_TRUE(Answer(R503Frame, {4}, "Combination 28 effect 30"));

  // Active: positions, turns (the rings' angles) and the lamps from the flags.
  Start(Flag(2) | RingFlags(0, 2, 3, 2, 0, 1));
  EXPECT_EQ(Flags() & kRingMask, RingFlags(0, 2, 3, 2, 0, 1));
  EXPECT_TRUE(Traced("Lamps 1"));
  EXPECT_NEAR(SetObjGet(50)->rotation.z, 2.0f * kQuarter, 1e-5f);
  EXPECT_NEAR(SetObjGet(48)->rotation.z, 0.0f, 1e-5f);
  EXPECT_NEAR(SetObjGet(49)->rotation.z, kQuarter, 1e-5f);

  // Open: the rings' angles kept, no menu at area 8.
  Start(Flag(1) | RingFlags(0, 0, 0, 1, 1, 3));
  EXPECT_NEAR(SetObjGet(49)->rotation.z, 3.0f * kQuarter, 1e-5f);
  Trace().clear();
  AreaTrigger(8);
  RoomFrames(R503Frame, 5);
  EXPECT_FALSE(Traced("MesOpen 3"));
}

// A saved group with no flag or with several reads as its first set flag (0 when none) and is written
// back one-hot, so the check's index stays within the table.
TEST_F(R503, MalformedFlagGroupsDecodeToTheirFirstSetFlagAndAreWrittenBackOneHot) {
  const struct {
    uint32_t saved, decoded;
  } cases[] = {
      {0, RingFlags(0, 0, 0, 0, 0, 0)},
      {Flag(4) | Flag(6) | Flag(7) | Flag(8) | Flag(9) | Flag(10) | Flag(13), RingFlags(1, 0, 2, 0, 0, 0)},
      {Flag(3) | Flag(5) | Flag(18) | Flag(16) | Flag(22) | Flag(26), RingFlags(0, 0, 0, 1, 3, 3)},
      {kRingMask, RingFlags(0, 0, 0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    Start(Flag(2) | c.saved);
    EXPECT_EQ(Flags() & kRingMask, c.decoded);
  }
  // The all-set save checks (0, 0, 0): index 0, effect 23.
  Start(Flag(2) | kRingMask);
  Begin();
  ASSERT_TRUE(Answer(R503Frame, {4}, "Combination 0 effect 23"));
}

TEST_F(R503, TurnsGoOneStepBackWithTheWrapAndAWrongCheckReturnsToTheMenu) {
  Start(0);
  Begin();
  EXPECT_NE(Flags() & Flag(2), 0u);
  // Ring 0 (at 1) turned twice: 0, then 3; back to the menu; ring 2 (at 0) once: 3; the menu waits.
  ASSERT_TRUE(Answer(R503Frame, {1, 1, 1, 2, 3, 1, 2}, "Ring 2 at 3 turn 3"));
  RoomFrames(R503Frame, 20);
  EXPECT_EQ(scene_test::Recorded().messages.back(), 3);
  EXPECT_TRUE(Traced("Ring 0 at 0 turn 3"));
  EXPECT_TRUE(Traced("Ring 0 at 3 turn 2"));
  EXPECT_TRUE(Traced("Ring 2 at 3 turn 3"));
  EXPECT_EQ(Flags() & kRingMask, RingFlags(3, 3, 3, 2, 0, 3));
  EXPECT_NEAR(SetObjGet(50)->rotation.z, 2.0f * kQuarter, 1e-5f);
  // The check of (3, 3, 3): index 63, effect 23; message 5 and the menu again.
  ASSERT_TRUE(Answer(R503Frame, {4}, "Combination 63 effect 23"));
  RoomFrames(R503Frame, 300);
  EXPECT_EQ(scene_test::Recorded().messages.back(), 3) << "the menu again";
  EXPECT_NE(std::find(scene_test::Recorded().messages.begin(), scene_test::Recorded().messages.end(), 5),
            scene_test::Recorded().messages.end());
  EXPECT_EQ(Flags() & Flag(1), 0u);
  // Leaving and cancelling keep the positions.
  for (uint8_t out : {5, 255}) {
    SCOPED_TRACE(out);
    ASSERT_TRUE(Answer(R503Frame, {out}, "LockEnd 0"));
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(Flags() & kRingMask, RingFlags(3, 3, 3, 2, 0, 3));
    Trace().clear();
    Begin();
  }
}

// Positions (2, 2, 2) open the lock: flag 1, the two objects risen and settled home, flag 2 cleared,
// the scene, flag 27 and the chapter end; a skip during the rise ends the same.
TEST_F(R503, Only222OpensTheLockAndItsSceneEndsTheChapter) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Start(Flag(2) | RingFlags(2, 2, 2, 0, 0, 0));
    const Vec4 home = SetObjGet(1)->position;
    Begin();
    ASSERT_TRUE(Answer(R503Frame, {4}, "Combination 42 effect 23"));
    ASSERT_TRUE(FramesUntil(R503Frame, "RoomFlagSet 1", 100));
    if (skip) {
      ASSERT_TRUE(FramesUntil(R503Frame, "SndSeRequest 6 13", 200));
      RoomFrames(R503Frame, 20);
      EXPECT_TRUE(Shown(1));
      EXPECT_GT(SetObjGet(1)->position.y, home.y + 1000.0f) << "risen";
      EvtSkip();
    }
    ASSERT_TRUE(FramesUntil(R503Frame, "LockEnd 1", 400));
    EXPECT_EQ(Flags() & (Flag(1) | Flag(2) | Flag(27)), Flag(1) | Flag(27));
    EXPECT_LT(Position("EvtPlay event/evd/r503s00.evd"), Position("SceChapterEndB 20 21"));
    EXPECT_TRUE(Shown(1));
    EXPECT_NEAR(SetObjGet(1)->position.y, home.y, 1e-3f);
    // The chapter's results sequence to its end (its question answered "no"): the stop and game flags
    // it holds given back.
    answers_.Give({2});
    for (int i = 0; i < 300 && g_SystemWork->stopFlags != stopFlags_; ++i) RoomFrames(R503Frame, 1);
    EXPECT_EQ(g_SystemWork->stopFlags, stopFlags_);
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}

TEST_F(R503, AnAbsentFrameModelBlockIsAFaultAndTheLockStillWorks) {
  Start(0, {31});
  EXPECT_TRUE(Traced("RoomFault blocks 31 and 32"));
  Begin();
  ASSERT_TRUE(Answer(R503Frame, {5}, "LockEnd 0"));
}

}  // namespace

}  // namespace room_st5_r503_test
