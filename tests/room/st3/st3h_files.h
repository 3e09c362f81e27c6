// The room data files of rooms 0x312, 0x315 and 0x316 for their tests, the fuzz target and the
// benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x315's blocks: the player's arrival motion (27) and the partner's (29), 30 frames each.
inline std::map<int, Bytes> R315Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  return {{27, motion}, {29, motion}};
}
inline Bytes R315File(const std::vector<int>& absent = {}) { return BlocksFile(30, R315Blocks(), absent); }

// Rooms 0x312 and 0x316 take no blocks of their own.
inline Bytes R312File() { return BlocksFile(4, {}); }
inline Bytes R316File() { return BlocksFile(4, {}); }

}  // namespace room_test
