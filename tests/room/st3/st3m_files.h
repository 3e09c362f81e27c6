// Room 0x31c's data file for its tests, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x31c's blocks: the pieces' and the gate's collision table (block 1, entries 0 to 9), the
// enemy-only walls (block 14, entries 0 to 6) and the targets' three models with their textures
// (blocks 28 to 33).
inline std::map<int, Bytes> R31cBlocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  std::map<int, Bytes> blocks{{1, MeshTable(10, wall)}, {14, MeshTable(7, wall)}};
  for (int n : {28, 30, 32}) blocks[n] = ChainModel(2), blocks[n + 1] = worldtest::TexturePack();
  return blocks;
}
inline Bytes R31cFile(const std::vector<int>& absent = {}) { return BlocksFile(34, R31cBlocks(), absent); }

}  // namespace room_test
