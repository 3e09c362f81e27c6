// The room data files of rooms 0x317 and 0x318 for their tests, the fuzz target and the benchmarks.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x317 takes no block of its own: fillers only.
inline Bytes R317File(const std::vector<int>& absent = {}) { return BlocksFile(30, {}, absent); }

// Room 0x318's file: the emitters' model (29: five joints, parts 2 and 4 the beam's ends) and textures
// (30), and 300-frame motions for every stage's beams (31 to 40, 62 to 76, 94 to 104); the player's
// motions left out (his steps then wait on nothing).
inline std::map<int, Bytes> R318Blocks() {
  std::map<int, Bytes> blocks = {{29, ChainModel(5)}, {30, worldtest::TexturePack()}};
  const Bytes motion = worldtest::Motion(300, {});
  for (int b = 31; b <= 40; ++b) blocks[b] = motion;
  for (int b = 62; b <= 76; ++b) blocks[b] = motion;
  for (int b = 94; b <= 104; ++b) blocks[b] = motion;
  return blocks;
}
inline Bytes R318File(const std::vector<int>& absent = {}) { return BlocksFile(135, R318Blocks(), absent); }

}  // namespace room_test
