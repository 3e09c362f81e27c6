// The placeholder rooms' and r610's data files for the game loop (their suite's and the whole-game
// walk's).
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage6_610 {

inline Bytes R610GameFile() {
  const Bytes wall = room_test::WallMesh(-60000.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return room_test::GameRoomFile({}, {}, {24, 25}, 15,
                                 {{1, room_test::MeshTable(4, wall)}, {14, room_test::MeshTable(2, wall)}});
}

// A placeholder room's file (it reads nothing of its own).
inline Bytes PlainFile() { return room_test::GameRoomFile({}, {}, {}, 4, {}); }

}  // namespace room_test::stage6_610
