// Rooms 0x11a and 0x11d's data files for the game loop (their suites' and the whole-game walk's), and the
// carrier's placements.
#pragma once

#include "room/room_game_files.h"
#include "room/st1/r11d_files.h"

namespace room_test {

// Room 0x11a's file: a plain room (the way in).
inline Bytes R11aGameFile() { return GameRoomFile({}, {}, {}, 4, {}); }

// The wave's area 2 at (0, 20000), the carrier's area 6 at (20000, 0), the first ambush's area 22 at
// (0, -20000); the note, key door, other ambushes, gates and walk ends far off.
inline Bytes R11dGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 6, 20000.0f, 0.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 22, 0.0f, -20000.0f)};
  for (int id : {1, 8, 23, 25}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, -60000.0f, 4000.0f * id - 60000.0f));
  for (int id = 10; id <= 19; ++id) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, 4000.0f * id - 60000.0f, 500.0f));
  return GameRoomFile(areas, {}, {26, 32, 35, 37, 39, 50}, 35, room_test::R11dBlocks());
}

// The placements: the wave (210 to 219), the room's groups (220 to 245), made only by the room's scripts.
inline Bytes CarrierList() {
  std::vector<ListRow> rows;
  for (int n = 210; n <= 245; ++n) rows.push_back({n, -40000.0f + 1000.0f * (n - 210), -40000.0f, false});
  return room_test::PlacementList(0x11d, rows);
}

}  // namespace room_test
