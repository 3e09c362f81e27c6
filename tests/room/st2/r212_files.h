// Room 0x212's data file for its tests, the fuzz target and the bench: the main and wall collision
// tables (blocks 1 and 14, entries 0 to 9), the door bar's model and textures (27, 28) and the riders'
// motions (29, 30), the partner's reunion and call motions (31 to 36).
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"

namespace room_test {

inline std::map<int, Bytes> R212Blocks() {
  const Bytes table = MeshTable(10, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f));
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{1, table}, {14, table}, {27, ChainModel(2)}, {28, worldtest::TexturePack()}};
  for (int n = 29; n <= 36; ++n) blocks[n] = motion;
  return blocks;
}
inline Bytes R212File(const std::vector<int>& absent = {}) { return BlocksFile(37, R212Blocks(), absent); }

}  // namespace room_test
