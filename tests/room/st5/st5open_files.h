// The room data files of stage 5's opening rooms (0x500 to 0x503) for their tests, the fuzz target and
// the benchmarks, free of the test framework.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x501 and room 0x502 take no block of their own.
inline Bytes R501File() { return BlocksFile(4, {}); }
inline Bytes R502File() { return BlocksFile(4, {}); }

// Room 0x503's frame model and its textures (31, 32).
inline std::map<int, Bytes> R503Blocks() { return {{31, ChainModel(2)}, {32, worldtest::TexturePack()}}; }
inline Bytes R503File(const std::vector<int>& absent = {}) { return BlocksFile(33, R503Blocks(), absent); }

}  // namespace room_test
