// Stage 2's first rooms in the real game loop, on room files and placement lists the suite builds: a
// new game's first room hands over to rooms 0x200 to 0x204 through the real room change, each room's
// set-up runs at its load and its scripts in the room frames, driven by the pad script and by putting
// the player in its areas. Room 0x200: its ambush skipped, entry 100 shot dead, the wave after the
// player's turn, the chapter end. Room 0x201: three items used on the item screen, the platform down.
// Room 0x202: the jack pumped to the top, the collapse. Room 0x204, entered from room 0x205 through
// entrance 1: its units placed from list 3, the alarm, the march, the drop scene, and the leave that
// clears flag 8. Each left and entered again shows its end state and plays none of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_packs.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/objects/unit_refs.h"
#include "room/room_fixture.h"
#include "room/room_game_files.h"
#include "room/room_game_suite.h"
#include "room/st2/st2_fixture.h"
#include "room_blocks.h"
#include "scenario/data_packs.h"
#include "scenario/scene_builders.h"
#include "weapon/weapon_fixture.h"
#include "room/st2/stage2_game_files.h"

namespace room_st2_stage2_game_test {

namespace {

using room_test::AreaAt;
using room_test::GameRoomFile;
using room_test::ListRow;
using room_test::PlacementList;
using scenario_test::Bytes;

using room_test::Flag;
using room_test::stage2_200::kSlotEntries;
using room_test::stage2_200::R200GameFile;
using room_test::stage2_200::R204GameFile;
using room_test::stage2_200::R200AmbushList;
using room_test::stage2_200::R201GameFile;
using room_test::stage2_200::R202GameFile;
using room_test::stage2_200::R202YardList;
using room_test::stage2_200::R204SiegeList;
constexpr float kFloor = 0.0f;

constexpr char kScene200[] = "event/evd/r200s00.evd";

class Stage2Rooms : public room_test::RoomGameSuite {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const std::vector<std::pair<std::string, Bytes>> rooms = {
        {"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
        {"st2/r200", R200GameFile()},
        {"st2/r201", R201GameFile()},
        {"st2/r202", R202GameFile()},
        {"st2/r203", room_test::BlocksFile(4, {})},
        {"st2/r204", R204GameFile()},
    };
    WriteRooms(rooms);
    // The sub-screens' common, case and item data (packs of 16 bytes in each slot they read).
    const auto pack = [](uint32_t count, const std::vector<uint32_t>& present) {
      std::vector<Bytes> slots(count);
      for (uint32_t n : present) slots[n] = Bytes(16, static_cast<uint8_t>(n));
      return scenario_test::Text(scenario_test::DataPack(slots));
    };
    tree_->File("SS/eng/ss_cmmn.dat", pack(20, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17}));
    tree_->File("SS/eng/ss_pzzl.dat", pack(411, {403, 404, 405, 409, 410}));
    tree_->File("SS/eng/ss_item.dat", pack(8, {3, 5, 6}));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek01.esl", scenario_test::Text(R200AmbushList()));
    tree_->File("etc/embrek02.esl", scenario_test::Text(R202YardList()));
    tree_->File(kScene200, scenario_test::Text(scene_test::EventFile(kScene200, {scene_test::Cut(0, 20)})));
    tree_->File("etc/embrek03.esl", scenario_test::Text(R204SiegeList()));
    WriteCharacterFiles();
    NullGame::SetUpTestSuite();
  }
};

TEST_F(Stage2Rooms, EachRoomSetsUpAtItsLoadRunsItsScriptsAndLeavesNoTaskBehind) {
  StartNewGame();
  struct Row {
    uint16_t room;
    const char* mark;  // a line only that room's set-up or first frames trace
  };
  const Row rows[] = {
      {0x200, "EffSpawn 1 2"},       // the standing effect
      {0x201, "ReadModuleGet"},      // module 27
      {0x202, "SetObjCreate"},       // the jack
      {0x203, "ScePlayerPortGet().PartnerSpawn"},  // the partner brought in before the scene
      {0x204, "EffSpawn 1 3"},       // the quiet layout
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.room);
    room_test::Trace().clear();
    Enter(r.room, 0, 0, 5000.0f, 5000.0f);
    ASSERT_TRUE(InRoomNumber(r.room));
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);
    EXPECT_TRUE(Traced(r.mark));
    uint32_t size = 0;
    EXPECT_NE(RoomWorkCurrent(&size), nullptr);
    EXPECT_GT(size, 0u);
    EXPECT_FALSE(TracedPrefix("RoomFault no work block"));
  }
  // Room 0x204's quiet layout as its file gives it: set object 57 up, area 15 off.
  ASSERT_NE(SetObjGet(57), nullptr);
  EXPECT_FLOAT_EQ(SetObjGet(57)->position.y, 5300.0f);
  EXPECT_EQ(AreaIsEnabled(15), 0);
  EXPECT_LE(LiveEventTasks(), 3);  // the siege and the leave's few, nothing of the rooms before
}

