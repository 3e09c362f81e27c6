// Stage 1's dial room and its neighbours in the real game loop, on room files, a placement list and
// event files the suite writes: each room entered through the real room change with the real services.
// Room 0x117 (its entry scene played on an earlier visit): the puzzle used in area 8, the three dials
// turned to 0 by the menu's answers, the check, the way open (room flag 1). Room 0x119: the barriers cracked and broken by the giant's flags (set by
// the test), the fight on area 2 to the boss's end. Room 0x118: the ambience by the room before. Room
// 0x11b: its entry (without the scene) and the ambush on area 3. Each left and entered again shows its end state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/mes/mes.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_files_dials.h"
#include "room/room_game_suite.h"
#include "room/st1/ending_dials_game_files.h"

namespace room_st1_ending_dials_game_test {

namespace {

using room_test::AreaAt;
using room_test::GameRoomFile;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::R117GameFile;
using room_test::R118GameFile;
using room_test::R119GameFile;
using room_test::R11bGameFile;
using room_test::DialsList;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class Stage1Dials : public room_test::RoomGameSuite {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    WriteRooms({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                {"st1/r117", R117GameFile()},
                {"st1/r118", R118GameFile()},
                {"st1/r119", R119GameFile()},
                {"st1/r11b", R11bGameFile()}});
    std::vector<Bytes> core(12);
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(core)));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek01.esl", scenario_test::Text(DialsList()));
    for (const char* scene : {"event/evd/r117s00.evd", "event/evd/r117s10.evd", "event/evd/r119s00.evd",
                              "event/evd/r119s20.evd", "event/evd/r11bs00.evd"})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    WriteCharacterFiles();
    NullGame::SetUpTestSuite();
  }
  static void Enter(uint16_t room, uint16_t from, float x, float z) {
    RoomGameSuite::Enter(room, from, 0, x, z);
    ASSERT_EQ(g_SystemWork->game.currentRoom, room);
  }
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND); }
  // The menu's questions answered in turn: the room's message windows stay shut (no bank), so the
  // answer stands in the window's choice until the next one is put there after each question.
  static bool Answer(const std::vector<uint8_t>& answers, int limit = 3000) {
    MesWindow& w = g_MesSystem.windows[0];
    const int before = CountPrefix("MesOpen");
    w.choiceResult = answers.front();
    for (int i = 0; i < limit; ++i) {
      if (Frame() != 0) return false;
      const size_t asked = static_cast<size_t>(CountPrefix("MesOpen") - before);
      if (asked >= answers.size()) return true;
      w.choiceResult = answers[asked];
    }
    return false;
  }
};

TEST_F(Stage1Dials, Room117TurnsItsDialsToZeroAndOpensTheWay) {
  StartNewGame();
  GameProgressFlagSet(11);  // the entry scene played on an earlier visit
  testing::internal::CaptureStderr();
  Enter(0x117, 0x118, 40000.0f, 40000.0f);
  EXPECT_EQ(Flags(0x117) & 0x1FFFFFE0u, Flag(5) | Flag(10) | Flag(12) | Flag(15) | Flag(19) | Flag(23));
  EXPECT_TRUE(Traced("ActorFindEnemy 80"));
  // The puzzle's area used (its prompt accepted: the area's own handler run).
  PlayerTo(0.0f, -20000.0f);
  ASSERT_EQ(AreaTrigger(8), 1);
  ASSERT_TRUE(FramesUntilTraced("CamSetById 2", 300)) << "the puzzle's intro";
  EXPECT_NE(Flags(0x117) & Flag(2), 0u);
  // Dial 0 twice, dial 1 three times, dial 2 once (each turn question left with answer 2), the check.
  ASSERT_TRUE(Answer({1, 1, 1, 2, 2, 1, 1, 1, 2, 3, 1, 2, 4}));
  ASSERT_TRUE(FramesUntilTraced("PuzzleEnd 1", 600));
  for (const char* line : {"Dial 0 value 0", "Dial 1 value 0", "Dial 2 value 0", "Check element 23"})
    EXPECT_TRUE(Traced(line)) << line;
  EXPECT_EQ(Flags(0x117) & (Flag(1) | Flag(2)), Flag(1));
  EXPECT_FALSE(Shown(1));
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);

  // Entered again: the way stands open and the puzzle asks nothing.
  room_test::Trace().clear();
  Enter(0x118, 0x117, 40000.0f, 40000.0f);
  Enter(0x117, 0x118, 40000.0f, 40000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Shown(1));
  EXPECT_FALSE(Shown(2));
  EXPECT_TRUE(AreaIsEnabled(5));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r117s00.evd"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x117:"), std::string::npos) << err;
  GameProgressFlagClear(11);
}

