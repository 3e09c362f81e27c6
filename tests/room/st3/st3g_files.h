// The room data files of rooms 0x310 and 0x311 for their tests, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x310's blocks: the hanging motions (27 to 31) left out, so that the player's and the partner's
// grabs end at once (the test characters play no motion).
inline Bytes R310File(const std::vector<int>& absent = {}) { return BlocksFile(32, {}, absent); }

// Room 0x311's blocks: the machine's model and textures (27, 28; eleven parts, the strike's part 10)
// and its working motion (30, 30 frames), the control's model and textures (31, 32); the other motions
// left out (each wait on them ends at once).
inline std::map<int, Bytes> R311Blocks() {
  return {{27, ChainModel(11)}, {28, worldtest::TexturePack()}, {30, worldtest::Motion(30, {})},
          {31, ChainModel(2)}, {32, worldtest::TexturePack()}};
}
inline Bytes R311File(const std::vector<int>& absent = {}) { return BlocksFile(41, R311Blocks(), absent); }

}  // namespace room_test
