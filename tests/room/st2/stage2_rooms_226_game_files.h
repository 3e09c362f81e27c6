// Rooms 0x226 and 0x22a's data files for the game loop (their suite's and the whole-game walk's), and list
// 5.
#pragma once

#include "room/room_game_files.h"
#include "room/st2/r22x_o_files.h"

namespace room_test::stage2_226 {

constexpr uint16_t kEtcDoor = 13;

// Room 0x226's file: the lift's area 0, the ride, gate, intro and door-watch areas each at its own
// place, the flag and wall areas far off; the lift (set object 0), the obstacles, gates, platforms,
// slab and scenery; door 10; and its blocks.
inline Bytes R226GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 0, 20000.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 5, -20000.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 18, 20000.0f, -20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 19, -20000.0f, -20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 23, 40000.0f, 0.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 34, -40000.0f, 0.0f)};
  for (uint8_t id : {15, 17, 20, 21, 22, 24, 35})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  const std::vector<etctest::Placement> doors = {{kEtcDoor, 10, {-40000.0f, 0.0f, 40000.0f, 1.0f}, {}}};
  return room_test::GameRoomFile(areas, {},
                                 {0, 8, 10, 13, 14, 27, 28, 53, 59, 60, 61, 62, 67, 68, 71, 76, 79, 80, 81, 82}, 107,
                                 room_test::R226Blocks(), doors);
}

// Room 0x22a's file: the device's and the lift's areas and the closing scene's area, set objects 47,
// 79 and 80.
inline Bytes R22aGameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 2, 20000.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 3, -20000.0f, 20000.0f),
      AreaAt(AREA_KIND_SCRIPT, 4, 20000.0f, -20000.0f), AreaAt(AREA_KIND_SCRIPT, 5, -20000.0f, -20000.0f),
      AreaAt(AREA_KIND_SCRIPT, 6, 40000.0f, 0.0f)};
  return room_test::GameRoomFile(areas, {}, {47, 79, 80}, 33, room_test::R22aBlocks());
}

// List 5: room 0x226's fight list, waves and reinforcements, made only by its scripts, far to the south.
inline Bytes R226List5() {
  std::vector<ListRow> rows;
  float x = -60000.0f;
  for (int n : {170, 171, 172, 174, 175, 176, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 191, 192, 195,
                196, 197})
    rows.push_back({n, x += 2500.0f, -60000.0f, false, 100, 0x226});
  return room_test::PlacementList(0x226, rows);
}

}  // namespace room_test::stage2_226
