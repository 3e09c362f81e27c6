/*
 * Registers the shown slots with the draw tables and counts them; the owners' callbacks run later,
 * through a shared adapter that gets the slot as its data.
 */
#include "prog/world/sprite/sprite_slots.h"

#include "prog/runtime/memory/work.h"

namespace {

WorldSpriteSlot g_slots[WORLD_SPRITE_SLOTS];
uint32_t g_drawn = 0;
constexpr uint16_t kRoomsDrawnNear[2] = {0x100, 0x104};

// Reads the slot when the table runs and does not look at the flags again, so a slot hidden after
// registration still draws.
void SlotDraw(void* data) {
  const auto* slot = static_cast<const WorldSpriteSlot*>(data);
  if (slot->draw) slot->draw(slot->owner);
}

}  // namespace

WorldSpriteSlot* WorldSpriteSlotGet(uint32_t n) { return n < WORLD_SPRITE_SLOTS ? &g_slots[n] : nullptr; }
uint32_t WorldSpriteDrawnCount() { return g_drawn; }

void WorldSpriteSlotsClear() {
  // The callback and owner stay, so an owner must refill them before showing the slot again.
  for (WorldSpriteSlot& s : g_slots) s.flags = 0;
}

void WorldSpriteCountersReset() { g_drawn = 0; }

void SpriteSlotsDraw() {
  const uint16_t room = g_SystemWork->game.currentRoom;
  const uint32_t table =
      room == kRoomsDrawnNear[0] || room == kRoomsDrawnNear[1] ? WORLD_SPRITE_TABLE_NEAR : WORLD_SPRITE_TABLE;
  for (WorldSpriteSlot& s : g_slots)
    if (s.flags & WORLD_SPRITE_SHOWN) {
      DrawRegister(&s, SlotDraw, table, 0);
      ++g_drawn;
    }
}
