// What the rooms' fuzz targets share: a seed is the choice byte followed by the room's data file, and
// the choice byte's high four bits stand for four of the room's flags (bit 4 the first, bit 5 the
// second, ...), each through the room's own table.
#pragma once

#include <cstdint>

#include "prog/scenario/room/roomdata.h"
#include "scenario/tag_file.h"

inline scenario_test::Bytes FuzzRoomSeed(uint8_t choice, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{choice};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

// The room's flags (a room with a state: stage 0's have none) set from the choice byte's high four bits through its table of four flag numbers.
inline void FuzzRoomFlags(uint16_t room, uint8_t choice, const uint8_t (&flags)[4]) {
  uint32_t word = 0;
  for (int k = 0; k < 4; ++k)
    if (choice & (0x10u << k)) word |= 0x80000000u >> flags[k];
  if (RoomState* state = RoomGetState(room)) state->flags = word;
}