// Room 0x200 in the loop: the intro, the ambush on area 0 skipped under the pad's skip button (effect
// 32 still put on entry 100), entry 100 shot dead, the wave after the player has faced back for 16
// frames (its seven made from list 1), the chapter-end scene and chapter 5's end; entered again, the
// room shows its end state and plays none of it.
TEST_F(Stage2Rooms, Room200PlaysItsAmbushWaveAndChapterEndThenShowsItsEndStateOnReentry) {
  StartNewGame();
  testing::internal::CaptureStderr();
  constexpr float kAway = -1.0f;  // a yaw outside [0, 3.14]: facing ahead
  Enter(0x200, 0x120, 0, 0.0f, -20000.0f, kAway);
  ASSERT_TRUE(InRoomNumber(0x200));
  EXPECT_EQ(g_SystemWork->game.enemySetList, 1);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 4", 10));
  ASSERT_NE(EmFindBySetNo(100), nullptr);
  ASSERT_NE(EmFindBySetNo(102), nullptr);
  EXPECT_EQ(EmFindBySetNo(106), nullptr);
  EXPECT_EQ(AreaIsEnabled(138), 0);

  // The ambush: its scene skipped on its eighth frame.
  DwrPadScript pad;
  pad.Add(8, 0);
  pad.Add(1, DWR_PAD_BUTTON_SELECT);
  pad.Add(1, 0);
  DwrPadScriptInstall(&pad);
  g_PlayerUnit->position = Vec4{10000.0f, kFloor, 0.0f, 1.0f};
  g_PlayerUnit->rotation.y = kAway;
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 0", 5));
  EXPECT_TRUE(Traced("CamSetById 2"));
  ASSERT_TRUE(RunUntil([] { return g_PlayerUnit->position.x == 10850.0f; }, 30)) << "the skip's end put the player";
  DwrPadScriptInstall(nullptr);
  EXPECT_EQ(CountPrefix("EffSpawn 1 32"), 1);
  EXPECT_FALSE(Traced("EffSpawn 1 34"));
  EXPECT_EQ(AreaIsEnabled(138), 0) << "area 138 waits for entry 100";

  // Entry 100 shot dead: area 138 opens and the walls stand.
  g_PlayerUnit->rotation.y = kAway;
  for (int shot = 0; shot < 5 && EmFindBySetNo(100) && EmFindBySetNo(100)->hp > 0; ++shot) {
    em_room::Shoot(EmFindBySetNo(100));
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  }
  ASSERT_TRUE(RunUntil([] { return AreaIsEnabled(138) != 0; }, 600));
  EXPECT_NE(EmSetIsKilled(100, 1), 0);
  EXPECT_FALSE(TracedPrefix("RoomFault"));

  // Facing ahead the wave waits; facing back 16 frames in a row it comes: seven made from list 1.
  for (int i = 0; i < 30; ++i) {
    g_PlayerUnit->rotation.y = kAway;
    ASSERT_EQ(Frame(), 0);
  }
  EXPECT_FALSE(Traced("SndSeRequest 6 3"));
  int turned = 0;
  for (; turned < 30 && !Traced("SndSeRequest 6 3"); ++turned) {
    g_PlayerUnit->rotation.y = 1.5f;
    ASSERT_EQ(Frame(), 0);
  }
  EXPECT_EQ(turned, 16) << "the 16th frame in a row facing back starts it";
  for (int n = 106; n <= 112; ++n) {
    EXPECT_TRUE(Traced("ActorFindEnemy " + std::to_string(n) + " made")) << n;
    EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  }

  // Area 4: the scene r200s00, the shop's new stock and chapter 5's end through door area 9.
  g_PlayerUnit->position = Vec4{0.0f, kFloor, 20000.0f, 1.0f};
  ASSERT_TRUE(FramesUntilTraced("SceChapterEnd 5 9", 600));
  EXPECT_TRUE(Traced("RoomFlagSet 2"));
  EXPECT_TRUE(Traced(std::string("EvtPlay ") + kScene200));
  EXPECT_TRUE(Traced("ProgressFlagSet 40"));
  EXPECT_EQ(EmFindBySetNo(106), nullptr) << "the scene released the wave";
  for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);

  // Entered again: the leaves open, no intro, no ambush, no chapter end, no flag set.
  Enter(0x201, 0x200, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x200, 0x201, 0, 10000.0f, 0.0f, kAway);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);
  g_PlayerUnit->position = Vec4{0.0f, kFloor, 20000.0f, 1.0f};
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_FALSE(Traced("CamSetById 2"));
  EXPECT_FALSE(Traced("SceChapterEnd 5 9"));
  ASSERT_NE(SetObjGet(8), nullptr);
  EXPECT_NEAR(RoomSetObjPart(8)->rotation.x, -0.8726646f, 1e-5f);
  EXPECT_NEAR(RoomSetObjPart(9)->rotation.x, 0.8726646f, 1e-5f);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x200"), std::string::npos) << "no fault line";
}

