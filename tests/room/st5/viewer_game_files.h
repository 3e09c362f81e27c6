// The lift hall's (0x532) data file for the game loop (its suite's and the whole-game walk's) and list
// 18.
#pragma once

#include "room/room_game_files.h"
#include "room/st5/viewer_files.h"
#include "prog/scenario/area/area_handlers.h"

namespace room_test::stage5_532 {

using scenario_test::Bytes;

// Room 0x532: wave A's area 9 at (0, 20000); the stops' call areas far off; blocks of its own.
inline Bytes R532GameFile() {
  std::vector<scene_test::AreaDef> areas{AreaAt(AREA_KIND_SCRIPT, 9, 0.0f, 20000.0f, 1200.0f)};
  float x = -30000.0f;
  for (uint8_t id : {0, 1, 17}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, x += 4000.0f, -30000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {}, 45, room_test::R532Blocks());
}
inline Bytes PlainFile() { return room_test::GameRoomFile({}, {}, {}, 4, {}); }

// List 18 (rooms 0x51f to 0x534): the hall's start and wave A's entries, made only by its scripts, far
// south.
inline Bytes List18() {
  std::vector<ListRow> rows;
  float x = -60000.0f;
  for (int n : {93, 94, 96, 95, 97, 98, 99, 100, 101, 102, 103, 114}) rows.push_back({n, x += 1500.0f, -60000.0f, false, 100, 0x532});
  return room_test::PlacementList(0x532, rows);
}

}  // namespace room_test::stage5_532
