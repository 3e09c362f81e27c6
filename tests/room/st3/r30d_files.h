// The room data file of room 0x30d for its tests, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x30d's blocks: the cranks' model and textures (35, 36) and their motions (37, 38 and 40); the
// player's and the partner's motions left out (their steps then wait on nothing).
inline std::map<int, Bytes> R30dBlocks() {
  const Bytes motion = worldtest::Motion(30, {});
  return {{35, ChainModel(2)}, {36, worldtest::TexturePack()}, {37, motion}, {38, motion}, {40, motion}};
}
inline Bytes R30dFile(const std::vector<int>& absent = {}) { return BlocksFile(45, R30dBlocks(), absent); }

}  // namespace room_test
