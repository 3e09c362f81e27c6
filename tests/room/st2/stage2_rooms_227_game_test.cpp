// Stage 2's rooms 0x227 and 0x228 in the real game loop, on room files and a placement list the suite
// writes, each entered through the real room change: r227's introduction with the quick-time prompt
// taken (by the scripted stand-in for its press) and, its statues fallen on an earlier visit, the climb
// by the question's first answer; r228's introduction skipped in its first scene (the stand-in for the
// skip button) and its fight to the boss's end. Each case keeps a golden table, prints no fault line
// and gives one table in two runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/r22x_p_files.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_227_game_files.h"

namespace room_st2_stage2_rooms_227_game_test {

namespace {

using room_test::AreaAt;
using room_test::kFloor;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage2_227::kEtcToppler;
using room_test::stage2_227::R227GameFile;
using room_test::stage2_227::R228GameFile;
using room_test::stage2_227::R227List5;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

// An event file of cuts 0 to `last`, each `frames` long.
std::string Cuts(const std::string& name, int last, uint32_t frames) {
  std::vector<scene_test::EvtCmd> cuts;
  for (int c = 0; c <= last; ++c) cuts.push_back(scene_test::Cut(static_cast<int16_t>(c), frames));
  return scenario_test::Text(scene_test::EventFile(name, cuts));
}

class Stage2Rooms227 : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st2/r226", room_test::BlocksFile(4, {})}, {"st2/r227", R227GameFile()}, {"st2/r228", R228GameFile()}});
    tree_->File("etc/embrek05.esl", scenario_test::Text(R227List5()));
    tree_->File("event/evd/r227s00.evd", Cuts("event/evd/r227s00.evd", 11, 30));
    for (const char* s : {"event/evd/r227s00c.evd", "event/evd/r227s01.evd", "event/evd/r227s02.evd",
                          "event/evd/r228s01.evd", "event/evd/r228s02.evd"})
      tree_->File(s, Cuts(s, 0, 20));
    tree_->File("event/evd/r228s00.evd", Cuts("event/evd/r228s00.evd", 3, 40));
    NullGame::SetUpTestSuite();
  }
  static void PlayerAt(float x, float z) { g_PlayerUnit->position = Vec4{x, kFloor, z, 1.0f}; }
  static bool Unlocked() { return g_EvtTasks.eventLock == 0; }
  // The first answer of a question taken by the cross button.
  static void Answer(DwrPadScript* pad) {
    pad->Clear();
    for (int k = 0; k < 8; ++k) pad->Add(10, 0), pad->Add(1, DWR_PAD_BUTTON_CROSS);
    pad->Add(1, 0);
    DwrPadScriptInstall(pad);
  }
  static void Fresh(uint16_t room) {
    RoomGetState(room)->flags = 0;
    for (uint32_t n = 0; n < 64; ++n) FlagArrayClear(n);
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
  }

  // r227's introduction (the statues already down): the prompt taken, then the climb to the top.
  std::vector<std::string> Room227Run(DwrPadScript* pad) {
    StartNewGame();
    Fresh(0x227);
    RoomGetState(0x227)->flags = Flag(1) | Flag(2);  // the statues fell on an earlier visit
    MathRandSeed(227);  // the prompt's layout draws the same bit in both runs
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x227, 0x226, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x227));
    EXPECT_TRUE(FramesUntilTraced("PromptCut 1", 600));
    FlagArraySet(0);  // the stand-in for the press: what the prompt's callback does (the unit file pins it)
    EXPECT_TRUE(FramesUntilTraced("EvtPlay event/evd/r227s01.evd", 200));
    EXPECT_TRUE(RunUntil(Unlocked, 300));
    EXPECT_TRUE(FramesUntilTraced("GameSnapshotSave", 60));
    PlayerAt(0.0f, 20000.0f);
    Answer(pad);
    EXPECT_TRUE(FramesUntilTraced("Answer 1", 300));
    DwrPadScriptInstall(nullptr);
    PlayerAt(-60000.0f, 60000.0f);
    EXPECT_TRUE(FramesUntilTraced("RoomFlagSet 3", 1700));
    EXPECT_FLOAT_EQ(SetObjGet(227)->position.y - 0.0f, 15015.0f);
    EXPECT_FALSE(TracedPrefix("EvtPlay event/evd/r227s02.evd"));
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }

  // r228 on its first visit: s00 skipped (the rest not played), the fight, the boss gone.
  std::vector<std::string> Room228Run() {
    StartNewGame();
    Fresh(0x228);
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x228, 0x227, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x228));
    PlayerAt(0.0f, 20000.0f);
    EXPECT_TRUE(FramesUntilTraced("RoomFlagSet 0", 60));
    // The stand-in for the skip button in the scene's cut 1: what its press does to the playing scene.
    EXPECT_TRUE(RunUntil([] {
      const EventInstance* e = EvtFindInstance("event/evd/r228s00.evd");
      return e && e->cut >= 1;
    }, 200));
    EventInstance* scene = EvtFindInstance("event/evd/r228s00.evd");
    EXPECT_NE(scene, nullptr);
    if (scene) scene->eventFlags |= EVT_FLAG_SKIP_NOW;
    EXPECT_TRUE(FramesUntilTraced("RoomTaskStart", 200));
    EXPECT_TRUE(RunUntil(Unlocked, 200));
    EXPECT_TRUE(RunUntil([] { return EmFindBySetNo(44) != nullptr; }, 30)) << "the boss bound";
    EXPECT_FALSE(Traced("EvtPlay event/evd/r228s01.evd"));
    PlayerAt(-60000.0f, 60000.0f);
    for (int i = 0; i < 30; ++i) NullGame::Frame();
    if (EnemyBase* boss = EmFindBySetNo(44)) g_EnemyPool.ReleaseNow(boss);
    EXPECT_TRUE(FramesUntilTraced("MovieStart", 30));
    EXPECT_TRUE(RunUntil([] { return (Flags(0x228) & Flag(1)) != 0; }, 300));
    EXPECT_TRUE(RunUntil(Unlocked, 300));
    EXPECT_NE(FlagWordsTest(g_SystemWork->game.doorUnlockFlags, 8, 69), 0);
    EXPECT_FALSE(SetObjGet(50)->flags & UNIT_DATA_BOUND);
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }

  room_test::GoldenTrace golden_;
};

TEST_F(Stage2Rooms227, Room227TakesItsPromptDropsItsStatuesAndClimbs) {
  testing::internal::CaptureStderr();
  DwrPadScript pad;
  const std::vector<std::string> first = Room227Run(&pad);
  Enter(0x226, 0x227, 0, -60000.0f, 60000.0f);
  const std::vector<std::string> second = Room227Run(&pad);
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x227"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

TEST_F(Stage2Rooms227, Room228SkipsItsIntroductionAndEndsItsFight) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Room228Run();
  Enter(0x227, 0x228, 0, -60000.0f, 60000.0f);
  const std::vector<std::string> second = Room228Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x228"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_227_game_test
