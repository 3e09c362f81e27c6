// The second scenario's opening rooms' data files for the game loop (their suite's and the whole-game
// walk's): rooms 0x500 to 0x503 and list 13.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "room/room_game_files.h"
#include "room/st5/st5open_files.h"

namespace room_test::stage5_500 {

// A flag area raising global flag n while the player stands in it.
inline scene_test::AreaDef GlobalFlagArea(int id, uint32_t n, float x, float z) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_FLAG, id, x, z);
  a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
            {AREA_FLAG_NUMBER, scene_test::U16(static_cast<uint16_t>(n))}};
  return a;
}

// Room 0x500's file: the main event's area 44 at (0, 20000), wave A's flag area at (20000, 0), the
// throws' area 24 and target area 21 far off, set object 30 and the room's blocks.
inline Bytes R500GameFile() {
  return GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 44, 0.0f, 20000.0f), GlobalFlagArea(90, 70, 20000.0f, 0.0f),
                       AreaAt(AREA_KIND_PRESENCE, 24, -60000.0f, -60000.0f),
                       AreaAt(AREA_KIND_SCRIPT, 21, -60000.0f, 60000.0f)},
                      {}, {30}, 61, room_test::R500Blocks());
}

// Room 0x501's file: the bridge's area 3 at (0, 20000), area 7 at (20000, 0), area 8 at (-20000, 0),
// the quiet area 4 far off, the bridge (set object 37).
inline Bytes R501GameFile() {
  return GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 3, 0.0f, 20000.0f), AreaAt(AREA_KIND_SCRIPT, 7, 20000.0f, 0.0f),
                       AreaAt(AREA_KIND_SCRIPT, 8, -20000.0f, 0.0f), AreaAt(AREA_KIND_PRESENCE, 4, 60000.0f, 60000.0f)},
                      {}, {37}, 4, {});
}

// Room 0x502's file: the pedestal's area 10 at (0, 20000), the dial and gates (set objects 49 to 51),
// the platform (200) and the prize's item area 130 beside the pedestal.
inline Bytes R502GameFile() {
  scene_test::AreaDef prize = AreaAt(AREA_KIND_ITEM, 130 - AREA_ITEM_ID_BIAS, 60000.0f, 60000.0f, 500.0f);
  scene_test::AreaDef pedestal = AreaAt(AREA_KIND_SCRIPT, 10, 0.0f, 20000.0f);
  pedestal.trigger = AREA_TRIGGER_ACTION;
  return GameRoomFile({pedestal}, {prize}, {49, 50, 51, 200}, 4, {});
}

// Room 0x503's file: the lock's area 8 at (0, 20000), the rings and their pointers, the two objects.
inline Bytes R503GameFile() {
  return GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 8, 0.0f, 20000.0f), AreaAt(AREA_KIND_PRESENCE, 5, 60000.0f, 60000.0f)},
                      {}, {1, 2, 25, 26, 27, 48, 49, 50}, 33, room_test::R503Blocks());
}

// List 13 (rooms 0x500 to 0x503): wave A's seven and the main event's first (entry 61) in room 0x500,
// made only by the room's script.
inline Bytes OpeningList() {
  std::vector<ListRow> rows;
  for (int n : {25, 26, 27, 30, 31, 32, 33})
    rows.push_back({n, 3000.0f * static_cast<float>(n - 28), -20000.0f, false, 100, 0x500});
  rows.push_back({61, -30000.0f, -30000.0f, false, 100, 0x500});
  return room_test::PlacementList(0x500, rows);
}

}  // namespace room_test::stage5_500
