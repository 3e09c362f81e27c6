// Rooms 0x327 and 0x31c in the real game loop, on room files the suite writes, each entered through the
// real room change. r327: 300 frames, then the lock scene at gate A's area, the lock undone by item 116,
// both gates opened after their question, the lift up; left and entered again, the lift stands up at once.
// r31c from its key items to its escape: the three items fitted, the quick-time scene at area 129, the foe
// and its 3:00 countdown; in time the foe falls and the escape area is reached before the countdown ends
// (the player survives), timed out the countdown ends before (the game over). Each case keeps a golden
// table, prints no fault line and gives one table in two runs.
#include <gtest/gtest.h>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/hud/hud.h"
#include "prog/world/objects/model_object.h"
#include "menu/menu_fixtures.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "object/etc/etc_blocks.h"
#include "prog/scenario/area/area_items.h"
#include "room/st3/st3m_files.h"
#include "room/st3/st3mid_files.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_rooms_st3mid_game_files.h"

namespace room_st3_stage3_rooms_st3mid_game_test {

namespace {

using scenario_test::Bytes;
using room_test::stage3_327::AreaAgainAt;
using room_test::stage3_327::R327GameFile;
using room_test::stage3_327::R31cMidGameFile;
using room_test::stage3_327::List7;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

// r31c's flags before its key items: both scenes played, the door passed, the lever scenes and the lift
// called back, the structure raised.
constexpr uint32_t kR31cBeforeItems =
    Flag(0) | Flag(2) | Flag(15) | Flag(16) | Flag(17) | Flag(18) | Flag(19) | Flag(23);

class St3midGame : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r327", R327GameFile()},
                  {"st3/r328", room_test::GameRoomFile({}, {}, {}, 4, {})},
                  {"st3/r31c", R31cMidGameFile()},
                  {"st3/r31d", room_test::GameRoomFile({}, {}, {}, 4, {})}},
                 CoreWithHud());
    tree_->File("etc/embrek07.esl", scenario_test::Text(List7()));
    NullGame::SetUpTestSuite();
  }
  // The core data with the props' model and a small gauges' and countdown's layout (slots 30 and 32), so
  // that the HUD stands loaded and the play lock's release does not build it again (which would clear the
  // running countdown as a first load does).
  static std::vector<Bytes> CoreWithHud() {
    std::vector<Bytes> core = CoreWithProps();
    core.resize(40);
    menutest::Rec r;
    r.flags = 1;
    std::vector<menutest::Rec> records;
    for (uint8_t e : {0, 8, 16}) {
      r.element = e, r.link = static_cast<uint8_t>(e + 1);
      records.push_back(r);
    }
    core[HUD_SLOT_GAUGES] = core[HUD_SLOT_COUNTDOWN] = menutest::LayoutBlock(2, records);
    return core;
  }
  void SetUp() override {
    St3Game::SetUp();
    mode5_ = g_SystemWork->game.normalDifficulty;
    mode_ = g_SystemWork->game.difficultyMode;
  }
  void TearDown() override {
    g_SystemWork->game.normalDifficulty = mode5_;
    g_SystemWork->game.difficultyMode = mode_;
    CountdownStop();
    g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
    St3Game::TearDown();
  }
  uint8_t mode5_ = 0, mode_ = 0;
  static void Run(int n) { RunUntil([] { return false; }, n); }
  static bool Unlocked(int n) { return RunUntil([] { return g_EvtTasks.eventLock == 0; }, n); }
  static float LiftY() { return SetObjGet(82) ? SetObjGet(82)->position.y : -1.0f; }
  // The item used from the item screen, as the screen leaves it for the room.
  static void Use(uint16_t item) { g_ItemInventory.used = static_cast<int16_t>(item); }

  // r31c entered before its key items; the three fitted, then area 129's scene and the countdown running.
  void R31cToTheCountdown() {
    // Difficulty mode 3: no mode5_select, which every room entry takes from the mode (above 3).
    g_SystemWork->game.difficultyMode = 3;
    RoomGetState(0x31c)->flags = kR31cBeforeItems;
    Enter(0x31c, 0x31d, 0, -60000.0f, 60000.0f);
    ASSERT_TRUE(InRoomNumber(0x31c));
    Run(300);
    golden_.Sample();
    for (uint16_t item : {133, 134, 135}) {
      Use(item);
      ASSERT_TRUE(RunUntil([item] { return (Flags(0x31c) & Flag(3 + item - 133)) != 0; }, 30)) << item;
      ASSERT_TRUE(Unlocked(120));
    }
    ASSERT_TRUE(RunUntil([] { return RoomDoorUnlockIs(22); }, 30)) << "the items fitted";
    ASSERT_TRUE(Unlocked(300));
    EXPECT_TRUE(GameProgressFlagTest(83));
    golden_.Sample();
    PlayerTo(0.0f, 20000.0f);
    // The item of area 129 has no model here to be seen and taken: its callback is run as the area's pass
    // runs it when the player takes the item.
    AreaRecord* item = AreaFind(129);
    ASSERT_NE(item, nullptr);
    AreaDispatchRun(item, g_PlayerUnit, AreaDispatchKind(item));
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r31cs01.evd", 300)) << "the quick-time scene";
    ASSERT_TRUE(FramesUntilTraced("QteMark 3", 120));
    PlayerTo(-60000.0f, 60000.0f);
    ASSERT_TRUE(RunUntil([] { return CountdownRunning() != 0; }, 300)) << "the foe's entrance, then the countdown";
    EXPECT_EQ(g_SystemWork->game.qteMark, 3);
    ASSERT_NE(EmFindBySetNo(19), nullptr) << "the foe";
    golden_.Sample();
  }
  // The countdown's end (the headless loop does not count it down: its frames are set out).
  static void TimeOut() {
    CountdownSetFrames(0);
    ASSERT_TRUE(FramesUntilTraced("BgmPlay", 10));
  }
};

