// Stage 1's smaller late rooms' data files for the game loop (their suite's and the whole-game walk's):
// rooms 0x107, 0x10d, 0x10e, 0x111 to 0x113, and their placement list.
#pragma once

#include "prog/scenario/area/area_handlers.h"
#include "room/room_game_files.h"

namespace room_test {

// Room 0x107's file: the ambush areas 6 at (0, 20000), 7 and 8 far off, the scenery's set objects.
inline Bytes R107GameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 6, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_SCRIPT, 7, 60000.0f, 0.0f),
                                                  AreaAt(AREA_KIND_SCRIPT, 8, 60000.0f, 30000.0f)};
  std::vector<scene_test::AreaDef> all = areas;
  scene_test::AreaDef flag = AreaAt(AREA_KIND_FLAG, 41, -20000.0f, 0.0f);  // raises global flag 65
  flag.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
               {AREA_FLAG_NUMBER, scene_test::U16(65)}};
  all.push_back(flag);
  return GameRoomFile(all, {}, {50, 60, 70, 80, 90, 100}, 4, {});
}

// Rooms 0x10d, 0x10e, 0x111 and 0x112: the door area and set objects they take.
inline Bytes R10dGameFile() { return GameRoomFile({}, {}, {}, 4, {}); }

inline Bytes R10eGameFile() { return GameRoomFile({AreaAt(AREA_KIND_SCRIPT, 1, 60000.0f, 0.0f)}, {}, {}, 4, {}); }

inline Bytes R111GameFile() { return GameRoomFile({}, {}, {30}, 4, {}); }

inline Bytes R112GameFile() { return GameRoomFile({}, {}, {2, 6, 12, 13, 14, 15, 16, 17, 34, 37}, 4, {}); }

// Room 0x113's file: the flare's area 130 at (0, 20000), the door area far off.
inline Bytes R113GameFile() {
  const std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 130, 0.0f, 20000.0f),
                                                  AreaAt(AREA_KIND_SCRIPT, 2, 60000.0f, 0.0f)};
  return GameRoomFile(areas, {}, {8, 82, 83, 85, 87, 88, 89, 90, 91, 92}, 30, {}, PlacementsFarOff(kEtsBreakProp, {19}));
}

// The placement list of the rooms: room 0x107's ambush entry 239 and room 0x10e's 13 to 16, all
// made only by their scripts.
inline Bytes SmallRoomsList() {
  std::vector<ListRow> rows = {{239, -5000.0f, 20000.0f, false, 100, 0x107}};
  for (int entry : {13, 14, 15, 16}) rows.push_back({entry, 1000.0f * entry, -20000.0f, false, 100, 0x10e});
  return room_test::PlacementList(0x107, rows);
}

}  // namespace room_test
