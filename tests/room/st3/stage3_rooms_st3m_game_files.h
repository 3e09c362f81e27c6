// Room 0x31c's data file for the game loop (its first suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"
#include "room/st3/st3m_files.h"

namespace room_test::stage3_31c {

constexpr uint16_t kRoom = 0x31c, kNext = 0x31d, kEtcLever = 14, kEtcDoor = 13;

// Room 0x31c's file: the lift areas 25 at (0, 20000) and 26 at (0, 40000), the first scene's area 7 at
// (20000, 0), door 8's area 17 at (40000, 0), the other areas far off, the
// pieces and the gate set, levers 17 and 18, door 8, and the room's blocks.
inline Bytes R31cGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 25, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 26, 0.0f, 40000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 0, 60000.0f, -37000.0f, 400.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 7, 20000.0f, 0.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 17, 40000.0f, 0.0f, 800.0f)};
  std::vector<etctest::Placement> scenery;
  for (uint16_t n : {17, 18}) scenery.push_back({kEtcLever, n, {-50000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  scenery.push_back({kEtcDoor, 8, {40000.0f, 0.0f, 3000.0f, 1.0f}, {}});
  return room_test::GameRoomFile(areas, {},
                                 {105, 106, 109, 120, 121, 123, 124, 125, 126, 127, 128, 140, 141, 145, 150, 151, 153,
                                  154, 160, 180, 181, 200},
                                 34, room_test::R31cBlocks(), scenery);
}

}  // namespace room_test::stage3_31c
