// Rooms 0x224 and 0x225's data files for their tests, the fuzz target and the bench. r224: the
// player's event blocks (27, 28), the device's model, textures and motion (29 to 31), the player's
// device motion (32, `deviceFrames` long), his three lever motions (34 to 36, 30 frames each) and the
// prop's model, textures and motion (38 to 40). r225: the player's crank motion (27) and its eight key
// tables (28 to 35, 120 - 15 k frames), the crank's (38, 39 to 46), the inserted item's model and
// textures (47, 48) and the prop's (49, 50) with its three motions (51 to 53).
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"

namespace room_test {

inline std::map<int, Bytes> R224Blocks(int deviceFrames = 200) {
  const Bytes motion = worldtest::Motion(30, {});
  std::map<int, Bytes> blocks{{27, motion},         {28, motion},
                              {29, ChainModel(2)},  {30, worldtest::TexturePack()},
                              {31, motion},         {32, worldtest::Motion(deviceFrames, {})},
                              {38, ChainModel(2)},  {39, worldtest::TexturePack()},
                              {40, motion}};
  for (int n : {34, 35, 36}) blocks[n] = motion;
  return blocks;
}
inline Bytes R224File(const std::vector<int>& absent = {}) { return BlocksFile(41, R224Blocks(), absent); }

inline std::map<int, Bytes> R225Blocks() {
  const Bytes motion = worldtest::Motion(120, {});
  std::map<int, Bytes> blocks{{27, motion},        {38, motion},
                              {47, ChainModel(2)}, {48, worldtest::TexturePack()},
                              {49, ChainModel(2)}, {50, worldtest::TexturePack()}};
  for (int k = 0; k < 8; ++k) {
    blocks[28 + k] = KeyTable(static_cast<uint16_t>(120 - 15 * k));
    blocks[39 + k] = KeyTable(static_cast<uint16_t>(120 - 15 * k));
  }
  for (int n : {51, 52, 53}) blocks[n] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R225File(const std::vector<int>& absent = {}) { return BlocksFile(54, R225Blocks(), absent); }

}  // namespace room_test
