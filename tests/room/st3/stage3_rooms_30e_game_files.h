// Room 0x30e's data file for the game loop (its suite's and the whole-game walk's), and list 6.
#pragma once

#include "room/room_game_files.h"

namespace room_test::stage3_30e {

// Room 0x30e's file: a plain room (its set-up reads no block of its own).
inline Bytes R30eGameFile() { return room_test::GameRoomFile({}, {}, {}, 4, {}); }

// List 6: room 0x30e's two sets, the first placed at the load unless the room switches it off, the
// second made by the room, far to the south.
inline Bytes List6() {
  std::vector<ListRow> rows;
  float x = -40000.0f;
  for (int n = 112; n <= 117; ++n) rows.push_back({n, x += 3000.0f, -50000.0f, true, 100, 0x30e});
  for (int n = 118; n <= 123; ++n) rows.push_back({n, x += 3000.0f, -50000.0f, false, 100, 0x30e});
  return room_test::PlacementList(0x30e, rows);
}

}  // namespace room_test::stage3_30e
