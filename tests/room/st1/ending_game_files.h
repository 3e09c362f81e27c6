// Stage 1's closing rooms' data files for the game loop (their suite's and the whole-game walk's): rooms
// 0x11c, 0x11e and 0x11f, and list 0's siege.
#pragma once

#include "room/room_game_files.h"
#include "room/room_files_dials.h"

namespace room_test {

// Room 0x11c's file: the siege's area 3 at (0, 20000), the lever's area 4 at (0, -20000), the call's
// area 12 far off, the gates, lever, gears and weights, the props' blocks, and topplers 0 to 2 far off.
inline Bytes R11cGameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 4, 0.0f, -20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 12, 60000.0f, 60000.0f)};
  return GameRoomFile(areas, {}, {2, 3, 16, 17, 50, 51, 52, 53, 63}, 30, room_test::R11cBlocks(),
                      PlacementsFarOff(kEtsToppler, {0, 1, 2}), {}, {}, EffectModels({0}));
}

// Room 0x11f's file: the chain's area 24 at (0, 20000), the shortcut's far off.
inline Bytes R11fGameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 24, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_SCRIPT, 9, 60000.0f, 60000.0f)};
  return GameRoomFile(areas, {}, {0, 1, 2, 16, 19, 20, 21, 22}, 44, room_test::R11fBlocks());
}

// Room 0x11e's file: the arrival's area 2 at (0, 20000), the key door's area 1 far off, the walls' and
// the traps' set objects and the collision mesh of their colliders (block 1).
inline Bytes R11eGameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_SCRIPT, 1, 60000.0f, 60000.0f)};
  std::map<int, Bytes> blocks = room_test::R11eBlocks();
  blocks[1] = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);  // the traps' colliders
  return GameRoomFile(areas, {}, {4, 5, 6, 7, 14, 15, 16, 17, 18, 19, 35, 36}, 42, blocks);
}

// List 0: the siege's first set (201 to 207) and entry 200, made only by the room's scripts, far from
// the player's places.
inline Bytes EndingSiegeList() {
  std::vector<ListRow> rows;
  for (int n : {200, 201, 202, 204, 206, 207}) rows.push_back({n, -50000.0f + 1000.0f * (n - 200), -50000.0f, false});
  // Room 0x11e's arrival (241) and the boss after it (240), stand-ins of the common family.
  for (int n : {240, 241}) rows.push_back({n, -50000.0f, -40000.0f, false, 100, 0x11e});
  return room_test::PlacementList(0x11c, rows);
}

}  // namespace room_test
