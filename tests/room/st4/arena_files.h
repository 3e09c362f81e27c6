// The arenas' room data files for their tests, the fuzz target and the benchmarks (free of the test
// framework): the blocks each arena takes by index (the start record's block, the machine's model,
// textures and motions of r403 and r404, a 100-frame ride), the room's placeholder entries and the wave
// flags held.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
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

// Enemy-set entries 0 to 254 of the room, enabled, of the placeholder id (what the benchmarks and the
// fuzz target make).
inline void ArenaEntriesFor(uint16_t room) {
  for (int n = 0; n < 255; ++n) {
    uint8_t* e = g_SystemWork->game.enemySet[n];
    std::memset(e, 0, EM_SET_ENTRY_SIZE);
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = EM_ID_PLACEHOLDER;
    e[EM_SET_ENTRY_ROOM] = static_cast<uint8_t>(room);
    e[EM_SET_ENTRY_ROOM + 1] = static_cast<uint8_t>(room >> 8);
  }
}
// Every wave flag (global flags 64 to 95) set; the area pass clears them each frame.
inline void ArenaWavesOn() {
  for (uint32_t n = 64; n < 96; ++n) FlagArraySet(n);
}

}  // namespace room_test
