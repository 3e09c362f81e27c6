// Stage 2's rooms 0x220, 0x221 and 0x229 in the real game loop, on room files the suite writes, each
// entered through the real room change. Room 0x220: the car comes down from 0x221 and climbs again
// through area 3 into area 0's handler. Room 0x221: an early defeat brings the lamps and the car up,
// and the first ride down jumps to room 0x22b. Room 0x229: the call and the water at its first entry,
// the movie by area 3 after it. Each case keeps a golden table; no fault line is printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/player/base/player_base.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/r22x_l_files.h"
#include "room/st2/st2_fixture.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_220_game_files.h"

namespace room_st2_stage2_rooms_220_game_test {

namespace {

using room_test::AreaAt;
using room_test::Flag;
using room_test::kFloor;
using scenario_test::Bytes;
using room_test::stage2_220::R220GameFile;
using room_test::stage2_220::R221GameFile;
using room_test::stage2_220::R229GameFile;

// A car or door stepped as many times as its move has frames ends within its shake of the end.
constexpr float kShake = 25.0f;

class Stage2Rooms220 : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r21d", room_test::BlocksFile(4, {})},
                  {"st2/r220", R220GameFile()},
                  {"st2/r221", R221GameFile()},
                  {"st2/r229", R229GameFile()},
                  {"st2/r22b", room_test::BlocksFile(4, {})}});
    // The boss module's sound link, which r221's module load asks for (its package is left out: no
    // boss is placed in these runs).
    tree_->File("em/em2c.snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    // Rooms 0x220 to 0x22b's placement list, without an entry of theirs.
    tree_->File("etc/embrek05.esl", scenario_test::Text(room_test::PlacementList(0x221, {})));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    FlagArrayClear(8);
    room_test::St2Game::TearDown();
  }
  static void Away() { PlayerTo(-60000.0f, 60000.0f); }
  room_test::GoldenTrace golden_;
};

// From room 0x221 the car comes down with the player and the doors open; area 3 shuts them, the car
// climbs 3000 and area 0's handler runs.
TEST_F(Stage2Rooms220, Room220ArrivesAndDepartsThroughArea3) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x220, 0x221, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x220));
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 1", 120));
  ASSERT_TRUE(RunUntil([] { return LiveEventTasks() == 0; }, 80));
  EXPECT_FLOAT_EQ(SetObjGet(6)->position.x, -240.0f) << "door B open";
  EXPECT_NEAR(SetObjGet(7)->position.x, -195.0f, kShake) << "door A open";
  EXPECT_NEAR(SetObjGet(5)->position.y, 0.0f, kShake) << "the car at rest";
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("AreaTrigger", 260));
  EXPECT_NEAR(SetObjGet(5)->position.y, 3000.0f, kShake);
  EXPECT_NEAR(g_PlayerUnit->position.y, 3000.0f, 3 * kShake) << "the player rode up (his own shake adds up)";
  EXPECT_NEAR(SetObjGet(7)->position.x, 7000.0f, kShake) << "door A shut again";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x220"), std::string::npos) << "no fault line";
  EXPECT_FALSE(TracedPrefix("RoomFault"));
  golden_.ExpectGolden(__FILE__);
}

// Re-entered after the start with the boss beaten and the gate reopened: the lamps behind the fade, the
// car up (room flag 6); then area 22 rides down and jumps into room 0x22b (room flag 10).
TEST_F(Stage2Rooms220, Room221sEarlyDefeatBringsTheCarAndTheFirstRideJumpsBelow) {
  StartNewGame();
  RoomGetState(0x221)->flags = Flag(5) | Flag(9) | Flag(11);
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x221, 0x220, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x221));
  FlagArraySet(8);
  ASSERT_TRUE(RunUntil([] { return (Flags(0x221) & Flag(6)) != 0; }, 400));
  ASSERT_TRUE(RunUntil([] { return LiveEventTasks() == 0; }, 300));
  EXPECT_NEAR(SetObjGet(65)->position.y, 0.0f, kShake);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(RunUntil([] { return InRoomNumber(0x22b); }, 400));
  EXPECT_NE(Flags(0x221) & Flag(10), 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x221"), std::string::npos) << "no fault line";
  EXPECT_EQ(err.find("em2c.snd"), std::string::npos) << err;
  EXPECT_EQ(err.find("embrek05"), std::string::npos) << err;
  EXPECT_FALSE(TracedPrefix("RoomFault"));
  golden_.ExpectGolden(__FILE__);
}

// Room 0x229's first entry: the call (room flag 2), the visit's progress flag, the water pairs and draw
// kind 5 on the real player.
TEST_F(Stage2Rooms220, Room229sFirstEntryCallsAndGivesTheWater) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x229, 0x22b, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x229));
  ASSERT_TRUE(FramesUntilTraced("SsCommCall", 10));
  const auto* player = static_cast<const PlayerBase*>(g_PlayerUnit);
  ASSERT_NE(player->waterEffects, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(player->waterTable.pairs[i][1], 33 + i) << "water pair " << i;
  EXPECT_EQ(g_PlayerUnit->drawClass, 5);
  EXPECT_NE(GameProgressFlagTest(70), 0);
  EXPECT_NE(Flags(0x229) & Flag(2), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x229"), std::string::npos) << "no fault line";
  EXPECT_FALSE(TracedPrefix("RoomFault"));
  golden_.ExpectGolden(__FILE__);
}

// Room 0x229 after its call: area 3 plays the movie once (room flag 0) and lets the lock go; no call.
TEST_F(Stage2Rooms220, Room229PlaysItsMovieByArea3) {
  StartNewGame();
  RoomGetState(0x229)->flags = Flag(2);
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x229, 0x22b, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x229));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("MovieStart", 200));
  ASSERT_TRUE(RunUntil([] { return (Flags(0x229) & Flag(0)) != 0 && LiveEventTasks() == 0; }, 600));
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
  EXPECT_FALSE(TracedPrefix("SsCommCall"));
  EXPECT_FALSE(TracedPrefix("BgmControl"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x229"), std::string::npos) << "no fault line";
  EXPECT_FALSE(TracedPrefix("RoomFault"));
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_220_game_test
