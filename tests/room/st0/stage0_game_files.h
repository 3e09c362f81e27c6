// The stage-0 rooms' data files for the game loop (their suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"

namespace room_test {

// Room 0x004's file: its blocks (the showcase's and the surface's).
inline Bytes R004GameFile() { return GameRoomFile({}, {}, {}, 80, room_test::R004Blocks()); }

// A surface room's file (rooms 0x021 to 0x026): the set objects its surfaces take.
inline Bytes SurfaceRoomGameFile() { return GameRoomFile({}, {}, {2, 3, 10, 12, 13, 14, 15, 16, 20, 43, 46, 47, 48, 49}, 4, {}); }

}  // namespace room_test
