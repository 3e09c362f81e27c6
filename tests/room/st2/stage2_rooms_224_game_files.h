// Rooms 0x224 and 0x225's data files for the game loop (their suite's and the whole-game walk's), and
// their ambush list.
#pragma once

#include "room/room_game_files.h"
#include "room/st2/r22x_n_files.h"

namespace room_test::stage2_224 {

// Room 0x224's file: the lever's area 4 at (0, 20000), the ambush's 9 at (20000, 0), the device's 3 and
// the locked message's 0 far off, the gates' and shutters' presence areas farther, its set objects and
// blocks.
inline Bytes R224GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 4, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 9, 20000.0f, 0.0f)};
  for (uint8_t id : {0, 3}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {5, 6, 7, 8, 10})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {18, 19, 20, 22, 63}, 41, room_test::R224Blocks());
}

// Room 0x225's file: the crank's area 4 at (0, 20000), the lift's 1 at (20000, 0), the others far off.
inline Bytes R225GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 4, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 1, 20000.0f, 0.0f)};
  for (uint8_t id : {0, 12, 16}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {5, 6, 8, 9, 10, 11, 13, 17})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {21, 22, 37, 39, 40, 46}, 54, room_test::R225Blocks());
}

// The placement lists: room 0x224's two ambushers, made only by the ambush.
inline Bytes R224AmbushList() {
  return room_test::PlacementList(0x224, {{200, 40000.0f, -40000.0f, false}, {201, 42000.0f, -40000.0f, false}});
}

}  // namespace room_test::stage2_224
