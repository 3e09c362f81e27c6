// The data package of module em09 built by code: its body, every motion (60 frames; the attacks' key
// tables mark frames 10 to 20 as strike frames) and the attack table of four rows.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "enemy/enemy_packs.h"
#include "prog/enemy/modules/em09/em09.h"

namespace enemy_test {

// The id the test's module row gives it (its hit points are its own: not a partner kind).
enum : uint8_t { EM09_TEST_ID = 0x30 };

inline Bytes Em09AttackTable(uint32_t rows = EM09_ATTACK_ROWS) {
  const float reach[4] = {400.0f, 400.0f, 400.0f, 250.0f};
  const uint16_t damage[4] = {300, 300, 500, 400}, flags[4] = {4, 0, 0, 0};
  Bytes t(rows * EM09_ATTACK_ROW_SIZE, 0);
  for (uint32_t r = 0; r < rows && r < 4; ++r) {
    uint8_t* p = t.data() + r * EM09_ATTACK_ROW_SIZE;
    uint32_t bits;
    std::memcpy(&bits, &reach[r], 4);
    DwrStoreLE32(p, bits);
    DwrStoreLE32(p + 4, 8);
    p[8] = static_cast<uint8_t>(damage[r]), p[9] = static_cast<uint8_t>(damage[r] >> 8);
    p[10] = static_cast<uint8_t>(flags[r]), p[11] = 0;
    DwrStoreLE32(p + 12, 10);
  }
  return t;
}

// A key table of 60 frames whose frames 10 to 20 carry the strike bit.
inline Bytes Em09StrikeKeys() {
  std::vector<std::pair<uint8_t, uint16_t>> entries;
  for (uint16_t f = 0; f < 60; ++f) entries.push_back({static_cast<uint8_t>(f >= 10 && f <= 20 ? 1 : 0), uint16_t(f * 64)});
  return worldtest::FrameTable(entries);
}

inline PackBuilder Em09Pack() {
  PackBuilder p(EM09_SLOTS);
  p.Slot(EM09_SLOT_BODY, BodyModel()).Slot(EM09_SLOT_TEXTURE, worldtest::TexturePack());
  for (uint32_t s = EM09_SLOT_IDLE; s < EM09_SLOT_KEYS_FIRST; ++s)
    if (s != EM09_SLOT_ATTACKS) p.Slot(s, StandMotion(60));
  for (uint32_t s = EM09_SLOT_KEYS_FIRST; s < EM09_SLOTS; ++s) p.Slot(s, Em09StrikeKeys());
  p.Slot(EM09_SLOT_ATTACKS, Em09AttackTable());
  return p;
}

// An em09 on the package, as the factory builds it from a module row given to it; its set-up not run.
inline Em09* BuildEm09(Bytes& pack) {
  Em09* u = BuildOnPack<Em09>(pack, Em09Create);
  if (u) u->id = EM09_TEST_ID;
  return u;
}

}  // namespace enemy_test
