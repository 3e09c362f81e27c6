// Room 0x214's data file for the game loop (its suite's and the whole-game walk's), and list 4.
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage2_214 {

// Room 0x214's file: the catapults' trigger areas 14, 11 and 12 and their target areas 10 (round
// (0, 20000), (20000, 0), (-20000, 0)), the cut-scene and door areas far off, the leaves 21 and 22,
// the catapults 78 to 80 and the layout pieces, and its own blocks.
inline Bytes R214GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_PRESENCE, 14, 0.0f, 20000.0f, 2000.0f),
                                            AreaAt(AREA_KIND_PRESENCE, 10, 0.0f, 24000.0f, 2000.0f),
                                            AreaAt(AREA_KIND_PRESENCE, 11, 20000.0f, 0.0f, 2000.0f),
                                            AreaAt(AREA_KIND_PRESENCE, 12, -20000.0f, 0.0f, 2000.0f)};
  for (uint8_t id : {8, 9, 13, 18, 27})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {3, 5, 6, 15, 16, 17, 23, 24, 25, 26})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {4, 16, 21, 22, 25, 33, 43, 44, 45, 47, 48, 49, 78, 79, 80}, 30,
                                 room_test::R214Blocks());
}

// List 4: room 0x214's leader, patrols and crews, placed by its set-up, far to the south.
inline Bytes R214List4() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n : {228, 233, 234, 235, 236, 237, 238, 239}) rows.push_back({n, x += 3000.0f, -50000.0f, false, 100, 0x214});
  return room_test::PlacementList(0x214, rows);
}

}  // namespace room_test::stage2_214
