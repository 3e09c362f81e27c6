// The rooms' data files for the game-loop suites: a room file with limits, a floor under the whole
// room, its areas, its set objects and its own blocks, areas at a place, and placement lists.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "effect/eff_blocks.h"
#include "em/em_packs.h"
#include "object/etc/etc_blocks.h"
#include "player/player_blocks.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/game/states/game.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/stage/stage.h"
#include "room/room_files.h"
#include "room_blocks.h"
#include "scenario/scene_builders.h"
#include "world/world_fixtures.h"

namespace room_test {

constexpr float kFloor = 0.0f;

// Scenery placements as a room file holds them: the "ETM" package of their types and the "ETS" records.
inline std::vector<scenario_test::Block> PlacementBlocks(const std::vector<etctest::Placement>& placements) {
  std::vector<etctest::NamedEntry> entries;
  std::vector<uint16_t> types;
  for (const etctest::Placement& p : placements) {
    if (std::find(types.begin(), types.end(), p.type) != types.end()) continue;
    types.push_back(p.type);
    const std::vector<etctest::NamedEntry> own = etctest::TypeEntries(p.type);
    entries.insert(entries.end(), own.begin(), own.end());
  }
  return {{"ETM", etctest::NamedPack(entries)}, {"ETS", etctest::Ets(placements)}};
}

// A room file for the loop: limits, a floor under the whole yard, its areas (item areas apart), its
// set objects (one-joint models at x = 1000 n, z = 30000) and its own blocks at their indices.
// Scenery placements ride along as the "ETM" package of their types and the "ETS" records, a message
// bank as the room's "MDT", the room items' models as its "ITM", and any further tagged blocks after
// them.
inline Bytes GameRoomFile(const std::vector<scene_test::AreaDef>& areas, const std::vector<scene_test::AreaDef>& items,
                          const std::vector<uint8_t>& setObjects, uint32_t count, const std::map<int, Bytes>& blocks,
                          const std::vector<etctest::Placement>& placements = {}, const Bytes& messages = {},
                          const Bytes& roomItems = {}, const Bytes& effects = {},
                          const std::vector<scenario_test::Block>& more = {}) {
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
  if (!messages.empty()) tagged.push_back({"MDT", messages});
  if (!roomItems.empty()) tagged.push_back({"ITM", roomItems});
  if (!effects.empty()) tagged.push_back({"EFF", effects});
  if (!placements.empty()) {
    const std::vector<scenario_test::Block> placed = PlacementBlocks(placements);
    tagged.insert(tagged.end(), placed.begin(), placed.end());
  }
  tagged.insert(tagged.end(), more.begin(), more.end());
  return room_test::TaggedBlocksFile(tagged, count, blocks);
}

// The room's effect data ("EFF") with an effect model (one joint and its textures) in each slot given:
// the placed objects that take their textures from an effect model's slot (the topplers) are made.
inline Bytes EffectModels(const std::vector<uint8_t>& slots) {
  efftest::Block k;
  for (uint8_t slot : slots)
    k.models.push_back(efftest::Debris{slot, worldtest::ModelBin({{255, 0, 0, 0}}), worldtest::TexturePack(), {}});
  return efftest::EffBlock(k);
}

// Placement types of the "ETS" records whose units the rooms look up by instance.
constexpr uint16_t kEtsVaultPanel = 0, kEtsToppler = 4, kEtsDoor = 13, kEtsLever = 14, kEtsGate = 15,
                   kEtsBreakProp = 26;

// The effect data of a room's carried prop (a room block) with its debris model 32, as the carried props
// of rooms 0x106, 0x10a and 0x11e take it.
inline Bytes CarriedPropEffects() {
  efftest::Block effects;
  effects.models.push_back({32, ChainModel(1), worldtest::TexturePack(), {}});
  return efftest::EffBlock(effects);
}

// A carried prop's route ("EMI") far off: its start point (kind 8) and two points of its course (kind 6).
inline scenario_test::Block CarriedPropRoute() {
  return {"EMI", em_test::EmiBlock({{-60000.0f, kFloor, 60000.0f, 0.0f, 8, 0, 0},
                                    {-60000.0f, kFloor, 55000.0f, 0.0f, 6, 0, 0},
                                    {-60000.0f, kFloor, 50000.0f, 0.0f, 6, 1, 0}})};
}

// Placements of one type in a row far off (x -50000, from z -50000 on), an instance each.
inline std::vector<etctest::Placement> PlacementsFarOff(uint16_t type, const std::vector<uint16_t>& instances,
                                                        float z = -50000.0f) {
  std::vector<etctest::Placement> out;
  for (uint16_t n : instances) out.push_back({type, n, {-50000.0f, kFloor, z += 2000.0f, 1.0f}, {}});
  return out;
}

// The core package with the targets' model and textures in slots 7 and 8.
inline Bytes TargetsCorePackage() {
  std::vector<Bytes> slots(12);
  slots[7] = worldtest::ModelBin({{255, 0, 0, 0}});
  slots[8] = worldtest::TexturePack();
  return pltest::Package(slots);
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

}  // namespace room_test
