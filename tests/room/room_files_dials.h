// The data files of stage 1's rooms 0x117, 0x119 and 0x11b built by code, free of the test framework
// (the tests, the fuzz target's seeds and the benchmarks share them).
#pragma once

#include <map>
#include <vector>

#include "effect/eff_blocks.h"
#include "room/room_files.h"

namespace room_test {

// Room 0x119's file: the barriers' walls (27 main, 28 second, 29 cracked) and the giant's poles' model
// and textures (30, 31).
inline std::map<int, Bytes> R119Blocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  return {{27, wall}, {28, wall}, {29, wall}, {30, ChainModel(2)}, {31, worldtest::TexturePack()}};
}
inline Bytes R119File(const std::vector<int>& absent = {}) { return BlocksFile(32, R119Blocks(), absent); }

// Room 0x11b's file: the roamers' model and textures (27, 28) and their four motions (29 to 32).
inline std::map<int, Bytes> R11bBlocks() {
  std::map<int, Bytes> blocks{{27, ChainModel(2)}, {28, worldtest::TexturePack()}};
  for (int n : {29, 30, 31, 32}) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R11bFile(const std::vector<int>& absent = {}) { return BlocksFile(33, R11bBlocks(), absent); }

// Room 0x117's file: the handle's model and textures (27, 28), its motions and the player's (29 to 36).
inline std::map<int, Bytes> R117Blocks() {
  std::map<int, Bytes> blocks{{27, ChainModel(2)}, {28, worldtest::TexturePack()}};
  for (int n = 29; n <= 36; ++n) blocks[n] = worldtest::Motion(40, {});
  return blocks;
}
inline Bytes R117File(const std::vector<int>& absent = {}) { return BlocksFile(37, R117Blocks(), absent); }

// Room 0x11e's file: the traps' effect data holding debris model 32 (30), their carried model (31) and its four motions (32 to 35), the walls' collision
// (36 main, 37 second, 38 both of walls 2 and 3) and the partner's three look motions (39 to 41).
inline std::map<int, Bytes> R11eBlocks() {
  const Bytes wall = WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f);
  efftest::Block effects;
  effects.models.push_back({32, ChainModel(1), worldtest::TexturePack(), {}});
  std::map<int, Bytes> blocks{{30, efftest::EffBlock(effects)}, {31, ChainModel(2)}, {36, wall}, {37, wall}, {38, wall}};
  for (int n : {32, 33, 34, 35, 39, 40, 41}) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R11eFile(const std::vector<int>& absent = {}) { return BlocksFile(42, R11eBlocks(), absent); }

}  // namespace room_test
