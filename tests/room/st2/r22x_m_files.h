// Rooms 0x222 and 0x223's data files for their tests, the fuzz target and the bench. r222: the main
// and wall collision tables (blocks 1 and 14, entries 0 to 6) and the falling platforms' motion (27).
// r223: the lift's model and textures (27, 28), its motion (29) and the player's four event hooks
// (30 to 33).
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"

namespace room_test {

inline std::map<int, Bytes> R222Blocks() {
  const Bytes table = MeshTable(7, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f));
  return {{1, table}, {14, table}, {27, worldtest::Motion(30, {})}};
}
inline Bytes R222File(const std::vector<int>& absent = {}) { return BlocksFile(28, R222Blocks(), absent); }

inline std::map<int, Bytes> R223Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks = {{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {29, motion}};
  for (int n = 30; n < 34; ++n) blocks[n] = motion;
  return blocks;
}
inline Bytes R223File(const std::vector<int>& absent = {}) { return BlocksFile(34, R223Blocks(), absent); }

}  // namespace room_test
