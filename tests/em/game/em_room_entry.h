// A placement of a built room's ".esl" list, as the enemy types' game-loop tests write them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "prog/enemy/lib/em_set.h"

namespace em_test {

struct RoomEntry {
  uint8_t id = 0, variant = 0, startKind = 0, behaviour = 0;
  uint32_t flags = 0;
  uint16_t hp = 100;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  uint16_t room = 0;
  int16_t territory = 0;  // the sight word (0: none)
  float yaw = 0.0f;       // radians (0: facing +z)
};

// Entry n of the list, enabled, at (x, y, z) of its room, facing the yaw.
inline void WriteRoomEntry(std::vector<uint8_t>& list, uint8_t n, const RoomEntry& r) {
  const auto u16 = [](uint8_t* at, uint16_t v) { at[0] = static_cast<uint8_t>(v), at[1] = static_cast<uint8_t>(v >> 8); };
  const auto position = [](float v) { return static_cast<uint16_t>(static_cast<int16_t>(v / EM_SET_POSITION_SCALE)); };
  uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * n;
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = r.id;
  e[EM_SET_ENTRY_VARIANT] = r.variant;
  e[EM_SET_ENTRY_START_KIND] = r.startKind;
  e[EM_SET_ENTRY_BEHAVIOUR] = r.behaviour;
  std::memcpy(e + EM_SET_ENTRY_FLAGS, &r.flags, 4);
  u16(e + EM_SET_ENTRY_HP, r.hp);
  u16(e + EM_SET_ENTRY_POSITION, position(r.x));
  u16(e + EM_SET_ENTRY_POSITION + 2, position(r.y));
  u16(e + EM_SET_ENTRY_POSITION + 4, position(r.z));
  u16(e + EM_SET_ENTRY_ROTATION + 2, static_cast<uint16_t>(static_cast<int16_t>(r.yaw / EM_SET_ANGLE_SCALE)));
  u16(e + EM_SET_ENTRY_ROOM, r.room);
  u16(e + EM_SET_ENTRY_TERRITORY, static_cast<uint16_t>(r.territory));
}

}  // namespace em_test
