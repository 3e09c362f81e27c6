// Room 0x331's data file for the game loop (the suites' and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage3_331 {

// Room 0x331's file: its scene's area 3 at (0, 20000).
inline Bytes R331GameFile() { return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f)}, {}, {}, 4, {}); }

}  // namespace room_test::stage3_331
