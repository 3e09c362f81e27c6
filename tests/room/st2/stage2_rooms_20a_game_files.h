// Rooms 0x20a to 0x20c and 0x20f to 0x211's data files for the game loop (their suite's and the whole-game
// walk's), list 3 and the core package.
#pragma once

#include "player/player_blocks.h"
#include "prog/scenario/area/area_handlers.h"
#include "room/room_game_files.h"

namespace room_test::stage2_20a {

constexpr uint16_t kEtcDoor = 13, kEtcGate = 15;

// An action area (the pad's action button looks) at (x, z).
inline scene_test::AreaDef ActionAt(int id, float x, float z) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_SCRIPT, id, x, z, 800.0f);
  a.trigger = AREA_TRIGGER_ACTION;
  return a;
}

// A flag area raising game flag n while the player stands in it, at (x, z).
inline scene_test::AreaDef FlagAreaDef(int id, uint16_t n, float x, float z) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_FLAG, id, x, z, 800.0f);
  a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
            {AREA_FLAG_NUMBER, scene_test::U16(n)}};
  return a;
}

// Room 0x20a's file: door 17's message area 2 at (0, 20000) and its scene area 5 beside it, the five
// containers' action areas in a row at z = -20000, the doors of instances 11 and 17 far off.
inline Bytes R20aGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 24000.0f),
                                            AreaAt(AREA_KIND_PRESENCE, 0, 60000.0f, 0.0f, 500.0f),
                                            AreaAt(AREA_KIND_PRESENCE, 13, 60000.0f, 5000.0f, 500.0f)};
  areas[1].trigger = AREA_TRIGGER_TOUCH;
  for (int id : {7, 8, 12, 11, 14}) areas.push_back(ActionAt(id, 4000.0f * id - 30000.0f, -20000.0f));
  const std::vector<etctest::Placement> doors = {{kEtcDoor, 11, {-40000.0f, 0.0f, 40000.0f, 1.0f}, {}},
                                                 {kEtcDoor, 17, {-50000.0f, 0.0f, 40000.0f, 1.0f}, {}}};
  return GameRoomFile(areas, {}, {33, 35, 38, 39, 42}, 31, room_test::R20aBlocks(30), doors);
}

// Room 0x20b's file: the chapter end's area 2 at (0, 20000), the spawner's flag areas (game flags 64
// to 76) in a row at z = -30000, the rest far off, and the barred doors 6 and 7.
inline Bytes R20bGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f)};
  for (int id : {4, 22}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (int id : {5, 25, 27, 28}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint16_t n = 64; n <= 76; ++n) areas.push_back(FlagAreaDef(30 + n - 64, n, 4000.0f * (n - 64) - 24000.0f, -30000.0f));
  const std::vector<etctest::Placement> doors = {{kEtcDoor, 6, {-40000.0f, 0.0f, 40000.0f, 1.0f}, {}},
                                                 {kEtcDoor, 7, {-50000.0f, 0.0f, 40000.0f, 1.0f}, {}}};
  return GameRoomFile(areas, {}, {51, 81, 82, 83, 143, 161, 166}, 29,
                      {{27, room_test::ChainModel(2)}, {28, worldtest::TexturePack()}}, doors);
}

// Room 0x20c's file: the descent's area 3 at (0, 20000), the panels' area 9 at (20000, 0), the
// cabinet far off, the platform, panels, switch and cabinet, the two leaves and gate 0.
inline Bytes R20cGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 9, 20000.0f, 0.0f),
                                            ActionAt(10, 60000.0f, 60000.0f)};
  const std::vector<etctest::Placement> scenery = {{kEtcDoor, 13, {-40000.0f, 0.0f, 40000.0f, 1.0f}, {}},
                                                   {kEtcDoor, 14, {-45000.0f, 0.0f, 40000.0f, 1.0f}, {}},
                                                   {kEtcGate, 0, {-50000.0f, 0.0f, 40000.0f, 1.0f}, {}}};
  return GameRoomFile(areas, {}, {6, 7, 8, 9, 17}, 30, room_test::R20cBlocks(), scenery);
}

// Room 0x20f's file: the lever's area 5 at (0, 20000), the zones of game flags 65 and 64 at z = -30000,
// area 8 far off, the gate, lever and set object 16, and door 15.
inline Bytes R20fGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_PRESENCE, 8, 60000.0f, 0.0f, 500.0f),
                                            FlagAreaDef(30, 65, -20000.0f, -30000.0f),
                                            FlagAreaDef(31, 64, -10000.0f, -30000.0f)};
  const std::vector<etctest::Placement> doors = {{kEtcDoor, 15, {-40000.0f, 0.0f, 40000.0f, 1.0f}, {}}};
  return GameRoomFile(areas, {}, {16, 24, 25}, 29, room_test::R20fBlocks(), doors);
}

// Room 0x210's file: the ride back's area 5 at (0, 20000), the other areas far off, the lifts' set
// objects, the drum and the platform (at z = 30000, past the forward ride's stop).
inline Bytes R210GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 20000.0f)};
  for (int id : {0, 3, 4, 6, 7, 8, 9, 10}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id, 500.0f));
  return GameRoomFile(areas, {}, {30, 31, 32, 33}, 37, room_test::R210Blocks());
}

// Room 0x211's file: the sockets' areas 4 and 5 and area 0 far off, the barrier, set object 32 and
// the cabinet doors.
inline Bytes R211GameFile() {
  std::vector<scene_test::AreaDef> areas;
  for (int id : {0, 4, 5}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id, 500.0f));
  for (int id : {7, 8}) areas.push_back(ActionAt(id, -60000.0f, 5000.0f * id));
  return GameRoomFile(areas, {}, {27, 32, 121, 122, 123, 124}, 31, room_test::R211Blocks());
}

// List 3 (rooms 0x205 to 0x210 before progress flag 35): room 0x20b's spawner entries, room 0x20c's
// fight and room 0x20f's patrols and waves, made only by the rooms' scripts, in rows far to the south.
inline Bytes R20aList3() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n : {4, 5, 6, 10, 11, 13, 14, 17, 20, 21, 22, 23, 24, 25, 26, 27, 28})
    rows.push_back({n, x += 2000.0f, -50000.0f, false, 100, 0x20b});
  x = -40000.0f;
  for (int n : {203, 204, 210, 213, 214, 215, 216, 217, 218, 238, 239})
    rows.push_back({n, x += 2000.0f, -55000.0f, false, 100, 0x20c});
  x = -40000.0f;
  for (int n : {220, 223, 224, 225, 226, 229, 230, 233, 234, 235, 236, 237})
    rows.push_back({n, x += 2000.0f, -60000.0f, false, 100, 0x20f});
  return PlacementList(0x20b, rows);
}

}  // namespace room_test::stage2_20a
