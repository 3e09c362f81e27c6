// Stage 1's dial room and its neighbours' data files for the game loop (their suite's and the whole-game
// walk's): rooms 0x117 to 0x119 and 0x11b, and list 1.
#pragma once

#include "room/room_game_files.h"
#include "room/room_files_dials.h"

namespace room_test {

// Room 0x117's file: the entry's area 7 at (0, 20000), the puzzle's area 8 at (0, -20000), the
// leaving scene's area 6 at (20000, 0), the handle's area 4 far off, and the room's set objects.
inline Bytes R117GameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 7, 0.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 8, 0.0f, -20000.0f),
      AreaAt(AREA_KIND_SCRIPT, 6, 20000.0f, 0.0f), AreaAt(AREA_KIND_SCRIPT, 4, -60000.0f, -60000.0f),
      AreaAt(AREA_KIND_PRESENCE, 5, -60000.0f, 60000.0f)};
  return GameRoomFile(areas, {}, {0, 1, 2, 25, 26, 27, 46, 48, 49, 50}, 37, room_test::R117Blocks());
}

// Room 0x118's file: its presence area 7 and set objects.
inline Bytes R118GameFile() { return GameRoomFile({AreaAt(AREA_KIND_PRESENCE, 7, 0.0f, 20000.0f)}, {}, {0, 27, 49, 50, 51, 100}, 28, {}); }

// Room 0x119's file: the fight's area 2 at (0, 20000), the arena's areas far off, the barriers' set
// objects and blocks.
inline Bytes R119GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f)};
  for (uint8_t id : {3, 4, 5}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 10000.0f * id - 60000.0f, 500.0f));
  std::vector<uint8_t> objects{33, 34, 36, 37, 44};
  for (uint8_t n = 1; n <= 9; ++n) objects.push_back(n);
  for (uint8_t n = 38; n <= 43; ++n) objects.push_back(n);
  return GameRoomFile(areas, {}, objects, 32, room_test::R119Blocks());
}

// Room 0x11b's file: the ambush's area 3 at (0, -20000), set object 43 and the roamers' blocks.
inline Bytes R11bGameFile() {
  return GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, -20000.0f)}, {}, {43}, 33, room_test::R11bBlocks());
}

// List 1: the giant's entry 40 (a common-family stand-in) in room 0x119, the side unit, the ambush and
// the reinforcements of room 0x11b, all made only by the rooms' scripts.
inline Bytes DialsList() {
  std::vector<ListRow> rows = {{40, 0.0f, -5000.0f, false, 100, 0x119}, {41, 0.0f, -8000.0f, false, 100, 0x119},
                               {60, 5000.0f, 5000.0f, false, 100, 0x11b}};
  for (int k = 62; k <= 70; ++k) rows.push_back({k, -3000.0f + 500.0f * static_cast<float>(k - 62), -15000.0f, false, 100, 0x11b});
  return room_test::PlacementList(0x117, rows);
}

}  // namespace room_test
