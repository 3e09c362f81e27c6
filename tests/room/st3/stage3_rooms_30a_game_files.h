// Rooms 0x30a to 0x30c's data files for the game loop (their suite's and the whole-game walk's), and list
// 6.
#pragma once

#include "room/room_game_files.h"
#include "room/st3/r30x_files.h"

namespace room_test::stage3_30a {

// Room 0x30a's file: the ride areas 1 (at (0, 20000)) and 2 (at (20000, 0)), area 3 far off, areas 5 to
// 7 beside them, the platform and the scrolling model.
inline Bytes R30aGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 1, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 2, 20000.0f, 0.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 3, 60000.0f, 60000.0f, 500.0f)};
  for (int id : {5, 6, 7}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id, 500.0f));
  return room_test::GameRoomFile(areas, {}, {9, 10}, 4, {});
}

// Room 0x30c's file: the freeing's area 2 and the object scene's area 6 at (0, 20000) and (20000, 0),
// the other areas far off, area 130 among the item areas, the double door and its own blocks.
inline Bytes R30cGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 6, 20000.0f, 0.0f)};
  for (int id : {3, 5, 7, 8}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id, 500.0f));
  areas.push_back(AreaAt(AREA_KIND_PRESENCE, 9, -60000.0f, 0.0f, 500.0f));
  const std::vector<scene_test::AreaDef> items = {AreaAt(AREA_KIND_PRESENCE, 130 - AREA_ITEM_ID_BIAS, -60000.0f, 20000.0f, 500.0f)};
  return room_test::GameRoomFile(areas, items, {15, 16}, 37, room_test::R30cBlocks());
}

// Room 0x30b's file: the shutter scene's area 9 at (0, 20000), the others far off, the rail, the
// shutter, the door and the claw's blocks with its motions.
inline Bytes R30bGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 9, 0.0f, 20000.0f)};
  for (int id : {2, 3, 4, 5, 6, 8, 13, 15, 16}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 40000.0f, 500.0f));
  std::map<int, Bytes> blocks = room_test::R30bBlocks();
  for (int n : {29, 30, 34, 35}) blocks[n] = worldtest::Motion(30, {});
  return room_test::GameRoomFile(areas, {}, {13, 21, 29}, 37, blocks);
}

// List 6: room 0x30b's crane enemy 1 (entry 54, which stands) below the claw's rest point.
inline Bytes List6() { return room_test::PlacementList(0x30b, {room_test::ListRow{54, -14000.0f, -5000.0f}}); }

}  // namespace room_test::stage3_30a