// Room 0x202 in the loop: the jack of area 2 pumped by the pad's action button until the lift stands
// at its own height, then area 4's collapse (room flag 1, lock 50, the yard's set objects swapped,
// entry 48 made from list 2); entered again, the lift stands high and nothing plays again.
// Room 0x201 in the loop: area 34 raises the platform; at the slots the action button looks (area 27)
// and opens the item screen, where the first item is used, three times; the three placed, the
// platform goes down 6012 and opens lock 52; entered again, it stays down and nothing plays again.
TEST_F(Stage2Rooms, Room201TakesItsThreeItemsFromTheItemScreenAndLowersThePlatform) {
  StartNewGame();
  ItemInventoryClear();
  for (uint16_t item : {30, 31, 57}) ASSERT_TRUE(ItemAdd(item, 1u)) << item;
  Enter(0x201, 0x200, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x201));
  const auto platformY = [] { return SetObjGet(92) ? SetObjGet(92)->position.y : -1.0f; };
  g_PlayerUnit->position = Vec4{0.0f, kFloor, -20000.0f, 1.0f};
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 9", 5));
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 19", 300)) << "the raise ends";
  const float raised = platformY();

  g_PlayerUnit->position = Vec4{0.0f, kFloor, 20000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return g_SsContext.openDelay <= 0; }, 200));
  DwrPadScript pad;
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 200)) << "the last scene is over";
    pad.Clear();
    pad.Add(1, DWR_PAD_BUTTON_SQUARE);  // look at the slots
    pad.Add(1, 0);
    DwrPadScriptInstall(&pad);
    ASSERT_TRUE(RunUntil([] { return g_SsContext.itemWork != nullptr; }, 200)) << "the item screen opens";
    pad.Clear();
    for (int press = 0; press < 2; ++press) {  // the first item's menu, then its use
      pad.Add(4, 0);
      pad.Add(1, DWR_PAD_BUTTON_SQUARE);
    }
    pad.Add(1, 0);
    DwrPadScriptInstall(&pad);
    ASSERT_TRUE(FramesUntilTraced("RoomFlagSet " + std::to_string(6 + slot), 200)) << "the item placed";
    DwrPadScriptInstall(nullptr);
    ASSERT_TRUE(RunUntil([] { return TaskGetState(SS_VISIT_TASK_LEVEL) == TASK_STATE_FREE; }, 200));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(Frame(), 0);
  }
  for (uint16_t item : {30, 31, 57}) EXPECT_EQ(ItemCount(item), 0) << item;
  ASSERT_TRUE(FramesUntilTraced("DoorUnlockSet 52", 400));
  EXPECT_NEAR(platformY(), raised - 6012.0f, 0.01f);
  EXPECT_TRUE(Traced("ProgressFlagSet 69"));

  Enter(0x200, 0x201, 0, 40000.0f, 40000.0f);
  room_test::Trace().clear();
  Enter(0x201, 0x200, 0, 0.0f, -20000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_NEAR(platformY(), raised - 6012.0f, 0.01f);
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_FALSE(Traced("CamSetById 10"));
}

