// Room 0x40e's data file for the game loop (its ending suite's and the whole-game walk's), and its
// placements.
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage4_40e {

// The loop's file: the lift's landings (areas 1 and 2), the exit (3), the final enemy's area (4) and
// area 5 at places of their own, the lift and its chain (set objects 9 and 10); the side story's
// placement list holds the final enemy (entry 221) and its return (222).
constexpr float kR40eLowX = 0.0f, kR40eLowZ = 20000.0f, kR40eHighX = 20000.0f, kR40eExitX = -20000.0f,
                kR40eBossZ = -20000.0f;

inline room_test::Bytes R40eGameFile() {
  using room_test::AreaAt;
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 1, kR40eLowX, kR40eLowZ), AreaAt(AREA_KIND_SCRIPT, 2, kR40eHighX, 0.0f),
                                  AreaAt(AREA_KIND_SCRIPT, 3, kR40eExitX, 0.0f), AreaAt(AREA_KIND_SCRIPT, 4, 0.0f, kR40eBossZ),
                                  AreaAt(AREA_KIND_PRESENCE, 5, 60000.0f, 60000.0f)},
                                 {}, {9, 10}, 4, {});
}

// "etc/omake00.esl": entries 221 and 222 of room 0x40e, made by the room's script only.
inline room_test::Bytes R40eList() {
  return room_test::PlacementList(0x40e, {{221, 0.0f, -25000.0f, false, 100}, {222, 0.0f, -25000.0f, false, 60}});
}

}  // namespace room_test::stage4_40e
