// Stage 1's closing rooms in the real game loop, on room files and a placement list the suite builds:
// each room entered through the real room change, its set-up run at its load and its scripts in the
// room frames, driven by putting the real player in its areas and by a pad script. Room 0x11c: the
// siege started on area 3, its spawns held under five alive, the devices' frame 3600, the frame limit,
// r11cs10 and chapter end 4; then the lever answered 1 (room flag 1, gate 51 up) and, on the next visit,
// 2 (gate 52 up, gate 51 down). Room 0x11f:
// the scene chain's quick-time prompt answered on the pad and unanswered. Each left and entered again shows its end state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "player/player_blocks.h"
#include "prog/menu/mes/mes.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_files_dials.h"
#include "room/room_game_suite.h"
#include "room/st1/ending_carrier_game_files.h"
#include "room/st1/ending_game_files.h"

namespace room_st1_ending_game_test {

namespace {

using room_test::AreaAt;
using room_test::GameRoomFile;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::R11cGameFile;
using room_test::R11fGameFile;
using room_test::R11eGameFile;
using room_test::EndingSiegeList;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class Stage1Ending : public room_test::RoomGameSuite {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    WriteRooms({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                {"st1/r11a", room_test::R11aGameFile()},
                {"st1/r11c", R11cGameFile()},
                {"st1/r11f", R11fGameFile()},
                {"st1/r11e", R11eGameFile()}});
    WriteCoreFiles();
    tree_->File("etc/embrek00.esl", scenario_test::Text(EndingSiegeList()));
    for (const char* scene : {"event/evd/r11cs00.evd", "event/evd/r11cs10.evd", "event/evd/r11fs01.evd",
                              "event/evd/r11fs02.evd"})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    // The chain's first scene holds its quick-time prompt from its eighteenth cut's frame 20 to its
    // frame 90.
    const char* chain = "event/evd/r11fs00.evd";
    std::vector<scene_test::EvtCmd> cuts;
    for (int16_t k = 0; k < 17; ++k) cuts.push_back(scene_test::Cut(k, 2));
    cuts.push_back(scene_test::Cut(17, 90));
    cuts.push_back(scene_test::Cut(18, 1));  // read at its own cut: the stream lasts through cut 17
    tree_->File(chain, scenario_test::Text(scene_test::EventFile(chain, cuts)));
    WriteCharacterFiles();
    NullGame::SetUpTestSuite();
  }
  static void Enter(uint16_t room, float x, float z) {
    RoomGameSuite::Enter(room, 0x11a, 0, x, z);
    ASSERT_EQ(g_SystemWork->game.currentRoom, room);
  }
  static int LiveCommon() {
    int n = 0;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      const auto* e = static_cast<EnemyBase*>(o);
      n += e->id >= 0x10 && e->id <= 0x20;
    }
    return n;
  }
};

TEST_F(Stage1Ending, Room11cPlaysItsSiegeToTheLimitThenTheLeverRaisesAGate) {
  StartNewGame();
  testing::internal::CaptureStderr();
  for (uint32_t n : {14u, 25u, 46u}) GameProgressFlagClear(n);
  Enter(0x11c, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(52)->position.y, 3600.0f);  // out of the way before the siege
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r11cs00.evd", 30));
  ASSERT_TRUE(FramesUntilTraced("EmSpawnSetEntry 207", 300));
  PlayerTo(40000.0f, 40000.0f);
  EXPECT_NE(GameProgressFlagTest(14), 0);
  EXPECT_LE(LiveCommon(), 5);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 6", 3700));  // frame 3600: the devices
  // The frame limit: 9000 for a new game (difficulty mode 5), else 7200.
  ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r11cs10.evd", 5500));
  EXPECT_TRUE(TracedPrefix("SiegeEnd "));
  ASSERT_TRUE(FramesUntilTraced("SceChapterEnd 4 -1", 300));
  EXPECT_NE(GameProgressFlagTest(25), 0);
  EXPECT_TRUE(RoomDoorUnlockIs(46));

  // Entered again: no siege, the lever armed; answered 2 it raises gate 52.
  room_test::Trace().clear();
  Enter(0x11a, 40000.0f, 40000.0f);
  Enter(0x11c, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r11cs00.evd"));
  EXPECT_EQ(AreaIsEnabled(8), 0);
  // The suite's data has no message bank: the question's window stays shut and answers the cursor's
  // first answer; the second comes after the next entry.
  PlayerTo(0.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("LeverAnswer 1", 300));
  PlayerTo(40000.0f, 40000.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 600));
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(Flags(0x11c) & (Flag(1) | Flag(2)), Flag(1));
  EXPECT_FLOAT_EQ(SetObjGet(51)->position.y, 3600.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(48));
  EXPECT_EQ(g_EvtTasks.eventLock, 0);

  room_test::Trace().clear();
  Enter(0x11a, 40000.0f, 40000.0f);
  Enter(0x11c, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(51)->position.y, 3600.0f);
  EXPECT_FLOAT_EQ(SetObjGet(52)->position.y, 0.0f);
  EXPECT_EQ(AreaIsEnabled(6), 0);
  // Answered 2 (the window shut without a bank, the answer stands in its choice): gate 52 rises and
  // gate 51 comes down.
  g_MesSystem.windows[0].choiceResult = 2;
  PlayerTo(0.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("LeverAnswer 2", 300));
  PlayerTo(40000.0f, 40000.0f);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 2", 600));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(Flags(0x11c) & (Flag(1) | Flag(2)), Flag(1) | Flag(2));
  EXPECT_FLOAT_EQ(SetObjGet(52)->position.y, 3600.0f);
  EXPECT_FLOAT_EQ(SetObjGet(51)->position.y, 0.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(47));
  EXPECT_FALSE(RoomDoorUnlockIs(48));
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
  g_MesSystem.windows[0].choiceResult = 0;
  const std::string err = testing::internal::GetCapturedStderr();
  // The suite's room has no topplers: those are its only fault lines.
  const auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("room 0x11c:"), count("room 0x11c: no toppler")) << err;
  for (uint32_t n : {14u, 25u, 46u}) GameProgressFlagClear(n);
}

