// Room 0x31b's data file for the game loop (its suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"
#include "room/st3/st3l_files.h"

namespace room_test::stage3_31b {

constexpr float kAwayX = -60000.0f, kAwayZ = 60000.0f;

// Areas 4, 17, 18 and 3 (first visit, section 0's switches and shutter) in a row at z 20000, the others
// far off; every set object the room names (the sections, their tiles, blocks, props, pillars, the cart).
inline Bytes R31bGameFile() {
  std::vector<scene_test::AreaDef> areas;
  int k = 0;
  for (int id : {4, 17, 18, 3}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 8000.0f * k++ - 12000.0f, 20000.0f, 800.0f));
  for (int id : {6, 8, 15, 16, 21, 22, 28, 29, 34, 35, 37})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 3000.0f * id - 60000.0f, 400.0f));
  std::vector<uint8_t> objects = {5,   130, 135, 147, 149, 151, 152, 163, 184, 185, 186, 187, 192, 193, 195, 197,
                                  198, 200, 203, 204, 205, 206, 211, 213, 214, 215, 225, 233, 234, 237, 241, 244,
                                  246, 247, 248, 249};
  for (uint8_t n = 17; n <= 107; ++n) objects.push_back(n);
  std::map<int, Bytes> blocks = room_test::R31bBlocks();
  for (int n : {30, 31, 32, 33, 34, 37, 39, 40, 41}) blocks[n] = worldtest::Motion(30, {});  // the scenes' motions
  return room_test::GameRoomFile(areas, {}, objects, 47, blocks);
}

}  // namespace room_test::stage3_31b
