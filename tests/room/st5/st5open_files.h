// The room data files of stage 5's opening rooms (0x500 to 0x503) for their tests, the fuzz target and
// the benchmarks, free of the test framework.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x500's blocks: the door's bar (26, 27), the thrown part (33, 34), the devices' motions (37 to
// 43), the figure's model, textures and three model data (47 to 51), its motions (52 to 56, 60), the
// traversal motions (57, 58) and the main event's route network (59, a filler the route check refuses
// unless given); 30-frame motions.
inline std::map<int, Bytes> R500Blocks(const Bytes& route = {}) {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{26, ChainModel(1)}, {27, worldtest::TexturePack()}, {33, ChainModel(1)},
                              {34, worldtest::TexturePack()}, {47, ChainModel(2)}, {48, worldtest::TexturePack()}};
  for (int n : {49, 50, 51}) blocks[n] = ChainModel(1);
  for (int n : {37, 38, 39, 40, 41, 42, 43, 52, 53, 54, 55, 56, 57, 58, 60}) blocks[n] = motion;
  if (!route.empty()) blocks[59] = route;
  return blocks;
}
inline Bytes R500File(const std::vector<int>& absent = {}) { return BlocksFile(61, R500Blocks(), absent); }

// Room 0x501 and room 0x502 take no block of their own.
inline Bytes R501File() { return BlocksFile(4, {}); }
inline Bytes R502File() { return BlocksFile(4, {}); }

// Room 0x503's frame model and its textures (31, 32).
inline std::map<int, Bytes> R503Blocks() { return {{31, ChainModel(2)}, {32, worldtest::TexturePack()}}; }
inline Bytes R503File(const std::vector<int>& absent = {}) { return BlocksFile(33, R503Blocks(), absent); }

}  // namespace room_test
