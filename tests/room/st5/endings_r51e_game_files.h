// Room 0x51e's data file for the game loop (its ending suite's and the whole-game walk's), and its
// placements.
#pragma once

#include "room/room_game_files.h"
#include "room/st5/endings_r51e_files.h"

namespace room_test::stage5_51e {

constexpr float kR51eStartX = 0.0f, kR51eStartZ = 20000.0f, kR51eGoalX = 20000.0f;

// The loop's file: the escape's start (area 20) and the goal (145) at places of their own, with the
// room's blocks.
inline room_test::Bytes R51eGameFile() {
  using room_test::AreaAt;
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 20, kR51eStartX, kR51eStartZ), AreaAt(AREA_KIND_SCRIPT, 145, kR51eGoalX, 0.0f)},
                                 {}, {}, 103, endings_test::R51eBlocks());
}

// "etc/omake07.esl": the two placements the escape's start brings in (98 and 99), made by the script.
inline room_test::Bytes R51eList() {
  return room_test::PlacementList(0x51e, {{98, -30000.0f, 30000.0f, false, 100}, {99, -32000.0f, 30000.0f, false, 100}});
}

}  // namespace room_test::stage5_51e
