// Room 0x30d's data file for the game loop (its suite's and the whole-game walk's), and list 6.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "room/room_game_files.h"
#include "room/st3/r30d_files.h"

namespace room_test::stage3_30d {

constexpr uint16_t kEtcLever = 14, kEtcGate = 15;

// Room 0x30d's file: the lift's area 20 at (0, 20000), the other script areas far off, flag areas for
// flags 71 and 74 over area 16; the doors' set objects, levers 8 to 11 and gates 12 and 13 far off,
// the cranks' blocks and the player's and the partner's crank motions.
inline Bytes R30dGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 20, 0.0f, 20000.0f, 800.0f)};
  for (int id : {1, 4, 5, 16, 17, 24, 27})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 2000.0f * static_cast<float>(id) - 40000.0f, 400.0f));
  // Who stands at which crank: flags 71 and 74 (player on crank 2, partner on crank 1) at area 16.
  for (uint16_t flag : {71, 74}) {
    scene_test::AreaDef a = AreaAt(AREA_KIND_FLAG, flag - 30, 60000.0f, -8000.0f, 600.0f);
    a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
              {AREA_FLAG_NUMBER, scene_test::U16(flag)}};
    areas.push_back(a);
  }
  std::vector<etctest::Placement> scenery;
  for (uint16_t n : {8, 9, 10, 11})
    scenery.push_back({kEtcLever, n, {-50000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  for (uint16_t n : {12, 13}) scenery.push_back({kEtcGate, n, {-40000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  std::map<int, Bytes> blocks = room_test::R30dBlocks();
  for (int n : {29, 30, 31, 32, 33, 34}) blocks[n] = worldtest::Motion(20, {});  // the player's and the partner's
  return room_test::GameRoomFile(areas, {}, {26, 27, 28, 62}, 45, blocks, scenery);
}

// List 6: entries 94 and 92 placed in room 0x30d at its load, far to the south.
inline Bytes List6() {
  return room_test::PlacementList(0x30d, {ListRow{94, -20000.0f, -50000.0f, true, 100, 0x30d},
                                          ListRow{92, -15000.0f, -50000.0f, true, 100, 0x30d}});
}

}  // namespace room_test::stage3_30d
