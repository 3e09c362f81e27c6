// The room data files of rooms 0x30a to 0x30c for their tests, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x30c's blocks: the partner's motions (27, 31 to 34 and 36, 30 frames), the scene object's
// model and textures (28, 29) and its motion (30, 40 frames).
inline std::map<int, Bytes> R30cBlocks() {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{28, ChainModel(2)}, {29, worldtest::TexturePack()}, {30, worldtest::Motion(40, {})}};
  for (int n : {27, 31, 32, 33, 34, 36}) blocks[n] = motion;
  return blocks;
}
inline Bytes R30cFile(const std::vector<int>& absent = {}) { return BlocksFile(37, R30cBlocks(), absent); }

}  // namespace room_test
