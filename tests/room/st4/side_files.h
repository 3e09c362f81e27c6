// The room data files of the side story's rooms (0x405, 0x406, 0x40a to 0x40d, 0x40f, 0x410, 0x411) for
// their tests, the fuzz target and the benchmark, free of the test framework.
#pragma once

#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// Room 0x405's blocks: the player's event hooks (27 and 28, or 29 to 34 in scenario kind 2).
inline std::map<int, Bytes> R405Blocks() {
  std::map<int, Bytes> blocks;
  for (int b = 27; b <= 34; ++b) blocks[b] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R405File(const std::vector<int>& absent = {}) { return BlocksFile(35, R405Blocks(), absent); }

// Room 0x406's blocks: the player's event hooks (27 to 32, or 33 to 42 in scenario kind 2).
inline std::map<int, Bytes> R406Blocks() {
  std::map<int, Bytes> blocks;
  for (int b = 27; b <= 42; ++b) blocks[b] = worldtest::Motion(30, {});
  return blocks;
}
inline Bytes R406File(const std::vector<int>& absent = {}) { return BlocksFile(43, R406Blocks(), absent); }

// Room 0x40a's block 29: the player's climb in from room 0x406, 60 frames.
inline std::map<int, Bytes> R40aBlocks() { return {{29, worldtest::Motion(60, {})}}; }
inline Bytes R40aFile(const std::vector<int>& absent = {}) { return BlocksFile(30, R40aBlocks(), absent); }

// Rooms 0x40b, 0x40c, 0x40d, 0x40f, 0x410 and 0x411 take no block of their own.
inline Bytes SidePlainFile() { return BlocksFile(4, {}); }

}  // namespace room_test
