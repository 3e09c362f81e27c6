// The rooms' data files built by code, free of the test framework (the tests and the fuzz target's
// seeds share them).
#pragma once

#include <algorithm>
#include <vector>

#include "scenario/tag_file.h"
#include "world/world_fixtures.h"

namespace room_test {

using scenario_test::Bytes;

// Room 0x100's file: the models and textures of its set objects and actor models, motions of 30
// frames where it takes them, fillers elsewhere, and the blocks named absent refused.
inline Bytes R100File(const std::vector<int>& absent = {}) {
  std::vector<scenario_test::Block> blocks;
  const Bytes motion = worldtest::Motion(30, {});
  for (int n = 0; n < 49; ++n) {
    Bytes bytes = {1, 2, 3, 4};
    if (n == 23 || n == 25 || n == 30 || n == 32 || n == 43) bytes = worldtest::ModelBin({{255, 0.0f, 0.0f, 0.0f}});
    if (n == 24 || n == 26 || n == 31 || n == 44) bytes = worldtest::TexturePack();
    if (n == 37 || n == 38 || n == 47 || n == 48) bytes = motion;
    blocks.push_back({"BLK", bytes});
  }
  Bytes file = scenario_test::TagFile(blocks);
  // An absent block's offset points past the file.
  for (int n : absent) scenario_test::PutLE32(file, 16 + 4 * n, static_cast<uint32_t>(file.size() + 16));
  return file;
}

}  // namespace room_test
