// Rooms 0x226 and 0x22a's data files for their tests, the fuzz target and the bench.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"

namespace room_test {

// Room 0x22a's file: the device's model and textures (27, 28), its motions up and down (29, 30) and the
// player's (31, 32), 40 frames each.
inline std::map<int, Bytes> R22aBlocks() {
  std::map<int, Bytes> blocks{{27, ChainModel(2)}, {28, worldtest::TexturePack()}};
  for (int n : {29, 30, 31, 32}) blocks[n] = worldtest::Motion(40, {});
  return blocks;
}
inline Bytes R22aFile(const std::vector<int>& absent = {}) { return BlocksFile(33, R22aBlocks(), absent); }

// Room 0x226's file: the main and wall collision tables (blocks 1 and 14, entries 0 to 5 and 0 to 7), the cart's
// model and textures (27, 28), the pumping motion (40, 60 frames) with its eight speeds' key tables (41
// to 48: 60 frames at speed 0, 5 fewer at each faster one), the falls, duck and crash jump (50 to 52),
// the cart's start and intro motions (53, 63), the obstacles' (60, 61), the barricade bar (86, 87), the
// pit camera (92), the second ride's jump (101, 60 frames), struggle, success and failure (102 to 104)
// and the time-out's motions (105, 106); the ride vehicle's set-up motion (62) and its shot meshes
// (block 14's entries 6 and 7).
inline std::map<int, Bytes> R226Blocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  std::map<int, Bytes> blocks{{1, MeshTable(6, wall)},  {14, MeshTable(8, wall)}, {27, ChainModel(2)},
                              {28, worldtest::TexturePack()}, {86, ChainModel(2)}, {87, worldtest::TexturePack()}};
  blocks[40] = worldtest::Motion(60, {});
  for (int k = 0; k < 8; ++k) blocks[41 + k] = KeyTable(static_cast<uint16_t>(60 - 5 * k));
  for (int n : {50, 51, 52, 53, 60, 61, 62, 63, 92, 102, 103, 104, 105, 106}) blocks[n] = worldtest::Motion(30, {});
  blocks[101] = worldtest::Motion(60, {});
  return blocks;
}
inline Bytes R226File(const std::vector<int>& absent = {}) { return BlocksFile(107, R226Blocks(), absent); }

}  // namespace room_test
