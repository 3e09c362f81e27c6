// Room 0x320 in the real game loop, on a room file the suite writes, entered through the real room
// change, run, left and entered again: the opening on area 5 plays both scenes (flag 0, the music
// watch), the slide of set object 54 on area 45 opens lock 110 and saves the restart point; entered
// again no opening runs and the slide stands open at once. The suite leaves only to room 0x325, so that
// no other room's script runs. Each run's rows of (frame, flag, event) match a golden table, twice the
// same, with no fault line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st3/st3n_files.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_rooms_st3j_game_files.h"
#include "room/st3/stage3_rooms_st3n_game_files.h"

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_320::R320GameFile;
using room_test::stage3_31a::R325GameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kScene00[] = "event/evd/r320s00.evd", kScene01[] = "event/evd/r320s01.evd";


class R320Game : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r320", R320GameFile()}, {"st3/r325", R325GameFile()}}, CoreWithProps());
    for (const char* scene : {kScene00, kScene01})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool Locked() { return g_EvtTasks.eventLock != 0; }
};

TEST_F(R320Game, Room320PlaysItsOpeningAndSlideOnceAndRebuildsThemOnReturn) {
  TwoRuns(__FILE__, {"room 0x320"}, [this] {
    Enter(0x320, 0x325, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x320));
    EXPECT_NE(Flags(0x320) & Flag(23), 0u) << "the first-entry music";
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kScene00, 30));
    Away();
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kScene01, 300)) << "the first scene not skipped";
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 600));
    EXPECT_NE(Flags(0x320) & Flag(0), 0u);
    golden_.Sample();
    const float x = SetObjGet(54)->position.x;
    PlayerTo(20000.0f, 20000.0f);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x320) & Flag(22)) != 0; }, 30));
    Away();
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
    EXPECT_TRUE(FlagWordsTest(g_SystemWork->game.doorUnlockFlags, 8, 110));
    EXPECT_TRUE(Traced("GameSnapshotSave"));
    EXPECT_NE(Flags(0x320) & Flag(18), 0u);
    RunUntil([] { return false; }, 300);
    golden_.Sample();
    Enter(0x325, 0x320, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    Enter(0x320, 0x325, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    EXPECT_FALSE(Locked()) << "no opening on return";
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(AreaIsEnabled(44), 0);
    EXPECT_EQ(SetObjGet(54)->position.x, x) << "the slide moves the object's first part, not the object";
    RunUntil([] { return false; }, 270);
  });
}

}  // namespace
