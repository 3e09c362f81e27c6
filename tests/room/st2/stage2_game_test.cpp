// Stage 2's first rooms in the real game loop, on room files the suite builds: a new game's first room
// hands over to rooms 0x200 to 0x204 through the real room change, each room's set-up runs at its load
// and its scripts in the room frames, and the left room's tasks are gone at the next load. Room 0x204
// is entered from room 0x205 through entrance 1: its intro, its units (the common family's, placed
// from list 3 once the arrival has reloaded the list), the alarm after 270 frames in the alarm zone,
// the march orders the units take, the drop scene that lowers set object 57, and the leave that clears
// flag 8, so that set object 57 is up again at the next entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enemy/enemy_packs.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/objects/unit_refs.h"
#include "room/room_fixture.h"
#include "room/st2/st2_fixture.h"
#include "room_blocks.h"
#include "scenario/scene_builders.h"
#include "weapon/weapon_fixture.h"

namespace {

using scenario_test::Bytes;

using room_test::Flag;
constexpr int kSlotEntries[] = {74, 75, 76, 77, 78, 80, 81, 82, 84};
constexpr float kFloor = 0.0f;

// Room 0x204's file for the loop: limits, a floor under the yard, its areas (the chapter end far off,
// the low zone 15, the drop zone 25 round (0, -40000)), its scenery and its own blocks.
Bytes R204GameFile() {
  std::vector<scene_test::AreaDef> areas;
  for (uint8_t id : {2, 5, 6}) {
    scene_test::AreaDef a;
    a.kind = AREA_KIND_SCRIPT, a.id = id, a.x = 60000.0f + 5000.0f * id, a.z = 60000.0f, a.height = 4000.0f;
    a.trigger = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
    areas.push_back(a);
  }
  for (uint8_t id : {7, 9, 10, 11, 13, 15, 16, 17, 18, 19, 26}) {
    scene_test::AreaDef a;
    a.id = id, a.x = -60000.0f, a.z = 5000.0f * id;
    areas.push_back(a);
  }
  // The alarm zone: flag 65 of the frame flags while the player stands round his entry point.
  scene_test::AreaDef zone;
  zone.kind = AREA_KIND_FLAG, zone.id = 30, zone.z = 10000.0f, zone.radius = 3000.0f, zone.height = 4000.0f;
  zone.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
               {AREA_FLAG_NUMBER, scene_test::U16(65)}};
  areas.push_back(zone);
  scene_test::AreaDef drop;
  drop.id = 25, drop.shape = AREA_SHAPE_QUAD, drop.z = -40000.0f, drop.radius = 6000.0f, drop.height = 8000.0f;
  areas.push_back(drop);
  std::vector<scene_test::SetRecord> scenery;
  for (uint8_t n : {12, 20, 23, 24, 28, 52, 53, 54, 55, 57, 58, 59, 60, 61}) {
    scene_test::SetRecord r;
    r.index = n, r.x = 1000.0f * n, r.z = 30000.0f;
    scenery.push_back(r);
  }
  const Bytes hall = demo::Hall(-70000.0f, -70000.0f, 70000.0f, 70000.0f, kFloor, 3000.0f);
  return room_test::TaggedBlocksFile(
      {{"CNS", demo::Limits({{ROOM_LIMIT_CHARACTERS, 48}, {ROOM_LIMIT_ROOM_OBJECTS, 32}, {ROOM_LIMIT_LIGHTS, 16},
                             {ROOM_LIMIT_WORK_SIZE, 0x1000}, {ROOM_LIMIT_MODEL_NODES1, 2000},
                             {ROOM_LIMIT_MODEL_NODES2, 2000}})},
       {"SAT", hall},
       {"EAT", hall},
       {"AEV", scene_test::AreaBlock(false, areas)},
       {"SMD", scene_test::SmdBlock(scenery, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()})}},
      43, room_test::R204Blocks());
}

// List 3: entries 74 to 84 but 79 and 83, the common family's, in a row across the yard south of the
// player's place.
Bytes SiegeList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  for (int k = 0; k < 9; ++k) {
    uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * kSlotEntries[k];
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = 0x10;
    e[EM_SET_ENTRY_HP] = 100;
    const int16_t x = static_cast<int16_t>(-2000 + 500 * k), z = -1500;  // in tens
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION, static_cast<uint16_t>(x));
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 4, static_cast<uint16_t>(z));
    DwrStoreLE16(e + EM_SET_ENTRY_ROOM, 0x204);
    DwrStoreLE16(e + EM_SET_ENTRY_TERRITORY, 1);
  }
  return list;
}

class Stage2Rooms : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
    const std::vector<std::pair<std::string, Bytes>> rooms = {
        {"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
        {"st2/r200", room_test::R200File()},
        {"st2/r201", room_test::R201File()},
        {"st2/r202", room_test::R202File()},
        {"st2/r203", room_test::BlocksFile(4, {})},
        {"st2/r204", R204GameFile()},
    };
    for (const auto& [name, bytes] : rooms) {
      tree_->File(name + ".dat", scenario_test::Text(bytes));
      tree_->File(name + ".snd", link);
    }
    for (const char* companion : {"etc/core.snd", "em/pl00.snd", "em/wep01.snd", "em/em10.snd"}) tree_->File(companion, link);
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    for (const char* list : {"etc/embrek01.esl", "etc/embrek02.esl"})
      tree_->File(list, scenario_test::Text(Bytes(ENEMY_SET_LIST_SIZE, 0)));
    tree_->File("etc/embrek03.esl", scenario_test::Text(SiegeList()));
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/wep01.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
    tree_->File("em/em10.dat", scenario_test::Text(enemy_test::CommonPack().Build()));
    NullGame::SetUpTestSuite();
  }
  void SetUp() override {
    room_test::Trace().clear();
    RoomTraceSet([](const char* line) { room_test::Trace().push_back(line); });
  }
  void TearDown() override {
    RoomTraceSet(nullptr);
    NullGame::TearDown();
  }
  static bool Traced(const std::string& line) {
    const auto& t = room_test::Trace();
    return std::find(t.begin(), t.end(), line) != t.end();
  }
  static bool TracedPrefix(const std::string& prefix) {
    for (const std::string& s : room_test::Trace())
      if (s.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // The room entered from `from` through entrance `entrance`, the player put at (x, z).
  static void Enter(uint16_t room, uint16_t from, uint8_t entrance, float x, float z) {
    SystemWork& sw = *g_SystemWork;
    sw.game.previousRoom = from;
    sw.nextRoom = room;
    sw.nextRoomOption = entrance;
    sw.nextPos[0] = x, sw.nextPos[1] = kFloor, sw.nextPos[2] = z, sw.nextPos[3] = 1.0f;
    sw.nextAngle = 0.0f;
    GameStateSet(GAME_STATE_LEAVE_ROOM);
    ASSERT_TRUE(RunUntil([] { return g_SystemWork->gameState[0] != GAME_STATE_ROOM; }));
    ASSERT_TRUE(RunUntil([] { return NullGame::InRoom(); }));
  }
  static int LiveEventTasks() {
    int n = 0;
    for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level) n += TaskGetState(level) != TASK_STATE_FREE;
    return n;
  }
  static bool InRoomNumber(uint16_t room) { return NullGame::InRoom() && g_SystemWork->game.currentRoom == room; }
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
