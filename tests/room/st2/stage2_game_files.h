// Stage 2's first rooms' data files for the game loop (their suite's and the whole-game walk's): rooms
// 0x200 to 0x204 and lists 1 to 3.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "room/room_game_files.h"

namespace room_test::stage2_200 {

constexpr int kSlotEntries[] = {74, 75, 76, 77, 78, 80, 81, 82, 84};

// Room 0x200's file: the ambush's area 0 at (10000, 0) with entries 100 and 102 beyond it, the turn's
// area 3 and the way ahead's 11 far off, the chapter end's area 4 at (0, 20000), the message area 2,
// area 8 of set object 54, item area 138, set objects 8, 9 and 54, and the ambush's walls.
inline Bytes R200GameFile() {
  const std::vector<scene_test::AreaDef> areas = {
      AreaAt(AREA_KIND_SCRIPT, 0, 10000.0f, 0.0f),     AreaAt(AREA_KIND_SCRIPT, 2, -40000.0f, 40000.0f),
      AreaAt(AREA_KIND_PRESENCE, 3, -40000.0f, 0.0f),  AreaAt(AREA_KIND_SCRIPT, 4, 0.0f, 20000.0f),
      AreaAt(AREA_KIND_PRESENCE, 8, 40000.0f, 40000.0f), AreaAt(AREA_KIND_PRESENCE, 11, 40000.0f, 0.0f)};
  const std::vector<scene_test::AreaDef> items = {AreaAt(AREA_KIND_PRESENCE, 138 - AREA_ITEM_ID_BIAS, 40000.0f, -40000.0f)};
  const Bytes wall = room_test::WallMesh(12000.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return GameRoomFile(areas, items, {8, 9, 54}, 16, {{1, wall}, {14, wall}});
}

// Room 0x204's file for the loop: the chapter end far off, the low zone 15, the drop zone 25 round
// (0, -40000), the alarm zone round the player's entry point, its scenery and its own blocks.
inline Bytes R204GameFile() {
  std::vector<scene_test::AreaDef> areas;
  for (uint8_t id : {2, 5, 6}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f + 5000.0f * id, 60000.0f, 500.0f));
  for (uint8_t id : {7, 9, 10, 11, 13, 15, 16, 17, 18, 19, 26})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id, 500.0f));
  // The alarm zone: flag 65 of the frame flags while the player stands round his entry point.
  scene_test::AreaDef zone = AreaAt(AREA_KIND_FLAG, 30, 0.0f, 10000.0f, 3000.0f);
  zone.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
               {AREA_FLAG_NUMBER, scene_test::U16(65)}};
  areas.push_back(zone);
  scene_test::AreaDef drop = AreaAt(AREA_KIND_PRESENCE, 25, 0.0f, -40000.0f, 6000.0f);
  drop.shape = AREA_SHAPE_QUAD, drop.height = 8000.0f;
  areas.push_back(drop);
  return GameRoomFile(areas, {}, {12, 20, 23, 24, 28, 52, 53, 54, 55, 57, 58, 59, 60, 61}, 43, room_test::R204Blocks());
}

// List 1 (room 0x200's): entries 100 and 102 beyond area 0, entry 100 one hit from death; the wave's
// seven (106 to 112), made only by the room's script, in a row far to the south.
inline Bytes R200AmbushList() {
  std::vector<ListRow> rows = {{100, 11000.0f, 500.0f, true, 1}, {102, 11000.0f, -500.0f}};
  for (int n = 106; n <= 112; ++n) rows.push_back({n, -6000.0f + 2000.0f * static_cast<float>(n - 106), -50000.0f, false});
  return PlacementList(0x200, rows);
}

// Room 0x201's file: the platform's raise on area 34 at (0, -20000); at (0, 20000) the slots' area 27,
// looked at with the action button, under three item-use areas for items 30, 31 and 57; the platform,
// shutter and drops as set objects; its own blocks.
inline Bytes R201GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 34, 0.0f, -20000.0f)};
  scene_test::AreaDef slots = AreaAt(AREA_KIND_SCRIPT, 27, 0.0f, 20000.0f);
  slots.trigger = AREA_TRIGGER_ACTION;
  areas.push_back(slots);
  for (uint16_t item : {30, 31, 57}) {
    scene_test::AreaDef use = AreaAt(AREA_KIND_ITEM_USE, 50 + item % 10, 0.0f, 20000.0f, 2000.0f);
    use.data = {{AREA_ITEM_USE_BIT, scene_test::U16(item)}};
    areas.push_back(use);
  }
  return GameRoomFile(areas, {}, {64, 83, 87, 92, 99}, 32, room_test::R201Blocks());
}

// Room 0x202's file: the jack's area 2 at (0, 20000), the collapse's area 4 at (-30000, 0), the rest
// far off (area 16 watching the partner too), the lift, launchers, yard and flaps as set objects, and
// its own blocks.
inline Bytes R202GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 4, -30000.0f, 0.0f)};
  for (uint8_t id : {5, 23, 24}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {3, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 21, 22, 25}) {
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
    if (id == 16) areas.back().checker = AREA_CHECK_PLAYER | AREA_CHECK_PARTNER;
  }
  for (uint8_t id : {19, 20}) {
    scene_test::AreaDef a = AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f);
    a.trigger = 0;  // the one-shots' prompts
    areas.push_back(a);
  }
  const std::vector<uint8_t> objects = {37, 44, 51, 52, 64, 65, 66, 67, 104, 106, 109, 110, 112, 122, 124};
  return GameRoomFile(areas, {}, objects, 50, room_test::R202Blocks());
}

// List 2 (rooms 0x201 to 0x204 before the siege): entry 48 of room 0x202, made only by its collapse.
inline Bytes R202YardList() { return PlacementList(0x202, {{48, -30000.0f, 5000.0f, false}}); }

// List 3: entries 74 to 84 but 79 and 83, in a row across the yard south of the player's place.
inline Bytes R204SiegeList() {
  std::vector<ListRow> rows;
  for (int k = 0; k < 9; ++k) rows.push_back({kSlotEntries[k], -20000.0f + 5000.0f * static_cast<float>(k), -15000.0f});
  return PlacementList(0x204, rows);
}

}  // namespace room_test::stage2_200