TEST_F(Stage2Rooms, Room202sJackPumpedToTheTopArmsTheCollapseThatPlacesEntry48) {
  StartNewGame();
  testing::internal::CaptureStderr();
  Enter(0x202, 0x201, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x202));
  EXPECT_EQ(g_SystemWork->game.enemySetList, 2);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  ASSERT_NE(SetObjGet(52), nullptr);
  EXPECT_FLOAT_EQ(SetObjGet(52)->position.y, -7539.0f);

  g_PlayerUnit->position = Vec4{0.0f, kFloor, 20000.0f, 1.0f};
  ASSERT_TRUE(FramesUntilTraced("CamSetById 3", 5));
  DwrPadScript pad;
  for (int i = 0; i < 1500; ++i) {
    pad.Add(1, DWR_PAD_BUTTON_SQUARE);
    pad.Add(1, 0);
  }
  DwrPadScriptInstall(&pad);
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 0", 3000));
  DwrPadScriptInstall(nullptr);
  EXPECT_TRUE(TracedPrefix("JackSpeed 7"));
  EXPECT_FLOAT_EQ(SetObjGet(52)->position.y, 0.0f);
  EXPECT_FLOAT_EQ(SetObjGet(51)->position.y, 0.0f);
  EXPECT_FLOAT_EQ(SetObjGet(104)->position.y, 0.0f);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(Frame(), 0);

  g_PlayerUnit->position = Vec4{-30000.0f, kFloor, 0.0f, 1.0f};
  ASSERT_TRUE(FramesUntilTraced("ActorFindEnemy 48 made", 400));
  EXPECT_TRUE(Traced("RoomFlagSet 1"));
  EXPECT_TRUE(Traced("DoorUnlockSet 50"));
  ASSERT_NE(EmFindBySetNo(48), nullptr);
  EXPECT_EQ(SetObjGet(37)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_NE(SetObjGet(106)->flags & UNIT_DATA_BOUND, 0u);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(Frame(), 0);

  Enter(0x201, 0x202, 0, 5000.0f, 5000.0f);
  room_test::Trace().clear();
  Enter(0x202, 0x201, 0, 0.0f, 20000.0f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  g_PlayerUnit->position = Vec4{-30000.0f, kFloor, 0.0f, 1.0f};
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(52)->position.y, 0.0f);
  EXPECT_EQ(SetObjGet(37)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_NE(SetObjGet(106)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_FALSE(Traced("CamSetById 3"));
  EXPECT_FALSE(TracedPrefix("RoomFlagSet"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x202"), std::string::npos) << "no fault line";
}

TEST_F(Stage2Rooms, Room204sSiegeMarchesItsUnitsAndTheDropSceneLowersSetObject57UntilTheLeave) {
  StartNewGame();
  Enter(0x204, 0x205, 1, 0.0f, 10000.0f);
  ASSERT_TRUE(InRoomNumber(0x204));
  EXPECT_TRUE(Traced("ProgressFlagSet 45"));
  EXPECT_EQ(g_SystemWork->game.enemySetList, 3);
  EXPECT_TRUE(Traced("CamSetById 2"));
  RoomState* state = RoomGetState(0x204);
  ASSERT_NE(state, nullptr);
  EXPECT_NE(state->flags & Flag(1), 0u);
  // The nine units of list 3, the family's, each marked; entry 81 carries its model with its effect.
  for (int n : kSlotEntries) {
    const EnemyBase* u = EmFindBySetNo(n);
    ASSERT_NE(u, nullptr) << n;
    EXPECT_EQ(u->id, 0x10) << n;
  }
  EXPECT_EQ(EmFindBySetNo(79), nullptr);
  EXPECT_TRUE(Traced("EffSpawn 0 45"));
  ASSERT_TRUE(RunUntil([] { return g_SystemWork->room.gameFlags == 0 || !(g_SystemWork->room.gameFlags & GAME_FLAG_FREEZE_PLAYER); }, 120));

  // 270 frames in the alarm zone raise the alarm (unless an enemy saw him first); the count runs.
  ASSERT_TRUE(RunUntil([] { return Traced("RoomFlagSet 2"); }, 400));
  // Count 38: slot 0 (entry 74) walks toward point A.
  ASSERT_TRUE(RunUntil([] { return Traced("Send 0 to 0 0 -58919 value 1"); }, 60));
  EnemyBase* u74 = EmFindBySetNo(74);
  ASSERT_NE(u74, nullptr);
  EXPECT_EQ(u74->ScriptCommandGet(), 1u) << "the family took the order";
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);

  // The player low and beyond z -25000: the drop scene lowers set object 57 to the ground.
  g_PlayerUnit->position = Vec4{0.0f, kFloor, -30000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return Traced("SndSeRequest 6 78"); }, 200));
  EXPECT_FLOAT_EQ(SetObjGet(57)->position.y, 0.0f);
  ASSERT_TRUE(RunUntil([] { return Traced("RoomFlagSet 8"); }, 60));
  EXPECT_NE(AreaIsEnabled(15), 0);

  // The leave clears flag 8: at the next entry set object 57 is up again.
  Enter(0x203, 0x204, 0, 5000.0f, 5000.0f);
  EXPECT_EQ(state->flags & Flag(8), 0u);
  Enter(0x204, 0x203, 0, 5000.0f, 5000.0f);
  ASSERT_NE(SetObjGet(57), nullptr);
  EXPECT_FLOAT_EQ(SetObjGet(57)->position.y, 5300.0f);
  EXPECT_NE(state->flags & Flag(2), 0u);  // the siege is over: nobody is placed again
}

}  // namespace

}  // namespace room_st2_stage2_game_test
