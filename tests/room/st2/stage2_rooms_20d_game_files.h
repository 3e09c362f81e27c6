// Rooms 0x209, 0x20d and 0x20e's data files for the game loop (their suite's and the whole-game walk's),
// and list 3.
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage2_20d {

constexpr uint16_t kEtcDoor = 13, kEtcLever = 14;

// Areas of a kind far off in a column at x, 2000 apart.
inline void FarAreas(std::vector<scene_test::AreaDef>* out, uint8_t kind, float x, std::initializer_list<int> ids) {
  for (int id : ids) out->push_back(AreaAt(kind, id, x, 2000.0f * static_cast<float>(id) - 60000.0f, 400.0f));
}

// Room 0x20d's file: crank 0's area at (0, 20000), the pass area 25 at (20000, 0), the rest far off;
// the shutters, gate, cabinet and drawers as set objects; lever 15 far off; its own blocks.
inline Bytes R20dGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 0, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 25, 20000.0f, 0.0f, 800.0f)};
  FarAreas(&areas, AREA_KIND_SCRIPT, 60000.0f, {1, 14, 13, 16, 2, 3, 4, 5, 6, 7, 8, 9, 28, 29, 20, 21, 22, 23});
  FarAreas(&areas, AREA_KIND_PRESENCE, -60000.0f, {17, 18, 19, 24, 27});
  const std::vector<etctest::Placement> scenery = {{kEtcLever, 15, {-50000.0f, 0.0f, 50000.0f, 1.0f}, {}}};
  return GameRoomFile(areas, {}, {23, 24, 33, 34, 35, 37, 40, 41, 42}, 62, R20dBlocks(), scenery);
}

// Room 0x20e's file: the puzzle's area 1 at (0, 20000), pillar switch 9 at (-20000, 0), the rest far
// off; the gate, the nine tiles, the pillars and the cursor as set objects.
inline Bytes R20eGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 1, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 9, -20000.0f, 0.0f, 800.0f)};
  FarAreas(&areas, AREA_KIND_SCRIPT, 60000.0f, {6, 10, 11, 2, 3, 4, 7, 8});
  FarAreas(&areas, AREA_KIND_PRESENCE, -60000.0f, {5, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});
  std::vector<uint8_t> objects = {22, 55, 56, 57, 72};
  for (uint8_t n = 23; n <= 31; ++n) objects.push_back(n);
  return GameRoomFile(areas, {}, objects, 36, {});
}

// Room 0x209's file: the statue's area 30 at (0, 20000), the runner's scene area 22 at (20000, 0), the
// rest far off; the gates, shutters, statue
// and lift as set objects, door 4 far off; its collision meshes and the runner's model.
inline Bytes R209GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 30, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 22, 20000.0f, 0.0f, 800.0f)};
  FarAreas(&areas, AREA_KIND_SCRIPT, 60000.0f, {0, 2, 4, 10, 12, 13, 21, 23, 25, 26, 27, 28, 29, 33, 46, 47, 48, 49});
  FarAreas(&areas, AREA_KIND_PRESENCE, -60000.0f, {5, 6, 7, 11, 14, 15, 16, 17, 38, 39, 40, 41, 42, 43, 44, 45});
  const std::vector<scene_test::AreaDef> items = {AreaAt(AREA_KIND_PRESENCE, 130 - AREA_ITEM_ID_BIAS, 40000.0f, -40000.0f)};
  const std::vector<etctest::Placement> doors = {{kEtcDoor, 4, {-50000.0f, 0.0f, 50000.0f, 1.0f}, {}}};
  return GameRoomFile(areas, items, {1, 2, 3, 129, 130, 131, 132, 161, 172, 173, 178, 179, 180, 181, 182, 183}, 38,
                      {{1, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f)},
                       {14, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f)},
                       {28, ChainModel(2)},
                       {29, worldtest::TexturePack()}},
                      doors);
}

// List 3 (rooms 0x205 to 0x210): room 0x209's runner, courtyard squad and the squad scene's members,
// made only by its scripts, in a row far to the south.
inline Bytes R20dList3() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n : {125, 136, 137, 147, 148, 149, 150, 152, 153, 154, 155}) rows.push_back({n, x += 2000.0f, -50000.0f, false, 100, 0x209});
  return PlacementList(0x209, rows);
}

}  // namespace room_test::stage2_20d
