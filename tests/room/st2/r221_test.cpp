// Room 0x221: the levers (message 7 before room flag 3, else each its flags, areas and 300 frames of
// its area), the countdown's lamps at each seventh of 5400 or 7200 frames from lamp 1 on a re-entry,
// an early boss defeat lighting the rest behind a fade and bringing the car up, the start's gate and
// the console's reopening, the rides (the first down jumps to 0x22b, later ones run area 15), the music
// channels never faded before they started, the notice by the language byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/motion/mot_work.h"
#include "room/st2/r22x_l_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r221_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x221;

class R221 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {0, 1, 2, 3, 16}) aev.push_back(ScriptArea(id, false));
    for (uint8_t id : {8, 9, 10, 11, 12, 13, 22, 24, 25, 26}) aev.push_back(ScriptArea(id));
    for (uint8_t id : {4, 5, 6, 7, 15, 17, 18, 19, 20, 21, 23}) aev.push_back(PresenceArea(id));
    Build(aev, {});
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->sysFlags = 0;
    g_SystemWork->game.previousRoom = 0;
    g_SystemWork->game.normalDifficulty = 0;
    g_OptionWork->language = 1;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, uint16_t from = 0x22b, const std::vector<int>& absent = {}) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.previousRoom = from;
    SetObjectsAt({9, 10, 30, 31, 32, 33, 40, 58, 65, 66, 67, 68, 69, 70});
    St2Test::Start(kRoom, flags, room_test::R221File(absent), R221Init);
  }
  static bool RoomFlag(int n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }
  void Frames(int n) { RoomFrames(R221Frame, n); }
  // Frames until lamp n is lit (effect 24 - n of bank 1); the frames it took, -1 when it did not come.
  int FramesUntilLamp(int n, int most) {
    const std::string line = "EffSpawn 1 " + std::to_string(24 - n);
    for (int f = 0; f < most; ++f) {
      if (Traced(line)) return f;
      Frames(1);
    }
    return Traced(line) ? most : -1;
  }
};

