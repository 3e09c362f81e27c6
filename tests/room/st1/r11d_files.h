// Room 0x11d's data file for its tests, the fuzz target and the bench: the room's effect data (27),
// the landed unit's script motion (31) and the carrier's held model and textures (33, 34); and its
// enemy points, point 52 an escape point beside the key door.
#pragma once

#include <map>
#include <vector>

#include "effect/eff_blocks.h"
#include "em/em_packs.h"
#include "room/room_files.h"

namespace room_test {

inline std::map<int, Bytes> R11dBlocks() {
  return {{27, efftest::EffBlock(efftest::Block{})},
          {31, worldtest::Motion(30, {})},
          {33, ChainModel(2)},
          {34, worldtest::TexturePack()}};
}
inline Bytes R11dFile(const std::vector<int>& absent = {}) { return BlocksFile(35, R11dBlocks(), absent); }

// Points 0 to 52, each of kind 12 but point 52 (kind `last`).
inline Bytes R11dPoints(uint8_t last = 5) {
  std::vector<em_test::EmiPointDef> points(52, em_test::EmiPointDef{0.0f, 0.0f, 0.0f, 0.0f, 12, 0, 0});
  points.push_back({1000.0f, 0.0f, 1000.0f, 0.0f, last, 0, 0});
  return em_test::EmiBlock(points);
}

}  // namespace room_test
