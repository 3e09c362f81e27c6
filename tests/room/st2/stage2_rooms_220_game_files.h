// Rooms 0x220, 0x221 and 0x229's data files for the game loop (their suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"
#include "room/st2/r22x_l_files.h"

namespace room_test::stage2_220 {

// Room 0x220's file: the departure's area 3 at (0, 20000), the exit's area 0 far off, the car and the
// doors as set objects.
inline Bytes R220GameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_PRESENCE, 0, 60000.0f, 60000.0f, 500.0f)};
  return room_test::GameRoomFile(areas, {}, {5, 6, 7}, 4, {});
}

// Room 0x221's file: the ride down's area 22 at (0, 20000), the others far off, its set objects and
// its lever blocks.
inline Bytes R221GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 22, 0.0f, 20000.0f)};
  for (uint8_t id : {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 16, 24, 25, 26})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 4000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {4, 5, 6, 7, 15, 17, 18, 19, 20, 21, 23})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 4000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {9, 10, 30, 31, 32, 33, 40, 58, 65, 66, 67, 68, 69, 70}, 34,
                                 room_test::R221Blocks());
}

// Room 0x229's file: the movie's area 3 at (0, 20000), the surfaces' set objects.
inline Bytes R229GameFile() {
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f)}, {}, {10, 12, 13, 14, 15}, 4, {});
}

}  // namespace room_test::stage2_220
