// The room data file of room 0x30f for its tests, the fuzz target and the benchmarks: the vehicle's
// model (five parts: its deck is part 2) and textures (4, 5), its twelve motions, the player's climb
// and the partner's boarding, the creature's model, textures and motions, and the collision-mesh table
// (block 42, meshes 0 to 7).
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// The vehicle's motions run `segment` frames each; the creature's attack motions `attack` frames.
inline std::map<int, Bytes> R30fBlocks(int segment = 10, int attack = 40) {
  const Bytes motion = worldtest::Motion(segment, {}), creature = worldtest::Motion(attack, {});
  const Bytes short_ = worldtest::Motion(5, {});
  std::map<int, Bytes> b{{4, ChainModel(5)}, {5, worldtest::TexturePack()}, {21, ChainModel(2)},
                         {22, worldtest::TexturePack()},
                         {42, MeshTable(8, WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f))},
                         {12, short_}, {13, short_}, {68, short_}};
  for (int n : {6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 27}) b[n] = motion;
  for (int n : {19, 32, 35}) b[n] = creature;
  for (int n : {20, 28, 33, 34, 36, 37, 38}) b[n] = short_;
  return b;
}
inline Bytes R30fFile(const std::vector<int>& absent = {}, int segment = 10, int attack = 40) {
  return BlocksFile(69, R30fBlocks(segment, attack), absent);
}

}  // namespace room_test
