// The room files of the game-loop suites: limits, a floor under the whole room, the areas, the set
// objects and the room's own blocks at their indices.
#pragma once

#include <map>
#include <vector>

#include "prog/scenario/area/area.h"
#include "prog/game/states/game.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files.h"
#include "room_blocks.h"
#include "scenario/scene_builders.h"

namespace room_test {

constexpr float kGameFloor = 0.0f;

// A room file for the loop: limits, a floor under the whole yard, its areas (item areas apart), its
// set objects (one-joint models at x = 1000 n, z = 30000) and its own blocks at their indices.
inline Bytes GameRoomFile(const std::vector<scene_test::AreaDef>& areas, const std::vector<scene_test::AreaDef>& items,
                          const std::vector<uint8_t>& setObjects, uint32_t count, const std::map<int, Bytes>& blocks) {
  std::vector<scene_test::SetRecord> scenery;
  for (uint8_t n : setObjects) {
    scene_test::SetRecord r;
    r.index = n, r.x = 1000.0f * n, r.z = 30000.0f;
    scenery.push_back(r);
  }
  const Bytes hall = demo::Hall(-70000.0f, -70000.0f, 70000.0f, 70000.0f, kGameFloor, 3000.0f);
  std::vector<scenario_test::Block> tagged = {
      {"CNS", demo::Limits({{ROOM_LIMIT_CHARACTERS, 48}, {ROOM_LIMIT_ROOM_OBJECTS, 32}, {ROOM_LIMIT_LIGHTS, 16},
                            {ROOM_LIMIT_WORK_SIZE, 0x1000}, {ROOM_LIMIT_MODEL_NODES1, 2000},
                            {ROOM_LIMIT_MODEL_NODES2, 2000}})},
      {"SAT", hall},
      {"EAT", hall},
      {"AEV", scene_test::AreaBlock(false, areas)},
      {"SMD", scene_test::SmdBlock(scenery, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()})}};
  if (!items.empty()) tagged.push_back({"ITA", scene_test::AreaBlock(true, items)});
  return room_test::TaggedBlocksFile(tagged, count, blocks);
}

// An area of a kind at (x, z), `radius` round, fired once when it is a script's.
inline scene_test::AreaDef AreaAt(uint8_t kind, int id, float x, float z, float radius = 1500.0f) {
  scene_test::AreaDef a;
  a.kind = kind, a.id = static_cast<uint8_t>(id), a.x = x, a.z = z, a.radius = radius, a.height = 4000.0f;
  if (kind == AREA_KIND_SCRIPT) a.trigger = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
  return a;
}

}  // namespace room_test
