// The room data files of the fortress rooms (0x513 to 0x517) for their tests, the game-loop suite, the
// fuzz target and the benchmark: each room's own blocks at their indices, fillers elsewhere.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x513: the gates' and walls' mesh tables (1: entries 9 to 12; 14: entries 1 to 9; the lift cars
// take 1 to 8 and 10 to 13), the lift car's
// model and textures (27, 28) with its loop of 1000 frames (32), the boarding motions of car and player
// (29 to 41) of 20, the traversal rows, the platforms' models and textures (45 to 48), the turrets'
// intro motions (55 to 62) and the set objects' and the player's room motions (71 to 77).
inline std::map<int, Bytes> R513Blocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  std::map<int, Bytes> blocks{{1, MeshTable(16, wall)}, {14, MeshTable(16, wall)},   {27, ChainModel(2)},
                              {28, worldtest::TexturePack()}, {32, worldtest::Motion(1000, {})}, {45, ChainModel(2)},
                              {46, worldtest::TexturePack()}, {47, ChainModel(2)},  {48, worldtest::TexturePack()}};
  for (int n = 29; n <= 41; ++n)
    if (n != 32) blocks[n] = worldtest::Motion(20, {});
  for (int n : {42, 43, 63, 64, 65, 66, 67, 68, 69, 70, 78, 79, 80, 81}) blocks[n] = worldtest::Motion(30, {});
  for (int n = 71; n <= 77; ++n) blocks[n] = worldtest::Motion(30, {});
  for (int n = 55; n <= 62; ++n) blocks[n] = worldtest::Motion(20, {});
  return blocks;
}
inline Bytes R513File(const std::vector<int>& absent = {}) { return BlocksFile(82, R513Blocks(), absent); }

// Room 0x514: the player's four event hooks (27 to 30).
inline std::map<int, Bytes> R514Blocks() {
  std::map<int, Bytes> blocks;
  for (int n = 27; n <= 30; ++n) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R514File(const std::vector<int>& absent = {}) { return BlocksFile(31, R514Blocks(), absent); }

// Rooms 0x515 to 0x517 take no block of their own.
inline Bytes PlainFile() { return BlocksFile(27, {}); }

}  // namespace room_test
