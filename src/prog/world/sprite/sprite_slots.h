// The world core's sprite slots: eight slots that an owner fills with its drawing callback and marks
// shown (WORLD_SPRITE_SHOWN); the frame draw registers every shown slot, in ordering table 11 in rooms
// 0x100 and 0x104 and table 6 elsewhere. The room load and the soft reset clear their flags.
#pragma once

#include <cstdint>

#include "prog/runtime/draw/draw_register.h"

enum : uint32_t { WORLD_SPRITE_SLOTS = 8 };
enum : uint8_t { WORLD_SPRITE_SHOWN = 0x20 };
enum : uint32_t { WORLD_SPRITE_TABLE_NEAR = 11, WORLD_SPRITE_TABLE = 6 };

struct WorldSpriteSlot {
  uint8_t flags = 0;
  DrawCallback draw = nullptr;  // run with the owner when the table runs
  void* owner = nullptr;
};

// Slot n, or null past the eight.
WorldSpriteSlot* WorldSpriteSlotGet(uint32_t n);
// Slots registered for drawing since the frame's counters were reset.
uint32_t WorldSpriteDrawnCount();

// The sprite slots cleared, and their per-frame counters.
void WorldSpriteSlotsClear();
void WorldSpriteCountersReset();

// Registers the sprite slots marked visible.
void SpriteSlotsDraw();
