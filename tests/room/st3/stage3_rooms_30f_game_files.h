// Room 0x30f's data file for the game loop (its suite's and the whole-game walk's): the station and the
// ride.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "room/room_game_files.h"
#include "room/st3/r30f_files.h"

namespace room_test::stage3_30f {

constexpr float kStationX = 60000.0f;

// The file: boarding (area 2) at the start, the other script areas far off, a flag area raising game
// flag 4 at the station's place (x 60000); segment 4's motion long enough for both attacks and the lift
// scene, the last leg's longer than the third attack's window.
inline Bytes R30fGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, -20000.0f, 800.0f)};
  for (int id : {10, 12, 15})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, -60000.0f, 3000.0f * static_cast<float>(id) - 40000.0f, 400.0f));
  for (int id : {0, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 16, 17, 18, 19, 20, 21, 24, 25, 26, 27, 28})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -50000.0f, 2000.0f * static_cast<float>(id) - 40000.0f, 300.0f));
  scene_test::AreaDef flag4 = AreaAt(AREA_KIND_FLAG, 40, kStationX, 0.0f, 800.0f);
  flag4.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
                {AREA_FLAG_NUMBER, scene_test::U16(4)}};
  areas.push_back(flag4);
  std::map<int, Bytes> blocks = room_test::R30fBlocks(10, 40);
  blocks[9] = worldtest::Motion(1900, {});
  blocks[17] = worldtest::Motion(120, {});
  return room_test::GameRoomFile(areas, {}, {13, 18, 23, 24, 27, 28, 30, 31, 32, 33, 34}, 69, blocks);
}

}  // namespace room_test::stage3_30f
