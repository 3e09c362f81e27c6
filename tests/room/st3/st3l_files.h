// The room data file of room 0x31b for its tests, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x31b's blocks: the four enemy-only walls (the table of block 14, entries 1 to 4), the machine's
// model and textures (35, 36) and idle motion (38), the hanging prop's model and textures (42, 43) and
// its three motions (44 to 46). The player's scene motions are left out (each wait on them ends at once).
inline std::map<int, Bytes> R31bBlocks() {
  return {{14, MeshTable(5, WallMesh(0.0f, -100.0f, 100.0f, 0.0f, 500.0f))},
          {35, ChainModel(2)}, {36, worldtest::TexturePack()}, {38, worldtest::Motion(30, {})},
          {42, ChainModel(2)}, {43, worldtest::TexturePack()}, {44, worldtest::Motion(30, {})},
          {45, worldtest::Motion(30, {})}, {46, worldtest::Motion(30, {})}};
}
inline Bytes R31bFile(const std::vector<int>& absent = {}) { return BlocksFile(47, R31bBlocks(), absent); }

}  // namespace room_test
