// Rooms 0x310 and 0x311's data files for the game loop (their suite's and the whole-game walk's).
#pragma once

#include "room/room_game_files.h"
#include "room/st3/st3g_files.h"

namespace room_test::stage3_310 {

constexpr uint16_t kEtcLever = 14, kEtcGate = 15;

// Room 0x310's file: carrier B's ride area 6 at (0, 20000), the other areas far off, the carriers (set
// objects 3 and 4) and the panels (8 and 10), levers 1, 2, 4 and 5 and gates 0 and 3, and the hanging
// motions (blocks 27 to 31, 12 frames).
inline Bytes R310GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 6, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 1, 60000.0f, -37000.0f, 400.0f)};
  for (int id : {0, 2, 3, 5, 7, 10, 11, 12, 13, 14})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 55000.0f, 3000.0f * id - 40000.0f, 400.0f));
  std::vector<etctest::Placement> scenery;
  for (uint16_t n : {1, 2, 4, 5}) scenery.push_back({kEtcLever, n, {-50000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  for (uint16_t n : {0, 3}) scenery.push_back({kEtcGate, n, {-40000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  std::map<int, Bytes> blocks;
  for (int n = 27; n <= 31; ++n) blocks[n] = worldtest::Motion(12, {});
  return room_test::GameRoomFile(areas, {}, {3, 4, 8, 10}, 32, blocks, scenery);
}

// Room 0x311's file: the entrance's area 4 at (0, 20000), the other areas far off, the gate (set object
// 156) and the machine's and the control's blocks with their motions.
inline Bytes R311GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_PRESENCE, 4, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 1, 60000.0f, -30000.0f, 400.0f)};
  for (int id : {0, 2, 5, 9, 10, 12, 13})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 55000.0f, 3000.0f * id - 40000.0f, 400.0f));
  std::map<int, Bytes> blocks = room_test::R311Blocks();
  for (int n : {29, 33, 34, 36}) blocks[n] = worldtest::Motion(30, {});
  return room_test::GameRoomFile(areas, {}, {156}, 41, blocks);
}

}  // namespace room_test::stage3_310
