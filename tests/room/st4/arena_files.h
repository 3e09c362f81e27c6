// The arenas' room data files for their tests, the fuzz target and the benchmarks (free of the test
// framework): the blocks each arena takes by index (the start record's block, the machine's model,
// textures and motions of r403 and r404, a 100-frame ride), and for the game loop the placement list
// of each pair of arenas (list 11: 0x400 and 0x402; list 12: 0x403 and 0x404).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "room/room_files.h"
#include "world/world_fixtures.h"

namespace room_test {

// The blocks of an arena's file (the record's block filled with its index).
inline std::map<int, Bytes> ArenaBlocks(uint16_t room) {
  const auto record = [](int n) { return Bytes(16, static_cast<uint8_t>(n)); };
  switch (room) {
    case 0x400: return {{45, record(45)}};
    case 0x402: return {{36, record(36)}};
    case 0x403:
      return {{36, worldtest::Motion(100, {})}, {37, worldtest::Motion(100, {})},
              {38, worldtest::ModelBin({{255, 0, 0, 0}})}, {39, worldtest::TexturePack()},
              {40, worldtest::Motion(100, {})}, {41, worldtest::Motion(100, {})}, {42, record(42)}};
    case 0x404:
      return {{27, worldtest::Motion(100, {})}, {28, worldtest::Motion(100, {})},
              {29, worldtest::ModelBin({{255, 0, 0, 0}})}, {30, worldtest::TexturePack()},
              {31, worldtest::Motion(100, {})}, {32, worldtest::Motion(100, {})}, {33, record(33)},
              {34, record(34)}};
    default: return {};
  }
}
// The block count of an arena's file (past the last block it names).
inline uint32_t ArenaBlockCount(uint16_t room) {
  switch (room) {
    case 0x400: return 46;
    case 0x402: return 37;
    case 0x403: return 53;
    case 0x404: return 35;
    default: return 4;
  }
}
inline Bytes ArenaFile(uint16_t room, const std::vector<int>& absent = {}) {
  return BlocksFile(ArenaBlockCount(room), ArenaBlocks(room), absent);
}

}  // namespace room_test