// Without the lever's model blocks one line names the file and the block; no lever is made, and a
// prompt still pulls (its flag, its areas) without the player's motion block either.
TEST_F(R221, MissingLeverBlocksAreSaidOnceAndThePromptsStillWork) {
  Start(Flag(3) | Flag(6) | Flag(9), 0x22b, {28, 32});
  EXPECT_EQ(Lines("RoomFault"), (std::vector<std::string>{"RoomFault st2/r221.dat: no block 28"}));
  EXPECT_TRUE(SetObjGet(30) != nullptr);
  PlayerTo(At(1));
  Frames(3);
  EXPECT_TRUE(RoomFlag(0));
  EXPECT_NE(AreaIsEnabled(4), 0);
  EXPECT_EQ(Calls("RoomFault st2/r221.dat: no block 32"), 1);
  PlayerAway();
  Frames(300);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// Before room flag 3 a lever gives message 7 and stays usable; after it each lever sets its flag,
// switches its spent area off and its own area on for 300 frames.
struct LeverCase {
  int prompt, flag, spent, on;
};
class R221Lever : public R221, public testing::WithParamInterface<LeverCase> {};
TEST_P(R221Lever, ALeverSetsItsFlagAndHoldsItsAreaFor300Frames) {
  const LeverCase& c = GetParam();
  Start(Flag(3) | Flag(4) | Flag(5) | Flag(6) | Flag(9));
  EXPECT_EQ(AreaIsEnabled(c.on), 0);
  PlayerTo(At(c.prompt));
  Frames(3);
  EXPECT_TRUE(RoomFlag(c.flag));
  EXPECT_EQ(AreaIsEnabled(c.spent), 0);
  EXPECT_NE(AreaIsEnabled(c.on), 0);
  PlayerAway();
  for (int f = 0; f < 310; ++f) {
    player_->motion.status = MOT_STATUS_AT_END;  // the pull's motion over
    Frames(1);
    if (f == 295) {
      EXPECT_NE(AreaIsEnabled(c.on), 0) << "on through the 300 frames";
    }
  }
  EXPECT_EQ(AreaIsEnabled(c.on), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);
}
INSTANTIATE_TEST_SUITE_P(FourLevers, R221Lever,
                         testing::Values(LeverCase{1, 0, 18, 4}, LeverCase{2, 1, 19, 5}, LeverCase{3, 2, 20, 6},
                                         LeverCase{16, 7, 21, 17}));

TEST_F(R221, ALeverBeforeTheIntroOnlySaysMessage7AndStaysUsable) {
  Start(Flag(9));
  for (int i = 0; i < 2; ++i) {
    PlayerTo(At(1));
    Frames(3);
    PlayerAway();
    Frames(2);
  }
  const std::vector<int>& said = scene_test::Recorded().messages;
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(std::count(said.begin(), said.end(), 7), static_cast<long>(said.size()));
  EXPECT_FALSE(RoomFlag(0));
  EXPECT_NE(AreaIsEnabled(18), 0);
  RoomGetState(kRoom)->flags |= Flag(3);
  PlayerTo(At(1));
  Frames(3);
  EXPECT_TRUE(RoomFlag(0)) << "the lever stayed usable";
}

// A re-entry after the start (room flag 5) restarts the countdown at lamp 1: lamp 2 at T / 7 (5400, or
// 7200 with the game variant), lamp 7 at 6T / 7; lamps 0 and 1 are not lit again.
class R221Countdown : public R221, public testing::WithParamInterface<int> {};
TEST_P(R221Countdown, TheLampsLightAtEachSeventhFromLamp1) {
  const int total = GetParam();
  g_SystemWork->game.normalDifficulty = total == 7200 ? 1 : 0;
  Start(Flag(5) | Flag(9));
  const int second = FramesUntilLamp(2, total);
  EXPECT_NEAR(second, total / 7, 2);
  EXPECT_FALSE(Traced("EffSpawn 1 23")) << "lamp 1 stays as it was";
  EXPECT_NEAR(FramesUntilLamp(7, total) + second, 6 * total / 7, 2);
  EXPECT_FALSE(Traced("EffSpawn 1 16")) << "lamp 8 waits for the gate";
}
INSTANTIATE_TEST_SUITE_P(PlainAndVariant, R221Countdown, testing::Values(5400, 7200));

// The boss beaten early (the fight on, no active boss) with the gate reopened: 180 frames on, the
// rest of the lamps behind a black fade, then lamp 8, the empty car up and room flag 6 with lock 74.
TEST_F(R221, AnEarlyDefeatLightsTheRestBehindAFadeAndBringsTheCar) {
  Start(Flag(5) | Flag(9) | Flag(11));
  FlagArraySet(8);
  Frames(170);
  EXPECT_FALSE(Traced("EffSpawn 1 22"));
  ASSERT_GE(FramesUntilLamp(7, 120), 0);
  for (int n = 2; n <= 7; ++n) EXPECT_EQ(Count("EffSpawn 1 " + std::to_string(24 - n)), 1) << n;
  EXPECT_EQ(scene_test::Recorded().fades, (std::vector<int>{1015, -1015}));
  ASSERT_GE(FramesUntilLamp(8, 60), 0);
  EXPECT_TRUE(RoomFlag(6));
  EXPECT_TRUE(RoomDoorUnlockIs(74));
  Frames(200);
  EXPECT_NEAR(SetObjGet(65)->position.y, 0.0f, 25.0f) << "stepped 90 times: within its shake of the rest";
  EXPECT_EQ(SceEventLockDepth(), 0);
  FlagArrayClear(8);
}

// Area 13: the hatch drops, the gate falls (lock 88 cleared, the console's areas on), lamps 0 and 1.
// The console reopens the gate once its 900 frames (1800 with the game variant) are over while the
// boss still fights: room flags 8 and 11, lock 88 set again.
class R221Console : public R221, public testing::WithParamInterface<int> {};
TEST_P(R221Console, TheStartShutsTheGateAndTheConsoleReopensItAfterItsWait) {
  const int wait = GetParam();
  g_SystemWork->game.normalDifficulty = wait == 1800 ? 1 : 0;
  g_SystemWork->game.currentRoom = kRoom;
  EnemyBase* boss = Placed(140, Vec4{-60000.0f, 0.0f, 60000.0f, 1.0f});  // active all along
  ASSERT_NE(boss, nullptr);
  boss->placeFlags |= 0x8u;  // its entrance over: the intro does not wait
  Start(Flag(9));
  EXPECT_TRUE(RoomDoorUnlockIs(88));
  PlayerTo(At(13));
  ASSERT_TRUE(FramesUntil(R221Frame, "EffSpawn 1 23", 400));
  EXPECT_TRUE(RoomFlag(5));
  EXPECT_FALSE(RoomDoorUnlockIs(88));
  EXPECT_NE(AreaIsEnabled(24), 0);
  EXPECT_NEAR(SetObjGet(58)->position.y, -407.00006f, 0.01f);
  EXPECT_NEAR(SetObjGet(70)->position.y, 0.0f, 0.01f);
  Frames(30);
  EXPECT_EQ(SceEventLockDepth(), 0);
  PlayerTo(At(24));
  ASSERT_TRUE(FramesUntil(R221Frame, "RoomFlagSet 8", 60));
  PlayerAway();
  Frames(wait - 20);
  EXPECT_EQ(Count("SndSeRequest 6 17"), 1) << "the gate waits out its frames (the one sound is its fall's)";
  ASSERT_TRUE(FramesUntil(R221Frame, "RoomFlagSet 11", 300));
  EXPECT_TRUE(RoomDoorUnlockIs(88));
  EXPECT_NEAR(SetObjGet(70)->position.y, 4386.0f, 0.01f);
  EXPECT_EQ(SceEventLockDepth(), 0);
}
INSTANTIATE_TEST_SUITE_P(PlainAndVariant, R221Console, testing::Values(900, 1800));

// The start skipped right after it began: the hatch and the gate at their ends at once (the console's
// areas on, lock 88 cleared), lamps 0 and 1 lit once, the lock released and the countdown running
// (the boss fights on, so its lamps come at their sevenths).
TEST_F(R221, ASkippedStartEndsAsPlayedThrough) {
  g_SystemWork->game.currentRoom = kRoom;
  EnemyBase* boss = Placed(140, Vec4{-60000.0f, 0.0f, 60000.0f, 1.0f});  // fighting all along
  ASSERT_NE(boss, nullptr);
  boss->placeFlags |= 0x8u;
  Start(Flag(9));
  PlayerTo(At(13));
  ASSERT_TRUE(FramesUntil(R221Frame, "RoomFlagSet 5", 5));
  EvtSkip();
  Frames(3);
  EXPECT_NEAR(SetObjGet(58)->position.y, -407.00006f, 0.01f);
  EXPECT_NEAR(SetObjGet(70)->position.y, 0.0f, 0.01f);
  EXPECT_FALSE(RoomDoorUnlockIs(88));
  EXPECT_NE(AreaIsEnabled(24), 0);
  EXPECT_EQ(Count("EffSpawn 1 24"), 1);
  EXPECT_EQ(Count("EffSpawn 1 23"), 1);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(AreaIsEnabled(13), 0);
  EXPECT_NEAR(FramesUntilLamp(2, 800), 5400 / 7, 5) << "the countdown runs";
}

// Entered with the car back: from 0x220 (without system flags 0x80100) the car comes up with the
// player, else the doors stand open; all nine lamps are lit either way.
TEST_F(R221, AnEntryWithTheCarBackRidesUpOnlyFromAbove) {
  for (uint16_t from : {uint16_t{0x220}, uint16_t{0x22b}}) {
    SCOPED_TRACE(from);
    TearDown();
    SetUp();
    Start(Flag(6) | Flag(9), from);
    Frames(1);
    for (int n = 0; n < 9; ++n) EXPECT_EQ(Count("EffSpawn 1 " + std::to_string(24 - n)), 1) << n;
    EXPECT_EQ(Traced("SndSeRequest 6 15"), from == 0x220);
    EXPECT_EQ(AreaIsEnabled(7) != 0, from == 0x220) << "area 7 on while the doors are shut";
  }
}

// Area 22: the first ride down sets room flag 10 and jumps to 0x22b; a later one runs area 15. The
// boss music never started, so no channel is faded.
TEST_F(R221, TheFirstRideDownJumpsAndLaterRidesRunArea15) {
  for (bool again : {false, true}) {
    SCOPED_TRACE(again);
    TearDown();
    SetUp();
    Start(Flag(6) | Flag(9) | (again ? Flag(10) : 0));
    PlayerTo(At(22));
    Frames(200);
    EXPECT_EQ(Traced("SceJumpRoom"), !again);
    EXPECT_EQ(Traced("AreaTrigger"), again);
    EXPECT_TRUE(RoomFlag(10));
    EXPECT_FALSE(Traced("BgmControl"));
  }
}

// With room flag 9 area 0 is the notice in language 0 and switched off in any other.
TEST_F(R221, TheNoticeIsOnlyInLanguage0) {
  for (uint8_t language : {0, 2}) {
    SCOPED_TRACE(int{language});
    TearDown();
    SetUp();
    g_OptionWork->language = language;
    Start(Flag(6) | Flag(9));
    EXPECT_EQ(AreaIsEnabled(0) != 0, language == 0);
    PlayerTo(At(0));
    Frames(3);
    const std::vector<int>& said = scene_test::Recorded().messages;
    EXPECT_EQ(!said.empty() && std::count(said.begin(), said.end(), 6) == static_cast<long>(said.size()), language == 0);
  }
}

}  // namespace

}  // namespace room_st2_r221_test
