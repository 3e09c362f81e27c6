/*
 * Turns the current room number into a tint class and a shade class through ordered range rules,
 * and applies the class's grey level to a unit. The class is worked out anew on each call, so
 * nothing has to be refreshed when the room changes.
 */
#include "prog/object/etc/room_tint.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/runtime/memory/work.h"

namespace {

// Rows are tint classes, columns the caller's colour index. Column 0 is 0 in each row, so index 0
// always removes the tint.
constexpr uint8_t kLevels[ROOM_TINT_CLASSES][ROOM_TINT_COLOURS] = {
    {0, 150, 0, 150, 0, 0, 0, 90, 0, 50, 32, 32, 32, 32, 30, 40, 50},
    {0, 50, 0, 16, 0, 0, 0, 90, 0, 16, 32, 32, 32, 32, 30, 40, 50},
    {0, 45, 0, 40, 0, 0, 0, 90, 0, 30, 32, 32, 32, 32, 30, 40, 50},
    {0, 64, 0, 64, 0, 0, 0, 90, 0, 40, 32, 32, 32, 32, 30, 40, 50},
    {0, 80, 0, 80, 0, 0, 0, 90, 0, 70, 32, 40, 20, 32, 30, 40, 50},
};

// A rule of the tint class: rooms from first to last (inclusive) give the class; the first match wins.
struct RoomRange {
  uint16_t first, last;
  uint8_t value;
};
// Single rooms must stay ahead of the wide ranges that contain them: 0x106 gives 4 only because it
// comes before 0x100 to 0x10B, which gives 0.
constexpr RoomRange kTintRules[] = {
    {0x400, 0x400, 0}, {0x403, 0x403, 0}, {0x402, 0x402, 3}, {0x404, 0x411, 1}, {0x331, 0x331, 2},
    {0x108, 0x108, 1}, {0x502, 0x502, 1}, {0x106, 0x106, 4}, {0x507, 0x507, 4}, {0x102, 0x102, 2},
    {0x109, 0x109, 2}, {0x119, 0x119, 2}, {0x10A, 0x10A, 2}, {0x10B, 0x10B, 2}, {0x327, 0x327, 2},
    {0x30F, 0x30F, 2}, {0x334, 0x334, 2}, {0x31D, 0x31D, 2}, {0x501, 0x501, 2}, {0x100, 0x10B, 0},
    {0x10C, 0x11E, 1}, {0x509, 0x509, 1}, {0x503, 0x503, 1}, {0x508, 0x508, 1}, {0x50A, 0x50A, 1},
    {0x200, 0x22A, 3}, {0x50C, 0x510, 3}, {0x300, 0xFFFF, 1},
};
constexpr RoomRange kShadeRules[] = {
    {0x100, 0x10B, 0}, {0x119, 0x119, 0}, {0x200, 0x22A, 0}, {0x50C, 0x510, 0},
    {0x10C, 0x11E, 1}, {0x300, 0x4FF, 1}, {0x508, 0xFFFF, 1},
};

template <size_t N>
int Classify(const RoomRange (&rules)[N], uint16_t room) {
  for (const RoomRange& r : rules)
    if (room >= r.first && room <= r.last) return r.value;
  // Rooms in a gap, such as 0x22B, get class 0.
  return 0;
}

uint16_t Room() { return g_SystemWork->game.currentRoom; }

}  // namespace

int RoomTintClass() { return Classify(kTintRules, Room()); }

int RoomShadeClass() { return Classify(kShadeRules, Room()); }

uint8_t RoomTintLevel(int tintClass, int index) {
  if (tintClass < 0 || tintClass >= static_cast<int>(ROOM_TINT_CLASSES)) return 0;
  if (index < 0 || index >= static_cast<int>(ROOM_TINT_COLOURS)) return 0;
  return kLevels[tintClass][index];
}

// In room 0x106 the class is 4, so index 1 gives level 80 in all three bytes and sets the flag.
void EtcApplyTint(EnemyBase* unit, int index) {
  if (!unit) return;
  const uint8_t level = RoomTintLevel(RoomTintClass(), index);
  unit->tint[0] = unit->tint[1] = unit->tint[2] = level;
  if (level)
    unit->flags |= EM_FLAG_TINTED;
  else
    unit->flags &= ~EM_FLAG_TINTED;
}
