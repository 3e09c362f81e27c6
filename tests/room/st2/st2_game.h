// The stage-2 rooms in the real game loop: the room files the suites write (limits, a floor under the
// whole yard, areas, set objects and the room's own blocks), their placement lists, the files every
// run needs beside them, and a fixture that enters a room through the real room change.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "null_game.h"
#include "object/etc/etc_blocks.h"
#include "player/player_blocks.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/room/frame/room_script.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/stage/stage.h"
#include "room/room_fixture.h"
#include "room_blocks.h"
#include "scenario/data_packs.h"
#include "scenario/scene_builders.h"

namespace st2_game {

using scenario_test::Bytes;

constexpr float kFloor = 0.0f;

// A room file for the loop: limits, a floor under the whole yard, its areas (item areas apart), its
// set objects (one-joint models at x = 1000 n, z = 30000) and its own blocks at their indices.
// Scenery placements ride along as the "ETM" package of their types and the "ETS" records.
inline Bytes GameRoomFile(const std::vector<scene_test::AreaDef>& areas, const std::vector<scene_test::AreaDef>& items,
                          const std::vector<uint8_t>& setObjects, uint32_t count, const std::map<int, Bytes>& blocks,
                          const std::vector<etctest::Placement>& placements = {}) {
  std::vector<scene_test::SetRecord> scenery;
  for (uint8_t n : setObjects) {
    scene_test::SetRecord r;
    r.index = n, r.x = 1000.0f * n, r.z = 30000.0f;
    scenery.push_back(r);
  }
  const Bytes hall = demo::Hall(-70000.0f, -70000.0f, 70000.0f, 70000.0f, kFloor, 3000.0f);
  std::vector<scenario_test::Block> tagged = {
      {"CNS", demo::Limits({{ROOM_LIMIT_CHARACTERS, 48}, {ROOM_LIMIT_ROOM_OBJECTS, 32}, {ROOM_LIMIT_LIGHTS, 16},
                            {ROOM_LIMIT_WORK_SIZE, 0x1000}, {ROOM_LIMIT_MODEL_NODES1, 2000},
                            {ROOM_LIMIT_MODEL_NODES2, 2000}})},
      {"SAT", hall},
      {"EAT", hall},
      {"AEV", scene_test::AreaBlock(false, areas)},
      {"SMD", scene_test::SmdBlock(scenery, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()})}};
  if (!items.empty()) tagged.push_back({"ITA", scene_test::AreaBlock(true, items)});
  if (!placements.empty()) {
    std::vector<etctest::NamedEntry> entries;
    std::vector<uint16_t> types;
    for (const etctest::Placement& p : placements) {
      if (std::find(types.begin(), types.end(), p.type) != types.end()) continue;
      types.push_back(p.type);
      const std::vector<etctest::NamedEntry> own = etctest::TypeEntries(p.type);
      entries.insert(entries.end(), own.begin(), own.end());
    }
    tagged.push_back({"ETM", etctest::NamedPack(entries)});
    tagged.push_back({"ETS", etctest::Ets(placements)});
  }
  return room_test::TaggedBlocksFile(tagged, count, blocks);
}

// An area of a kind at (x, z), `radius` round, fired once when it is a script's.
inline scene_test::AreaDef AreaAt(uint8_t kind, int id, float x, float z, float radius = 1500.0f) {
  scene_test::AreaDef a;
  a.kind = kind, a.id = static_cast<uint8_t>(id), a.x = x, a.z = z, a.radius = radius, a.height = 4000.0f;
  if (kind == AREA_KIND_SCRIPT) a.trigger = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
  return a;
}

// A placement list's rows: the entry, its place (x, z), whether the room places it at its load (else
// only a script makes it), its hit points; every one the common family's, in the room.
struct ListRow {
  int entry;
  float x, z;
  bool placed = true;
  uint16_t hp = 100;
  uint16_t room = 0;  // 0: the list's room
};
inline Bytes PlacementList(uint16_t room, const std::vector<ListRow>& rows) {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  for (const ListRow& r : rows) {
    uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * r.entry;
    e[EM_SET_ENTRY_STATE] = r.placed ? EM_SET_STATE_ENABLED : 0;
    e[EM_SET_ENTRY_ID] = 0x10;
    DwrStoreLE16(e + EM_SET_ENTRY_HP, r.hp);
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION, static_cast<uint16_t>(static_cast<int16_t>(r.x / 10.0f)));
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 4, static_cast<uint16_t>(static_cast<int16_t>(r.z / 10.0f)));
    DwrStoreLE16(e + EM_SET_ENTRY_ROOM, r.room ? r.room : room);
    DwrStoreLE16(e + EM_SET_ENTRY_TERRITORY, 1);
  }
  return list;
}

// The game loop on a data folder: the helpers of a run and the room change.
class Stage2Game : public NullGameOnTree {
 protected:
  // The rooms' files (each "stN/rNNN" with its ".snd" link) and what every run reads beside them.
  static void WriteCommon(const std::vector<std::pair<std::string, Bytes>>& rooms) {
    const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
    for (const auto& [name, bytes] : rooms) {
      tree_->File(name + ".dat", scenario_test::Text(bytes));
      tree_->File(name + ".snd", link);
    }
    for (const char* companion : {"etc/core.snd", "em/pl00.snd", "em/wep01.snd", "em/em10.snd"}) tree_->File(companion, link);
    // The sub-screens' common, case and item data (packs of 16 bytes in each slot they read).
    const auto pack = [](uint32_t count, const std::vector<uint32_t>& present) {
      std::vector<Bytes> slots(count);
      for (uint32_t n : present) slots[n] = Bytes(16, static_cast<uint8_t>(n));
      return scenario_test::Text(scenario_test::DataPack(slots));
    };
    tree_->File("SS/eng/ss_cmmn.dat", pack(20, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17}));
    tree_->File("SS/eng/ss_pzzl.dat", pack(411, {403, 404, 405, 409, 410}));
    tree_->File("SS/eng/ss_item.dat", pack(8, {3, 5, 6}));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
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
  // The room frames until a line is traced (at most n); whether it was.
  static bool FramesUntilTraced(const std::string& line, int n) {
    return RunUntil([&] { return Traced(line); }, n);
  }
  // The lines traced that start with a prefix.
  static int CountPrefix(const std::string& prefix) {
    int n = 0;
    for (const std::string& s : room_test::Trace()) n += s.rfind(prefix, 0) == 0;
    return n;
  }
  // The room entered from `from` through entrance `entrance`, the player put at (x, z).
  static void Enter(uint16_t room, uint16_t from, uint8_t entrance, float x, float z, float yaw = 0.0f) {
    SystemWork& sw = *g_SystemWork;
    sw.game.previousRoom = from;
    sw.nextRoom = room;
    sw.nextRoomOption = entrance;
    sw.nextPos[0] = x, sw.nextPos[1] = kFloor, sw.nextPos[2] = z, sw.nextPos[3] = 1.0f;
    sw.nextAngle = yaw;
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

}  // namespace st2_game
