// The room data files of rooms 0x30b and 0x30c for their tests, the fuzz target and the benchmarks.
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

// Room 0x30b's blocks: the claw's model and textures (27, 28) and its second part (36); its motions
// left out (the claw's steps then wait on nothing).
inline std::map<int, Bytes> R30bBlocks() {
  return {{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {36, ChainModel(2)}};
}
inline Bytes R30bFile(const std::vector<int>& absent = {}) { return BlocksFile(37, R30bBlocks(), absent); }

}  // namespace room_test
