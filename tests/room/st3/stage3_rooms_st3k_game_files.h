// Rooms 0x328 to 0x330's data files for the game loop (their suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"
#include "room/st3/st3k_files.h"

namespace room_test::stage3_328 {

constexpr uint16_t kEtcDoor = 13, kEtcGate = 15;

// Room 0x328's file: a plain room (it has no script).
inline Bytes R328GameFile() { return room_test::GameRoomFile({}, {}, {}, 4, {}); }

// Room 0x329's file: the scene's set objects (41 to 51) and doors 0 and 1 far off.
inline Bytes R329GameFile() {
  std::vector<etctest::Placement> doors;
  for (uint16_t n : {0, 1}) doors.push_back({kEtcDoor, n, {-40000.0f, 0.0f, 3000.0f * (n + 1), 1.0f}, {}});
  return room_test::GameRoomFile({}, {}, {41, 42, 43, 44, 46, 47, 48, 49, 50, 51}, 4, {}, doors);
}

// Room 0x330's file: area 3 at (0, 20000), gates 10 and 11 far off, set objects 40 and 41.
inline Bytes R330GameFile() {
  std::vector<etctest::Placement> gates;
  for (uint16_t n : {10, 11}) gates.push_back({kEtcGate, n, {-40000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f, 800.0f)}, {}, {40, 41}, 4, {}, gates);
}

}  // namespace room_test::stage3_328
