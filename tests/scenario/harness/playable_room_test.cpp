// Rooms become playable, end to end: the game boots on the null platform and starts a new game in room
// 0x120, whose file carries a door; a stand-in player standing in it presses Action (the Return key) and
// the game changes to room 0x106, whose item the player takes by its prompt; a room script plays a
// cut-scene that the skip key (Escape, the select button) ends; the taken item stays taken through a
// save and a load of "SaveData.dat" and a re-entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "scenario/harness/room_game.h"
#include "scenario/harness/stand_in_player.h"
#include "scenario/scene_fixture.h"

namespace scenario_harness_playable_room_test {

namespace {

using scenario_test::Block;
using scenario_test::Bytes;
using scene_test::AreaDef;
using scene_test::StandIn;
using scene_test::F32s;
using scene_test::U16;
using scene_test::U8;

constexpr int kItemArea = 128 + 4;
const char kScene[] = "event/evd/r106s00.evd";

Bytes RoomA() {
  AreaDef door;
  door.kind = AREA_KIND_DOOR, door.id = 1, door.trigger = 0, door.radius = 1500.0f;
  door.data = {{0x60, F32s({0.0f, 0.0f, 0.0f})}, {0x70, U8(1)}, {0x71, U8(6)}, {0x78, U8(1)}};
  return scenario_test::TagFile({{"AEV", scene_test::AreaBlock(false, {door})}});
}

Bytes RoomB() {
  AreaDef item;
  item.kind = AREA_KIND_ITEM, item.id = 4, item.trigger = 0;
  item.data = {{AREA_ITEM_ID, U16(20)}, {AREA_ITEM_COUNT, U16(5)}, {AREA_ITEM_DISPLAY, U8(2)},
               {AREA_ITEM_ROOM_BIT, U16(3)}, {AREA_ITEM_STATE, U8(AREA_ITEM_ALWAYS_VISIBLE)}};
  // An embedded two-cut event.
  const Bytes embedded = scene_test::EventFile("event/evd/r106s10.evd", {scene_test::Cut(0, 10), scene_test::Cut(0, 10)},
                                               {{"r106s10_cam", {3, 0}}});
  Bytes evs(16, 0);
  scene_test::PutLE32(evs, 0, 1);
  scene_test::PutLE32(evs, 4, 8);
  scene_test::PutLE32(evs, 8, 16);
  evs.insert(evs.end(), embedded.begin(), embedded.end());
  return scenario_test::TagFile({{"ITA", scene_test::AreaBlock(true, {item})}, {"EVS", evs}});
}

class PlayableRoom : public RoomGame {
 protected:
  static void SetUpTestSuite() {
    BootOn({{"st1/r120.dat", RoomA()},
            {"st1/r106.dat", RoomB()},
            {kScene, scene_test::EventFile(kScene, {scene_test::Cut(0, 200), scene_test::EvtCmd{0, 0, 150}})}});
  }

  static void Script(uint32_t) {
    EvtLoad(kScene, 0, nullptr, nullptr, 0, 0);
    g_played = EvtPlay(kScene, 0, 0);
    EvtTaskEnd();
  }

  static inline bool g_played = false;
};

TEST_F(PlayableRoom, ThroughADoorToAnItemAndASkippedScene) {
  StartNewGame();
  ASSERT_TRUE(InRoom(0x120));
  StandIn();
  // The door offers its prompt; Action takes it.
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(AreaIsTouched(1), 1);
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return InRoom(0x106); }));
  EXPECT_EQ(g_SystemWork->game.previousRoom, 0x120);
  EXPECT_EQ(g_SystemWork->game.roomOption, 1);
  EXPECT_NE(EvtBlockFind("r106s10_cam", nullptr), nullptr);

  StandIn();
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(AreaIsItemTaken(kItemArea), 0);
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return AreaIsItemTaken(kItemArea) == 1; }, 200));
  ASSERT_TRUE(RunUntil([] { return TaskGetState(EVT_LEVEL_FIRST) == TASK_STATE_FREE; }, 200));
  EXPECT_EQ(AreaIsEnabled(kItemArea), 0);

  // A room script plays a cut-scene; the skip key ends it long before its 200 frames.
  g_played = false;
  EvtTaskStart(10, Script, 0, 0, 5, 0);
  ASSERT_TRUE(RunUntil([] { return EvtFindInstance(kScene) != nullptr; }, 50));
  for (int i = 0; i < 10; ++i) Frame();
  Press(kScanEscape);
  ASSERT_TRUE(RunUntil([] { return TaskGetState(10) == TASK_STATE_FREE; }, 60));
  EXPECT_TRUE(g_played);
  EXPECT_EQ(EvtFindInstance(kScene), nullptr);
  ASSERT_TRUE(RunUntil([] { return InRoom(0x106); }, 60));

  // Saved, forgotten, loaded: the room's taken bit comes back with the game.
  ASSERT_TRUE(GameSnapshotSave(g_GameSnapshot, 2));
  TaskCreate(1, CardScreenTask, CARD_MODE_SAVE);
  for (int i = 0; i < 600 && TaskGetState(1) != TASK_STATE_FREE; ++i) {
    host::NullSetKey(kScanReturn, i % 20 == 10);
    Frame();
  }
  host::NullSetKey(kScanReturn, false);
  ASSERT_EQ(TaskGetState(1), TASK_STATE_FREE);
  RoomGetState(0x106)->itemBits[0] = 0;
  GameSnapshotSave(g_GameSnapshot, -1);
  McLoadImage();
  TaskCreate(1, CardScreenTask, CARD_MODE_LOAD);
  for (int i = 0; i < 600 && TaskGetState(1) != TASK_STATE_FREE; ++i) {
    host::NullSetKey(kScanReturn, i % 20 == 10);
    Frame();
  }
  host::NullSetKey(kScanReturn, false);
  ASSERT_NE(g_SystemWork->saveKind & GAME_MODE_LOADED, 0u);
  GameSnapshotLoad(g_GameSnapshot);
  EXPECT_NE(RoomGetState(0x106)->itemBits[0] & (0x80000000u >> 3), 0u);

  // Entering the room again: the item stays taken and offers nothing.
  g_SystemWork->nextRoom = 0x106;
  GameStateSet(GAME_STATE_LEAVE_ROOM);
  ASSERT_TRUE(RunUntil([] { return g_SystemWork->gameState[0] != GAME_STATE_ROOM; }));
  ASSERT_TRUE(RunUntil([] { return InRoom(0x106); }));
  EXPECT_EQ(AreaIsItemTaken(kItemArea), 1);
}

}  // namespace

}  // namespace scenario_harness_playable_room_test
