// Rooms 0x216 to 0x219's data files for the game loop (their suite's and the whole-game walk's), list 4
// and the core package.
#pragma once

#include "player/player_blocks.h"
#include "prog/scenario/area/area_items.h"
#include "room/room_files.h"
#include "room/room_game_files.h"

namespace room_test::stage2_216 {

constexpr uint16_t kItemFlag = 70;

// Room 0x216's file: the item area 128 at (0, 20000), the gate's area 1 and the silenced 5 and 6 far
// off, the gate, its mark and the turntables' nine parts.
inline Bytes R216GameFile() {
  scene_test::AreaDef item = AreaAt(AREA_KIND_ITEM, 128 - AREA_ITEM_ID_BIAS, 0.0f, 20000.0f);
  // An item area's shape stands round its item's place.
  item.data = {{AREA_ITEM_POSITION, scene_test::F32s({0.0f, kFloor, 20000.0f, 1.0f})},
               {AREA_ITEM_FLAG, scene_test::U16(kItemFlag)}};
  item.base = -500.0f;
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_PRESENCE, 1, 60000.0f, 0.0f, 500.0f)};
  for (int id : {5, 6}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id, 500.0f));
  return GameRoomFile(areas, {item}, {10, 11, 47, 48, 49, 90, 91, 92, 101, 102, 103}, 2, {});
}

// Room 0x217's file: the lever's area 5 at (0, 20000), the others far off, the platform, a few gears,
// the targets and the lever.
inline Bytes R217GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 5, 0.0f, 20000.0f)};
  areas[0].trigger = AREA_TRIGGER_TOUCH;
  for (int id : {1, 9, 10}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id, 500.0f));
  return GameRoomFile(areas, {}, {38, 40, 41, 82, 131, 132, 133, 134, 135, 136}, 2, {});
}

// Room 0x218's file: the fight's start zone 3 round the entry point, areas 0, 2 and 4 far off, the
// gates and the hanging objects' blocks.
inline Bytes R218GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_PRESENCE, 3, 0.0f, 0.0f, 3000.0f)};
  for (int id : {0, 2, 4}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, 5000.0f * id, 500.0f));
  return GameRoomFile(areas, {}, {40, 41}, 30, R218Blocks());
}

// Room 0x219's file: the departures' areas 2 and 3, the door's area 4 far off, the door, the hidden
// set objects and the lift's blocks.
inline Bytes R219GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 2, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 3, 20000.0f, 0.0f)};
  areas.push_back(AreaAt(AREA_KIND_SCRIPT, 4, 60000.0f, 60000.0f, 500.0f));
  areas.back().trigger = 0;
  return GameRoomFile(areas, {}, {23, 24, 25, 39, 45}, 35, R219Blocks());
}

// List 4 (rooms 0x211 to 0x219): room 0x216's waves and keeper and room 0x218's fight, made only by the
// rooms' scripts, in rows far to the south.
inline Bytes R216List4() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n : {185, 184, 186, 180, 178, 179, 232}) rows.push_back({n, x += 2000.0f, -50000.0f, false, 1, 0x216});
  x = -40000.0f;
  for (int n : {1, 17, 18, 19}) rows.push_back({n, x += 2000.0f, -55000.0f, false, 1, 0x218});
  return PlacementList(0x216, rows);
}

}  // namespace room_test::stage2_216
