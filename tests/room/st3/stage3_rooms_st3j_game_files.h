// Rooms 0x31a, 0x31d, 0x321, 0x325 and 0x326's data files for the game loop (their suites' and the whole-
// game walk's), and list 7.
#pragma once

#include "room/room_game_files.h"
#include "room/st3/st3j_files.h"

namespace room_test::stage3_31a {

// Each room's area at (0, 20000); 0x31d's item area 133 far off; the lift, the leaves and set object 15.
inline Bytes R31aGameFile() { return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 0, 0.0f, 20000.0f)}, {}, {0}, 4, {}); }

inline Bytes R31dGameFile() {
  const std::vector<scene_test::AreaDef> items = {AreaAt(AREA_KIND_PRESENCE, 133 - AREA_ITEM_ID_BIAS, -60000.0f, 20000.0f, 500.0f)};
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 7, 0.0f, 20000.0f)}, items, {53, 54}, 4, {});
}

inline Bytes R321GameFile() {
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f)}, {}, {15}, 30, room_test::R321Blocks());
}

// Room 0x326's mechanism 2 (area 5) at (0, 20000), the others and area 6 far off, its three objects.
inline Bytes R326GameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 3, 60000.0f, 20000.0f, 500.0f),
      AreaAt(AREA_KIND_SCRIPT, 4, 60000.0f, 30000.0f, 500.0f), AreaAt(AREA_KIND_PRESENCE, 6, -60000.0f, 5000.0f, 500.0f)};
  return room_test::GameRoomFile(areas, {}, {48, 49, 50}, 35, room_test::R326Blocks());
}

inline Bytes R325GameFile() { return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f)}, {}, {}, 4, {}); }

// List 7 (rooms 0x315 to 0x333): room 0x321's entries 103 to 106, made by its scene far to the south.
inline Bytes List7() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n = 103; n <= 106; ++n) rows.push_back({n, x += 3000.0f, -50000.0f, false, 100, 0x321});
  return room_test::PlacementList(0x321, rows);
}

}  // namespace room_test::stage3_31a
