// Rooms 0x317 and 0x318 in the real game loop, on room files the suites write, entered through the real
// room change. Room 0x317: the lift rides up on area 6, area 8's chain runs through to its end (progress
// flag 58) and its call; at the next entry the lift stays at the top and the chain is not armed again. Room 0x318: the
// lift arrives from room 0x31a, area 8's scene frees the stages, stage 2 is passed when its sweep ends;
// entered again, stage 3's timer runs out and the burn takes the real player's hit points. Each case
// keeps a golden table and gives one table in two runs; room 0x317 prints no fault line, room 0x318 only
// the refused eleventh emitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_record.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/st3i_files.h"
#include "room/st3/stage3_rooms_st3i_game_files.h"

namespace room_st3_stage3_rooms_st3i_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_317::R317GameFile;
using room_test::stage3_317::FlagAreaAt;
using room_test::stage3_317::R318GameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class St3iGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r317", R317GameFile()},
                  {"st3/r318", R318GameFile()},
                  {"st3/r316", room_test::GameRoomFile({}, {}, {}, 4, {})},
                  {"st3/r31a", room_test::GameRoomFile({}, {}, {}, 4, {})}});
    NullGame::SetUpTestSuite();
  }
  static bool Unlocked() { return g_EvtTasks.eventLock == 0 && !(g_SceRideWord & SCE_RIDE_RUNNING); }
  room_test::GoldenTrace golden_;
};

class R317Game : public St3iGame {
 protected:
  std::vector<std::string> Run() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x317, 0x316, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x317));
    EXPECT_TRUE(GameProgressFlagTest(79));
    PlayerTo(40000.0f, -40000.0f);
    EXPECT_TRUE(RunUntil([] { return (g_SceRideWord & SCE_RIDE_RUNNING) != 0; }, 10)) << "the ride up";
    EXPECT_TRUE(RunUntil(Unlocked, 900));
    EXPECT_NE(Flags(0x317) & Flag(3), 0u);
    EXPECT_FLOAT_EQ(SetObjGet(42) ? SetObjGet(42)->position.y : -1.0f, 10825.0f);
    golden_.Sample();
    PlayerTo(0.0f, 20000.0f);
    EXPECT_TRUE(RunUntil([] { return (Flags(0x317) & Flag(0)) != 0; }, 300)) << "the chain";
    EXPECT_TRUE(GameProgressFlagTest(58));
    EXPECT_TRUE(RunUntil([] { return Traced("SsCommCall"); }, 10)) << "the call after it";
    golden_.Sample();
    Enter(0x316, 0x317, 0, -60000.0f, 60000.0f);
    Enter(0x317, 0x316, 0, -60000.0f, 60000.0f);
    EXPECT_FLOAT_EQ(SetObjGet(42) ? SetObjGet(42)->position.y : -1.0f, 10825.0f) << "the lift stays up";
    const int played = CountPrefix("EvtPlay");
    PlayerTo(0.0f, 20000.0f);
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(CountPrefix("EvtPlay"), played) << "the chain not armed again";
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }
};

TEST_F(R317Game, Room317RunsItsChainAndRidesItsLiftUp) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Run();
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x317"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

class R318Game : public St3iGame {
 protected:
  std::vector<std::string> Run() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x318, 0x31a, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x318));
    EXPECT_TRUE(RunUntil(Unlocked, 900)) << "the lift's arrival";
    PlayerTo(0.0f, 20000.0f);
    EXPECT_TRUE(RunUntil([] { return FlagArrayTest(26) != 0; }, 60)) << "the first beams";
    PlayerTo(-60000.0f, 60000.0f);
    EXPECT_TRUE(RunUntil(Unlocked, 60));
    PlayerTo(-60000.0f, -20000.0f);
    EXPECT_TRUE(RunUntil([] { return FlagArrayTest(21) != 0; }, 400)) << "stage 2 passed";
    PlayerTo(-60000.0f, 60000.0f);
    golden_.Sample();
    Enter(0x31a, 0x318, 0, -60000.0f, 60000.0f);
    Enter(0x318, 0x31a, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(RunUntil(Unlocked, 900));
    PlayerTo(0.0f, 20000.0f);
    EXPECT_TRUE(RunUntil([] { return FlagArrayTest(26) != 0; }, 60));
    FlagArraySet(21);
    PlayerTo(1000.0f, 50000.0f);
    EXPECT_TRUE(RunUntil([] { return g_SystemWork->game.playerHp == 0; }, 300)) << "burnt";
    // The set-object pool keeps ten slots beyond the room's own: the eleventh emitter is refused, once
    // an entry, and nothing else faults.
    EXPECT_EQ(CountPrefix("RoomFault"), 2);
    EXPECT_EQ(CountPrefix("RoomFault emitter 10"), 2);
    golden_.Sample();
    return golden_.Rows();
  }
};

TEST_F(R318Game, Room318PassesStage2AndBurnsThePlayerInStage3) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Run();
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x318: door"), std::string::npos) << "no door fault";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3i_game_test
