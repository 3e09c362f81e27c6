// The room data files of room 0x334 for its tests, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x334's blocks: the vehicle's model and textures (0, 1) and its twelve motions (2 to 7, 10 to
// 14, 23), the player's climb (8), the boss's three motions (15, 16, 24), its model and textures (17,
// 18), the riding partner's six (19 to 22, 35, 36) and the wall meshes (38, entries 1, 2, 6 and 7);
// 30-frame motions.
inline std::map<int, Bytes> R334Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{0, ChainModel(5)}, {1, worldtest::TexturePack()}, {17, ChainModel(2)},
                              {18, worldtest::TexturePack()},
                              {38, MeshTable(8, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f))}};
  for (int n : {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 23, 8, 15, 16, 24, 19, 20, 21, 22, 35, 36}) blocks[n] = motion;
  return blocks;
}
inline Bytes R334File(const std::vector<int>& absent = {}) { return BlocksFile(39, R334Blocks(), absent); }

}  // namespace room_test
