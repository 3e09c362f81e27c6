// The room data files of rooms 0x50c to 0x512 for their tests, the game-loop suite, the fuzz target and
// the benchmarks: each room's own blocks at their indices (motions, collision tables, door bars, the
// player's event blocks), fillers elsewhere, the blocks named absent refused.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x50c: the partner's waiting motion (28).
inline std::map<int, Bytes> R50cBlocks() { return {{28, worldtest::Motion(60, {})}}; }
inline Bytes R50cFile(const std::vector<int>& absent = {}) { return BlocksFile(29, R50cBlocks(), absent); }

// Room 0x50d: the traversal motion (31).
inline std::map<int, Bytes> R50dBlocks() { return {{31, worldtest::Motion(40, {})}}; }
inline Bytes R50dFile(const std::vector<int>& absent = {}) { return BlocksFile(32, R50dBlocks(), absent); }

// Rooms 0x50e and 0x511: no block of their own.
inline Bytes R50eFile() { return BlocksFile(4, {}); }

// Room 0x50f: the lift's collision tables (1 main, 14 enemy walls; entry 1 taken), the doors' bar
// (27, 28) and the player's ride on the lift (29).
inline std::map<int, Bytes> R50fBlocks() {
  const Bytes table = MeshTable(2, WallMesh(30000.0f, 15000.0f, 17000.0f, 3500.0f, 2000.0f));
  return {{1, table}, {14, table}, {27, ChainModel(2)}, {28, worldtest::TexturePack()}, {29, worldtest::Motion(40, {})}};
}
inline Bytes R50fFile(const std::vector<int>& absent = {}) { return BlocksFile(30, R50fBlocks(), absent); }

// Room 0x510: the hall's collision tables (1 main, entries 1 to 3; 14 enemy walls, entries 1 and 2) and
// door 15's bar (27, 28).
inline std::map<int, Bytes> R510Blocks() {
  const Bytes wall = WallMesh(-70000.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return {{1, MeshTable(4, wall)}, {14, MeshTable(3, wall)}, {27, ChainModel(2)}, {28, worldtest::TexturePack()}};
}
inline Bytes R510File(const std::vector<int>& absent = {}) { return BlocksFile(29, R510Blocks(), absent); }

// Room 0x512: the four blocks of the player's event record (27 to 30).
inline std::map<int, Bytes> R512Blocks() {
  std::map<int, Bytes> blocks;
  for (int n = 27; n <= 30; ++n) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R512File(const std::vector<int>& absent = {}) { return BlocksFile(31, R512Blocks(), absent); }

}  // namespace room_test