TEST_F(St3midGame, Room327LocksItsGatesThenOpensThemAndRaisesItsLift) {
  TwoRuns(__FILE__, {"room 0x327"}, [this] {
    Enter(0x327, 0x326, 0, -60000.0f, 60000.0f);
    ASSERT_TRUE(InRoomNumber(0x327));
    Run(300);
    golden_.Sample();
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x327) & Flag(13)) != 0; }, 30)) << "the lock scene";
    ASSERT_TRUE(Unlocked(300));
    EXPECT_NE(Flags(0x327) & Flag(12), 0u) << "the lock on";
    EXPECT_EQ(Flags(0x327) & Flag(0), 0u) << "no gate yet";
    golden_.Sample();
    Use(116);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x327) & Flag(11)) != 0; }, 30));
    ASSERT_TRUE(RunUntil([] { return (Flags(0x327) & Flag(12)) == 0; }, 300)) << "the valve";
    ASSERT_TRUE(Unlocked(300));
    EXPECT_EQ(Flags(0x327) & Flag(12), 0u) << "the lock undone";
    PlayerTo(-60000.0f, 60000.0f);
    Run(5);
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x327) & Flag(0)) != 0; }, 60)) << "gate A";
    ASSERT_TRUE(Unlocked(120));
    EXPECT_FALSE(RoomDoorUnlockIs(107)) << "one gate";
    PlayerTo(20000.0f, 0.0f);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x327) & Flag(1)) != 0; }, 60)) << "gate B";
    ASSERT_TRUE(RunUntil([] { return RoomDoorUnlockIs(107); }, 400)) << "the lift up";
    EXPECT_FLOAT_EQ(LiftY(), 9400.0f);
    ASSERT_TRUE(Unlocked(60));
    PlayerTo(-60000.0f, 60000.0f);
    Run(30);
    golden_.Sample();
    Enter(0x328, 0x327, 0, -60000.0f, 60000.0f);
    golden_.Sample();
    Enter(0x327, 0x328, 0, -60000.0f, 60000.0f);
    ASSERT_TRUE(InRoomNumber(0x327));
    EXPECT_FLOAT_EQ(LiftY(), 9400.0f) << "up at once";
    Run(300);
    EXPECT_EQ(g_EvtTasks.eventLock, 0);
    golden_.Sample();
  });
}

// In time: the foe's hit points gone, its fall (skipped) arms the escape area; standing in it before the
// countdown ends, the time-out wrecks the gate set but the player survives.
TEST_F(St3midGame, Room31cFromItsItemsToTheEscapeInTime) {
  TwoRuns(__FILE__, {"room 0x31c"}, [this] {
    R31cToTheCountdown();
    if (HasFatalFailure()) return;
    EmFindBySetNo(19)->hp = 0;
    ASSERT_TRUE(FramesUntilTraced("FoeDownStart", 30));
    Run(2);
    EvtSkip();
    ASSERT_TRUE(Unlocked(60));
    EXPECT_TRUE(RoomDoorUnlockIs(123));
    golden_.Sample();
    PlayerTo(20000.0f, 0.0f);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x31c) & Flag(27)) != 0; }, 120)) << "the escape";
    TimeOut();
    ASSERT_TRUE(Unlocked(60));
    Run(30);
    EXPECT_TRUE(GameProgressFlagTest(67));
    EXPECT_FALSE(TracedPrefix("SceGamePortGet().GameOverStart"));
    golden_.Sample();
  });
}

// Timed out: the countdown ends with the foe standing and the escape not reached: the game over.
TEST_F(St3midGame, Room31cFromItsItemsToTheCountdownTimedOut) {
  TwoRuns(__FILE__, {"room 0x31c"}, [this] {
    R31cToTheCountdown();
    if (HasFatalFailure()) return;
    TimeOut();
    ASSERT_TRUE(FramesUntilTraced("SceGamePortGet().GameOverStart", 60));
    EXPECT_TRUE(GameProgressFlagTest(67));
    EXPECT_EQ(Flags(0x31c) & Flag(27), 0u);
    Run(10);
    golden_.Sample();
  });
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3mid_game_test
