// Rooms 0x220, 0x221 and 0x229's data files for their tests, the fuzz target and the bench: r221's
// lever model and textures (blocks 28, 29) and the player's and the lever's motions (30 to 33); r220
// and r229 take no block of their own.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"

namespace room_test {

inline Bytes R220File(const std::vector<int>& absent = {}) { return BlocksFile(4, {}, absent); }

inline std::map<int, Bytes> R221Blocks() {
  const Bytes motion = worldtest::Motion(120, {});
  return {{28, ChainModel(2)}, {29, worldtest::TexturePack()}, {30, motion}, {31, motion}, {32, motion}, {33, motion}};
}
inline Bytes R221File(const std::vector<int>& absent = {}) { return BlocksFile(34, R221Blocks(), absent); }

inline Bytes R229File(const std::vector<int>& absent = {}) { return BlocksFile(4, {}, absent); }

}  // namespace room_test
