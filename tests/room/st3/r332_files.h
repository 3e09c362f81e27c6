// The room data files of room 0x332 for its tests, the game-loop case, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x332's blocks: the panels' wall meshes (14, entries 1 to 4), the devices' models and textures (27,
// 28, 59) with their idle and throw motions (29 to 32), the player's event hooks (33, 34), the stands'
// model, textures and sweep motion (35 to 37), the player's hang, climb, climb-up and fall (40 to 43: the
// hang 60 frames long), his device motions (48 to 51), the links' model and textures (52, 53) and their
// five motions (54 to 58). Motions are 30 frames but the hang's (60) and the throws' (90, longer than the
// player's dismount); the devices are five-joint chains (their head's reach from part 0 to part 4 is 120).
inline std::map<int, Bytes> R332Blocks() {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{14, MeshTable(5, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f))},
                              {27, ChainModel(5)}, {28, worldtest::TexturePack()}, {59, ChainModel(5)},
                              {35, ChainModel(1)}, {36, worldtest::TexturePack()}, {37, motion},
                              {52, ChainModel(2)}, {53, worldtest::TexturePack()}, {40, worldtest::Motion(60, {})}};
  for (int n : {29, 30, 33, 34, 41, 42, 43, 48, 49, 50, 51, 54, 55, 56, 57, 58}) blocks[n] = motion;
  for (int n : {31, 32}) blocks[n] = worldtest::Motion(90, {});
  return blocks;
}
inline Bytes R332File(const std::vector<int>& absent = {}) { return BlocksFile(60, R332Blocks(), absent); }

}  // namespace room_test
