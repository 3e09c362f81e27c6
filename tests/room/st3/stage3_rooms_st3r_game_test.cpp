// Room 0x331 in the real game loop, on a room file the suite writes, entered through the real room
// change: the first visit's scene on area 3 and the jump on to room 0x332; entered again after progress
// flag 54 under the countdown, the second scene at once, the countdown restarted at its time at the
// scene's start less the scene's length, and the jump on to room 0x333. Each run's rows of (frame, flag,
// event) match a golden table, twice the same, with no fault line.
#include <gtest/gtest.h>

#include <string>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st3/r332_files.h"
#include "room/st3/st3k_files.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_rooms_st3r_game_files.h"

namespace room_st3_stage3_rooms_st3r_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_331::R331GameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kSceneA[] = "event/evd/r331s00.evd", kSceneB[] = "event/evd/r331s10.evd";
constexpr int kSceneFrames = 20, kCountdown = 3000;

class R331Game : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r331", R331GameFile()},
                  {"st3/r332", room_test::GameRoomFile({}, {}, {SET_OBJ_NOT_CREATED, SET_OBJ_NOT_CREATED}, 60,
                                                       room_test::R332Blocks())},
                  {"st3/r333", room_test::St3kFile()}},
                 CoreWithProps());
    for (const char* scene : {kSceneA, kSceneB})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, kSceneFrames)})));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
};

TEST_F(R331Game, Room331SendsThePlayerOnTo332ThenAfterFlag54To333UnderTheCountdown) {
  TwoRuns(__FILE__, {"room 0x331"}, [this] {
    Enter(0x331, 0x330, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x331));
    golden_.Sample();
    RunUntil([] { return false; }, 30);
    EXPECT_FALSE(TracedPrefix("EvtPlay"));
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kSceneA, 30));
    Away();
    ASSERT_TRUE(RunUntil([] { return InRoomNumber(0x332); }, 600)) << "the jump on to 0x332";
    EXPECT_NE(Flags(0x331) & Flag(0), 0u);
    EXPECT_TRUE(StatFlagTest(96));
    golden_.Sample();
    RunUntil([] { return false; }, 60);
    GameProgressFlagSet(54);
    St3CountdownStart(kCountdown);
    St3CountdownResume();
    Enter(0x331, 0x332, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kSceneB, 30));
    ASSERT_TRUE(RunUntil([] { return InRoomNumber(0x333); }, 600)) << "the jump on to 0x333";
    EXPECT_NE(Flags(0x331) & Flag(1), 0u);
    EXPECT_TRUE(TracedPrefix("St3CountdownStart"));
    // The stage keeps the restarted time for the next room's resume.
    const int kept = g_SystemWork->game.scenarioWords[2];
    EXPECT_LE(kept, kCountdown - kSceneFrames) << "the scene's length taken off";
    EXPECT_GT(kept, kCountdown - kSceneFrames - 120);
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    GameProgressFlagClear(54);
    St3CountdownStop();
  });
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3r_game_test
