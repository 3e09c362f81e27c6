// Room 0x222's data file for the game loop (its suite's and the whole-game walk's), and lists 4 and 5.
#pragma once

#include "room/room_game_files.h"
#include "room/st2/r22x_m_files.h"

namespace room_test::stage2_222 {

// Room 0x222's file: the wake's area 6 at (0, -20000), the hall's 5 and the yaw areas far off, the
// prompts' areas far off, its set objects and blocks.
inline Bytes R222GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 6, 0.0f, -20000.0f)};
  for (int id : {5, 7, 8}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (int id : {1, 9, 10}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {1, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 26, 37, 38, 39, 41, 42, 43, 46},
                                 28, room_test::R222Blocks());
}

// List 4: r222's three enemies and its reinforcements, made by the room's scripts, far to the south.
inline Bytes R222List4() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n : {20, 21, 22, 25, 26, 27}) rows.push_back({n, x += 3000.0f, -50000.0f, false, 100, 0x222});
  return room_test::PlacementList(0x222, rows);
}

// List 5: r223's guards, made by the room's binds.
inline Bytes R222List5() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n : {212, 217, 218, 219, 207, 224}) rows.push_back({n, x += 3000.0f, -50000.0f, false, 100, 0x223});
  return room_test::PlacementList(0x223, rows);
}

}  // namespace room_test::stage2_222
