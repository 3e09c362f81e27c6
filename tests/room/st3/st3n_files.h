// The room data file of room 0x320 for its tests, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x320's blocks: the collision meshes (1: entries 0 to 7; 14: the guns' wall), the door bars
// (28, 29), the gun model with three parts and its textures (30, 31), the player's action motion (36,
// 200 frames), the scenery's model, textures and motion (37 to 39).
inline std::map<int, Bytes> R320Blocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return {{1, MeshTable(8, wall)},       {14, MeshTable(2, wall)},
          {28, ChainModel(1)},           {29, worldtest::TexturePack()},
          {30, ChainModel(3)},           {31, worldtest::TexturePack()},
          {36, worldtest::Motion(200, {})}, {37, ChainModel(2)},
          {38, worldtest::TexturePack()}, {39, worldtest::Motion(60, {})}};
}
inline Bytes R320File(const std::vector<int>& absent = {}) { return BlocksFile(40, R320Blocks(), absent); }

}  // namespace room_test
