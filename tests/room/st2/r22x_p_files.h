// Rooms 0x227 and 0x228's data files for their tests, the fuzz target and the bench. Room 0x227: the
// lift's main and wall collision tables (blocks 1 and 14, entries 0 and 1), the player's event hooks
// (30, 31) and the explosive cart's model and textures (32, 33). Room 0x228: the fight's collision
// tables (1 and 14).
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"

namespace room_test {

inline std::map<int, Bytes> R227Blocks() {
  const Bytes table = MeshTable(2, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f));
  const Bytes motion = worldtest::Motion(30, {});
  return {{1, table}, {14, table}, {30, motion}, {31, motion}, {32, ChainModel(2)}, {33, worldtest::TexturePack()}};
}
inline Bytes R227File(const std::vector<int>& absent = {}) { return BlocksFile(34, R227Blocks(), absent); }

inline std::map<int, Bytes> R228Blocks() {
  const Bytes table = MeshTable(2, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f));
  return {{1, table}, {14, table}};
}
inline Bytes R228File(const std::vector<int>& absent = {}) { return BlocksFile(16, R228Blocks(), absent); }

}  // namespace room_test
