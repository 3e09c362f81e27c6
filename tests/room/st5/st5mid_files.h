// The room data files of rooms 0x504 to 0x50b for their tests, the game-loop suite, the fuzz target and
// the benchmarks: each room's own blocks at their indices (models, textures, motions, walls), fillers
// elsewhere.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x508: the cabins' model and textures (31, 32), the loop motions (33, 34) of 4500 frames, the
// boarding, station and alighting motions (37, 38, 41, 42) of 40, the path blocks (46, 47) and the
// traversal motion (50).
inline std::map<int, Bytes> R508Blocks() {
  std::map<int, Bytes> blocks{{31, ChainModel(2)}, {32, worldtest::TexturePack()}};
  for (int n : {33, 34}) blocks[n] = worldtest::Motion(4500, {});
  for (int n : {37, 38, 41, 42, 50}) blocks[n] = worldtest::Motion(40, {});
  return blocks;
}
inline Bytes R508File(const std::vector<int>& absent = {}) { return BlocksFile(51, R508Blocks(), absent); }

// Room 0x50a: the walls' meshes (30 walls 0 and 1, 31 their enemy walls, 32 walls 2 and 3) and the
// traversal motion (33).
inline std::map<int, Bytes> R50aBlocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return {{30, wall}, {31, wall}, {32, wall}, {33, worldtest::Motion(40, {})}};
}
inline Bytes R50aFile(const std::vector<int>& absent = {}) { return BlocksFile(34, R50aBlocks(), absent); }

// Room 0x50b: the hanging prop's model, textures and motions (27, 28; 29 to 31), the carried item's
// model and textures (32, 33).
inline std::map<int, Bytes> R50bBlocks() {
  std::map<int, Bytes> blocks{{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {32, ChainModel(1)},
                              {33, worldtest::TexturePack()}};
  for (int n : {29, 30, 31}) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R50bFile(const std::vector<int>& absent = {}) { return BlocksFile(34, R50bBlocks(), absent); }

// Room 0x507: the hanging prop's model, textures and motions (32, 33; 34 to 36).
inline std::map<int, Bytes> R507Blocks() {
  std::map<int, Bytes> blocks{{32, ChainModel(2)}, {33, worldtest::TexturePack()}};
  for (int n : {34, 35, 36}) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R507File(const std::vector<int>& absent = {}) { return BlocksFile(37, R507Blocks(), absent); }

// Rooms 0x504 to 0x506 and 0x509: no block of their own but the devices' motions (37 to 43), so their
// file is a table of fillers with motions there.
inline std::map<int, Bytes> SquareBlocks() {
  std::map<int, Bytes> blocks;
  for (int n = 37; n <= 46; ++n) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes SquareFile(const std::vector<int>& absent = {}) { return BlocksFile(48, SquareBlocks(), absent); }

}  // namespace room_test
