// The placement list of a test-built room: one entry written as the stage's list reader takes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "prog/enemy/lib/em_set.h"

namespace em_room_test {

struct Placement {
  uint8_t id = 0, variant = 0, kind = 0;
  uint32_t flags = 0;
  uint16_t hp = 100;
  float x = 0.0f, z = 0.0f;
  uint16_t room = 0;
  int16_t sight = 0;  // the territory word (0: none)
};

// Entry n of the list, enabled.
inline void Place(std::vector<uint8_t>& list, uint8_t n, const Placement& p) {
  uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * n;
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = p.id;
  e[EM_SET_ENTRY_VARIANT] = p.variant;
  e[EM_SET_ENTRY_START_KIND] = p.kind;
  std::memcpy(e + EM_SET_ENTRY_FLAGS, &p.flags, 4);
  e[EM_SET_ENTRY_HP] = static_cast<uint8_t>(p.hp), e[EM_SET_ENTRY_HP + 1] = static_cast<uint8_t>(p.hp >> 8);
  const auto px = static_cast<int16_t>(p.x / EM_SET_POSITION_SCALE), pz = static_cast<int16_t>(p.z / EM_SET_POSITION_SCALE);
  e[EM_SET_ENTRY_POSITION] = static_cast<uint8_t>(px), e[EM_SET_ENTRY_POSITION + 1] = static_cast<uint8_t>(px >> 8);
  e[EM_SET_ENTRY_POSITION + 4] = static_cast<uint8_t>(pz), e[EM_SET_ENTRY_POSITION + 5] = static_cast<uint8_t>(pz >> 8);
  e[EM_SET_ENTRY_ROOM] = static_cast<uint8_t>(p.room), e[EM_SET_ENTRY_ROOM + 1] = static_cast<uint8_t>(p.room >> 8);
  e[EM_SET_ENTRY_TERRITORY] = static_cast<uint8_t>(p.sight), e[EM_SET_ENTRY_TERRITORY + 1] = 0;
}

}  // namespace em_room_test
