// Rooms 0x327 and 0x31c's data files for the game loop (their suite's and the whole-game walk's), and list
// 7.
#pragma once

#include "prog/scenario/area/area_items.h"
#include "room/room_game_files.h"
#include "room/st3/st3m_files.h"
#include "room/st3/st3mid_files.h"

namespace room_test::stage3_327 {

// An area of a kind at (x, z) that fires at every entry (not once).
inline scene_test::AreaDef AreaAgainAt(uint8_t kind, int id, float x, float z, float radius = 800.0f) {
  scene_test::AreaDef a = room_test::AreaAt(kind, id, x, z, radius);
  a.trigger = AREA_TRIGGER_TOUCH;
  return a;
}

// Room 0x327 in the loop: gate B's area 3 at (20000, 0), gate A's area 4 at (0, 20000), the lock's area 6 at
// (-20000, 0), the checkpoint 27 at (0, -20000), the lift (set object 82) and the hidden scenery, item 116's
// model.
inline Bytes R327GameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAgainAt(AREA_KIND_SCRIPT, 3, 20000.0f, 0.0f), AreaAgainAt(AREA_KIND_SCRIPT, 4, 0.0f, 20000.0f),
      AreaAgainAt(AREA_KIND_SCRIPT, 6, -20000.0f, 0.0f), room_test::AreaAt(AREA_KIND_SCRIPT, 27, 0.0f, -20000.0f, 800.0f),
      room_test::AreaAt(AREA_KIND_PRESENCE, 12, 40000.0f, 40000.0f, 800.0f)};
  return room_test::GameRoomFile(areas, {}, {8, 82, 124, 125}, 4, {}, {}, {}, room_test::R327Items());
}

// Room 0x31c in the loop from its key items on: the panel's area 16 far off, item area 129 (its item flag
// 60) at (0, 20000), the escape's area 24 at (20000, 0), the exit's area 0 and the route's item area 130 far
// off; the pieces and the gate set, levers 17 and 18, door 8, the room's blocks.
inline Bytes R31cMidGameFile() {
  const std::vector<scene_test::AreaDef> areas = {room_test::AreaAt(AREA_KIND_SCRIPT, 0, 60000.0f, -37000.0f, 400.0f),
                                                  room_test::AreaAt(AREA_KIND_SCRIPT, 16, 60000.0f, -30000.0f, 400.0f),
                                                  room_test::AreaAt(AREA_KIND_SCRIPT, 24, 20000.0f, 0.0f, 800.0f),
                                                  room_test::AreaAt(AREA_KIND_SCRIPT, 28, 60000.0f, -20000.0f, 400.0f)};
  std::vector<scene_test::AreaDef> items;
  for (int id : {129, 130}) {
    scene_test::AreaDef a = room_test::AreaAt(AREA_KIND_ITEM, id - AREA_ITEM_ID_BIAS, id == 129 ? 0.0f : 60000.0f,
                                   id == 129 ? 20000.0f : -10000.0f, 800.0f);
    a.trigger = AREA_TRIGGER_TOUCH;
    a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(static_cast<uint16_t>(id - 69))}};
    items.push_back(a);
  }
  std::vector<etctest::Placement> scenery;
  for (uint16_t n : {17, 18}) scenery.push_back({14, n, {-50000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  scenery.push_back({13, 8, {40000.0f, 0.0f, 3000.0f, 1.0f}, {}});
  return room_test::GameRoomFile(areas, items,
                      {105, 106, 109, 120, 121, 123, 124, 125, 126, 127, 128, 140, 141, 145, 150, 151, 153, 154, 160,
                       180, 181, 200},
                      34, room_test::R31cBlocks(), scenery);
}

// List 7: entry 19 (the foe) in room 0x31c, made only by the room's script.
inline Bytes List7() { return room_test::PlacementList(0x31c, {room_test::ListRow{19, -20000.0f, -20000.0f, false, 100}}); }

}  // namespace room_test::stage3_327