// Room 0x11f: unanswered, r11fs01 plays and the room is left finished; answered on the pad (the
// variant's two buttons pressed through the prompt's window), r11fs02 and the fight with entry 248.
TEST_F(Stage1Ending, Room11fPlaysItsChainAnsweredOrNot) {
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    StartNewGame();
    room_test::Trace().clear();
    Enter(0x11f, 40000.0f, 40000.0f);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r11fs00.evd", 30));
    ASSERT_TRUE(RunUntil([] { return TracedPrefix("PromptVariant "); }, 30));
    // Answered on the pad: the variant's two buttons (3 both shoulder buttons, 4 square and cross)
    // pressed together every other frame.
    DwrPadScript pad;
    const uint16_t both = Traced("PromptVariant 3") ? DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1
                                                    : DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CROSS;
    for (int i = 0; i < 60; ++i) pad.Add(1, both), pad.Add(1, 0);
    if (answer) DwrPadScriptInstall(&pad);
    const char* next = answer ? "EvtPlay event/evd/r11fs02.evd" : "EvtPlay event/evd/r11fs01.evd";
    const bool played = FramesUntilTraced(next, 300);
    DwrPadScriptInstall(nullptr);
    ASSERT_TRUE(played);
    EXPECT_EQ(FlagArrayTest(0) != 0, answer);
    EXPECT_TRUE(TracedPrefix("PromptVariant "));
    EXPECT_NE(Flags(0x11f) & Flag(0), 0u);
    room_test::Trace().clear();
    Enter(0x11a, 40000.0f, 40000.0f);
    Enter(0x11f, 40000.0f, 40000.0f);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
    PlayerTo(0.0f, 20000.0f);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
    EXPECT_FALSE(Traced("EvtPlay event/evd/r11fs00.evd"));
    RoomGetState(0x11f)->flags = 0;
  }
}

// Room 0x11e: the arrival on area 2 (entry 241, then 240 rewritten and bound), the walls broken as the
// giant's flags (set here) report them, the second pair taking doors 14 and 15; left and entered
// again, the walls stay gone and nothing replays; no fault line.
TEST_F(Stage1Ending, Room11eBreaksItsWallsOnTheGiantsFlags) {
  StartNewGame();
  testing::internal::CaptureStderr();
  room_test::Trace().clear();
  Enter(0x11e, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EnemySetEntry 240", 30));
  PlayerTo(40000.0f, 40000.0f);
  ASSERT_TRUE(FramesUntilTraced("GameRankFloor", 600));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
  EXPECT_NE(Flags(0x11e) & Flag(6), 0u);
  for (uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    room_test::Trace().clear();
    FlagArraySet(n);  // the giant's report of wall n
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
    EXPECT_NE(Flags(0x11e) & Flag(static_cast<int>(n)), 0u);
    EXPECT_TRUE(Traced(n < 2 ? "EffSpawn 1 5" : "EffSpawn 1 3"));
  }
  for (int n : {4, 7, 14, 16, 17, 19}) EXPECT_EQ(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << n;

  room_test::Trace().clear();
  Enter(0x11a, 40000.0f, 40000.0f);
  Enter(0x11e, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  PlayerTo(0.0f, 20000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("EnemySetEntry 240"));
  EXPECT_FALSE(TracedPrefix("EffSpawn 1 3"));
  EXPECT_FALSE(TracedPrefix("EmDoorBreak"));
  for (int n : {4, 7, 14, 16, 17, 19}) EXPECT_EQ(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << n;
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x11e:"), std::string::npos) << err;
  RoomGetState(0x11e)->flags = 0;
}

// Room 0x11e's traps (debris model 32 from the room's effect block 30): the first trap's prop hit drops that trap alone
// (room flag 4, its carried prop triggered); the other keeps hanging, and stays so on re-entry.
TEST_F(Stage1Ending, Room11eDropsOneTrapAlone) {
  StartNewGame();
  RoomGetState(0x11e)->flags = Flag(6);
  room_test::Trace().clear();
  Enter(0x11e, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  ASSERT_FALSE(Traced("NoTraps"));
  std::vector<EmAnimProp*> hangers;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
    if (EmAnimProp* p = AnimPropOf(static_cast<EnemyBase*>(o))) hangers.push_back(p);
  ASSERT_EQ(hangers.size(), 2u);
  // The pool lists the later one first: the first trap's prop stands where set object 35 does.
  EmAnimProp* first = hangers[0]->position.x == SetObjGet(35)->position.x ? hangers[0] : hangers[1];
  ObjemSetState(first, ANIM_PROP_ENDED);  // the first trap's prop shot, as its first hit leaves it
  ASSERT_TRUE(FramesUntilTraced("TrapFall 0", 5));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("TrapFall 1"));
  EXPECT_EQ(Flags(0x11e) & (Flag(4) | Flag(5)), Flag(4));
  EXPECT_EQ(SetObjGet(35)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_NE(SetObjGet(36)->flags & UNIT_DATA_BOUND, 0u);

  room_test::Trace().clear();
  Enter(0x11a, 40000.0f, 40000.0f);
  Enter(0x11e, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(SetObjGet(35)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_FALSE(TracedPrefix("TrapFall"));
  RoomGetState(0x11e)->flags = 0;
}

}  // namespace

}  // namespace room_st1_ending_game_test
