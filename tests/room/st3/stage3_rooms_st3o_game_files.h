// Room 0x334's data file for the game loop (its suite's and the whole-game walk's).
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "room/room_game_files.h"
#include "room/st3/st3o_files.h"

namespace room_test::stage3_334 {

// Room 0x334's file: a flag area at (0, -20000) raising global flag 64 while the player stands there, the
// ride-start area far off (area 2 starts the ride only once), its lift and swing objects, its own blocks.
inline Bytes R334GameFile() {
  scene_test::AreaDef armed = AreaAt(AREA_KIND_FLAG, 40, 0.0f, -20000.0f, 3000.0f);
  armed.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
                {AREA_FLAG_NUMBER, scene_test::U16(64)}};
  return room_test::GameRoomFile({armed, AreaAt(AREA_KIND_SCRIPT, 2, 60000.0f, 60000.0f, 500.0f),
                                  AreaAt(AREA_KIND_SCRIPT, 0, 60000.0f, 50000.0f, 500.0f)},
                                 {}, {13, 18, 23, 24},
                                 39, room_test::R334Blocks());
}

}  // namespace room_test::stage3_334
