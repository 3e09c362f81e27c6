// Room 0x320's data file for the game loop (its suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"
#include "room/st3/st3n_files.h"

namespace room_test::stage3_320 {

// Area 5 (the opening) at (0, 20000), area 45 (the slide) at (20000, 20000), set object 54.
inline Bytes R320GameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_SCRIPT, 45, 20000.0f, 20000.0f)};
  return room_test::GameRoomFile(areas, {}, {54}, 40, room_test::R320Blocks());
}

}  // namespace room_test::stage3_320
