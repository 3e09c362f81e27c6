// Room 0x333's data file for the game loop (its ending suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage3_333 {

constexpr float kArrivalZ = 20000.0f, kEndingX = 20000.0f, kCheckpointX = -20000.0f, kItemZ = -20000.0f;

// Room 0x333's file: the arrival (1), the ending (2), the item area (14) and the checkpoint (17), set
// object 7 for the screen surface, blocks to 29 (none of its own read).
inline Bytes R333GameFile() {
  return room_test::GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 1, 0.0f, kArrivalZ), AreaAt(AREA_KIND_SCRIPT, 2, kEndingX, 0.0f),
                                  AreaAt(AREA_KIND_SCRIPT, 14, 0.0f, kItemZ), AreaAt(AREA_KIND_SCRIPT, 17, kCheckpointX, 0.0f)},
                                 {}, {7}, 30, {});
}

}  // namespace room_test::stage3_333
