// Rooms 0x21a, 0x21b and 0x21d's data files for the game loop (their suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage2_21a {

constexpr uint16_t kEtcDoor = 13;

// Room 0x21a's file: the trap's area 7 at (0, 20000), the other areas far off, the gate, panels, trap,
// slide and drop objects, and door 5.
inline Bytes R21aGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 7, 0.0f, 20000.0f)};
  for (int id : {3, 4, 5, 6, 8, 9, 10}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id, 500.0f));
  const std::vector<etctest::Placement> doors = {{kEtcDoor, 5, {-40000.0f, 0.0f, 40000.0f, 1.0f}, {}}};
  return room_test::GameRoomFile(areas, {}, {25, 39, 63, 64, 65, 66}, 27, {}, doors);
}

// Room 0x21b's file: the start's area 6 at (0, 20000), the music's end 5 and the doors' areas far off,
// the doors and levers, its ride and meshes.
inline Bytes R21bGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_PRESENCE, 6, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_PRESENCE, 5, 60000.0f, 60000.0f, 500.0f)};
  for (int id : {2, 3, 4}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id, 500.0f));
  return room_test::GameRoomFile(areas, {}, {175, 185, 200, 201}, 42, room_test::R21bBlocks());
}

// Room 0x21d's file: the shutters' question at (20000, 0), the valve's at (-20000, 0), the generators'
// at (0, -20000) and (20000, -20000), the elevator's at (-20000, -20000), the presses' areas far off.
inline Bytes R21dGameFile() {
  std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 19, 20000.0f, 0.0f), AreaAt(AREA_KIND_SCRIPT, 21, -20000.0f, 0.0f),
      AreaAt(AREA_KIND_SCRIPT, 14, 0.0f, -20000.0f), AreaAt(AREA_KIND_SCRIPT, 15, 20000.0f, -20000.0f),
      AreaAt(AREA_KIND_SCRIPT, 12, -20000.0f, -20000.0f)};
  for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 17, 20, 18, 0, 10})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, 4000.0f * id - 30000.0f, 500.0f));
  for (int id : {13, 16}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {4, 7, 15, 16, 17, 18, 19, 26, 31, 32, 33, 35, 36, 38, 40}, 35,
                                 room_test::R21dBlocks());
}

}  // namespace room_test::stage2_21a
