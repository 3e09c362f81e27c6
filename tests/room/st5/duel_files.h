// The room data files of rooms 0x518 to 0x51d for their tests, the game-loop suite, the fuzz target and
// the benchmarks: each room's own blocks at their indices (models, textures, motions, key tables),
// fillers elsewhere.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// A frame table of one entry (no event bits) at frame 0.
inline Bytes KeyTable() { return Bytes{1, 0, 0, 0, 0, 0, 0, 0}; }

// Room 0x518: the player's gun motion (30) of 160 frames, the gun's model, textures and motion (31 to 33),
// the devices' seven motions (34 to 40), the introductions' motion and key table (44, 45).
inline std::map<int, Bytes> R518Blocks() {
  std::map<int, Bytes> blocks{{30, worldtest::Motion(160, {})}, {31, ChainModel(2)}, {32, worldtest::TexturePack()},
                              {33, worldtest::Motion(30, {})},  {44, worldtest::Motion(30, {})}, {45, KeyTable()}};
  for (int n = 34; n <= 40; ++n) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R518File(const std::vector<int>& absent = {}) { return BlocksFile(46, R518Blocks(), absent); }

// Room 0x519: the scenery's model, textures and motion (27 to 29).
inline Bytes R519File(const std::vector<int>& absent = {}) {
  return BlocksFile(30, {{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {29, worldtest::Motion(30, {})}}, absent);
}

// Room 0x51b: the scenery's model, textures and motion (27 to 29), the player's event hook motion and
// key table (31, 32).
inline Bytes R51bFile(const std::vector<int>& absent = {}) {
  return BlocksFile(33, {{27, ChainModel(2)}, {28, worldtest::TexturePack()}, {29, worldtest::Motion(30, {})},
                         {31, worldtest::Motion(30, {})}, {32, KeyTable()}},
                    absent);
}

// Room 0x51c: the traversal row's eight motions (27 to 34).
inline Bytes R51cFile(const std::vector<int>& absent = {}) {
  std::map<int, Bytes> blocks;
  for (int n = 27; n <= 34; ++n) blocks[n] = worldtest::Motion(30, {});
  return BlocksFile(35, blocks, absent);
}

// Room 0x51d: the player's opening pose (27) of 40 frames.
inline Bytes R51dFile(const std::vector<int>& absent = {}) { return BlocksFile(28, {{27, worldtest::Motion(40, {})}}, absent); }

}  // namespace room_test
