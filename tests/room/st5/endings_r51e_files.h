// Room 0x51e's data file for its tests and the fuzz target: the traversal rows' motions (blocks 62 to
// 71), the gunman's model, his two further nodes and hands (72 to 78, the first with 23 joints for the
// five targets), his weapon (79, 80), the creature's two parts and its node (90 to 93, 2 joints) and the
// fight's motions (81 to 88, 94 to 99, 101, 102). The motions run 140 frames, past the creature's 130.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace endings_test {

inline std::map<int, room_test::Bytes> R51eBlocks() {
  using room_test::Bytes;
  const Bytes motion = worldtest::Motion(140, {}), texture = worldtest::TexturePack();
  std::map<int, Bytes> blocks{{72, room_test::ChainModel(23)}, {73, texture}, {74, room_test::ChainModel(2)},
                              {75, texture}, {76, room_test::ChainModel(2)}, {77, room_test::ChainModel(2)},
                              {78, texture}, {79, room_test::ChainModel(2)}, {80, texture},
                              {90, room_test::ChainModel(2)}, {91, room_test::ChainModel(2)},
                              {92, room_test::ChainModel(2)}, {93, texture}};
  for (int n = 62; n <= 71; ++n) blocks[n] = motion;
  for (int n : {81, 82, 83, 84, 85, 86, 87, 88, 94, 95, 96, 97, 98, 99, 101, 102}) blocks[n] = motion;
  return blocks;
}
inline room_test::Bytes R51eFile(const std::vector<int>& absent = {}) {
  return room_test::BlocksFile(103, R51eBlocks(), absent);
}

}  // namespace endings_test

