// The room data files of rooms 0x31a, 0x31d, 0x321, 0x325 and 0x326 for their tests, the fuzz target and the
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

// Room 0x326's blocks: the player's event hooks (27, 28), the device's model and textures (29, 30), its
// two motions (31, 32) and the partner's event pair (33, 34).
inline std::map<int, Bytes> R326Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  return {{27, motion}, {28, motion}, {29, ChainModel(2)}, {30, worldtest::TexturePack()}, {31, motion}, {32, motion},
          {33, motion}, {34, motion}};
}
inline Bytes R326File(const std::vector<int>& absent = {}) { return BlocksFile(35, R326Blocks(), absent); }

// Rooms 0x31a, 0x31d and 0x325 take no block of their own: a file of a few filler blocks.
inline Bytes St3jPlainFile() { return BlocksFile(4, {}); }

}  // namespace room_test
