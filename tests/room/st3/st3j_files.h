// The room data files of rooms 0x31a, 0x31d, 0x321 and 0x325 for their tests, the fuzz target and the
// benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x321's blocks: the scenery model and its textures (27, 28) and its motion (29).
inline std::map<int, Bytes> R321Blocks() {
  return {{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {29, worldtest::Motion(30, {})}};
}
inline Bytes R321File(const std::vector<int>& absent = {}) { return BlocksFile(30, R321Blocks(), absent); }

// Rooms 0x31a, 0x31d and 0x325 take no block of their own: a file of a few filler blocks.
inline Bytes St3jPlainFile() { return BlocksFile(4, {}); }

}  // namespace room_test