// Room 0x117 on its first visit: the entry scene on area 7, then communicator call 10, which the skip
// button ends before the device comes up; the leaving scene on area 6 ends chapter 3 (the next room
// entered by its left entrance).
TEST_F(Stage1Dials, Room117PlaysItsEntryCallAndLeavingScene) {
  StartNewGame();
  GameProgressFlagClear(11);
  testing::internal::CaptureStderr();
  Enter(0x117, 0x118, 40000.0f, 40000.0f);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r117s00.evd", 30));
  ASSERT_TRUE(FramesUntilTraced("SsCommCall", 300));
  EXPECT_NE(GameProgressFlagTest(11), 0u);
  DwrPadScript pad;
  for (int i = 0; i < 20; ++i) pad.Add(1, DWR_PAD_BUTTON_SELECT), pad.Add(1, 0);
  DwrPadScriptInstall(&pad);
  const bool ended = RunUntil([] { return g_EvtTasks.eventLock == 0 && AreaIsEnabled(6); }, 300);
  DwrPadScriptInstall(nullptr);
  ASSERT_TRUE(ended) << "the call ends and the leaving area is armed";
  PlayerTo(20000.0f, 0.0f);
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r117s10.evd", 30));
  ASSERT_TRUE(FramesUntilTraced("SceChapterEnd", 300));
  EXPECT_EQ(g_SystemWork->game.roomOption, 1) << "the left entrance of the next room";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x117:"), std::string::npos) << err;
}

TEST_F(Stage1Dials, Room119BreaksItsBarriersOnTheGiantsFlagsAndEndsTheFight) {
  StartNewGame();
  testing::internal::CaptureStderr();
  Enter(0x119, 0x118, 40000.0f, 40000.0f);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  FlagArraySet(3);  // barrier 0 cracked
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 4", 5));
  FlagArraySet(0);  // then broken
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 5));
  EXPECT_TRUE(Traced("EffSpawn 1 5"));
  EXPECT_FALSE(Shown(1));

  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EmSpawnSetEntry 40", 60));
  EnemyBase* boss = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (static_cast<EnemyBase*>(o)->setNumber == 40) boss = static_cast<EnemyBase*>(o);
    return boss != nullptr;
  }, 10));
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("RoomFlagSet 7")) << "the boss still stands";
  g_EnemyPool.Release(boss);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 7", 60));
  ASSERT_TRUE(FramesUntilTraced("DoorUnlockSet 45", 300));

  room_test::Trace().clear();
  Enter(0x118, 0x119, 40000.0f, 40000.0f);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(Traced("Ambience 0")) << "from the arena, the ambience at its base";
  room_test::Trace().clear();
  Enter(0x119, 0x118, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(AreaIsEnabled(3));
  EXPECT_TRUE(AreaIsEnabled(5));
  EXPECT_FALSE(Shown(36));
  EXPECT_FALSE(Shown(1));
  EXPECT_FALSE(Traced("EffSpawn 1 5"));
  for (uint32_t n = 0; n < 8; ++n) FlagArrayClear(n);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x119:"), std::string::npos) << err;
}

TEST_F(Stage1Dials, Room11bPlaysItsEntryAndAmbushOnce) {
  StartNewGame();
  SysFlagSet(25);  // the entry without its scene and call: the ambience instead
  testing::internal::CaptureStderr();
  Enter(0x11b, 0x10c, 40000.0f, 40000.0f);
  ASSERT_TRUE(FramesUntilTraced("SndAmbienceStart", 30));
  EXPECT_EQ(CountPrefix("ObjCreateRoamer"), 4);
  PlayerTo(0.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 300));
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 6", 600));
  EXPECT_TRUE(Traced("EmSpawnSetEntry 70"));
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);

  room_test::Trace().clear();
  Enter(0x118, 0x11b, 40000.0f, 40000.0f);
  Enter(0x11b, 0x118, 40000.0f, 40000.0f);
  PlayerTo(0.0f, -20000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("SndAmbienceStart"));
  EXPECT_FALSE(Traced("EmSpawnSetEntry 70"));
  SysFlagClear(25);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x11b:"), std::string::npos) << err;
}

}  // namespace

}  // namespace room_st1_ending_dials_game_test
