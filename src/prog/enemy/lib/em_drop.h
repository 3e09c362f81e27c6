// Item drops: a character drops its given item once when it dies, or one the chooser picks when it was
// given none. The chooser adapts to the player (difficulty mode, rank, stage, player kind, the
// ammunition carried for the weapons owned, the healing stock) and keeps two counters for the whole
// run so that long runs without a drop or without healing are broken. Dropped items become item areas
// of the room (AreaDropItem).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EnemyBase;

enum : uint16_t {
  EM_DROP_NONE = 0xFFFF,
  EM_DROP_RANDOM = 0,
  EM_DROP_SPAWN_0x24 = 4096,  // creates a character of id 0x24 instead of an item
  EM_DROP_CHOSEN = 4097,      // 4097 and 4098: the chooser for id 0x10 (4098 with flags bit 0)
  EM_DROP_CHOSEN_MONEY = 4098,
  EM_DROP_FIXED_FIRST = 4099,  // 4099 to 4101: a fixed item by player kind
  EM_DROP_FIXED_LAST = 4101,
};
enum : int { EM_ITEM_MONEY = 120 };
enum : uint32_t { EM_CHOOSE_ALWAYS = 0x1 };  // the run counter does not suppress; money as the fallback

// Drops the unit's item once (its drop-done flag).
void EmDropItem(EnemyBase* unit);
// Drops a chosen item at the unit's position.
void EmDropRandom(EnemyBase* unit);
// 1 with the item and count when one was chosen for the character id.
int EmChooseDrop(uint8_t id, int* outItem, int* outCount, uint32_t flags);
// Keeps a carried visible item registered with the carried-item display.
void EmUpdateDropItem(EnemyBase* unit);
// In their rooms (0x21b; 0x30f and 0x334), 1 when a room object took the item.
int EmDropAtRoomObjectA(const Vec4* position, int item, int count);
int EmDropAtRoomObjectB(const Vec4* position, int item, int count);
// 1 when a room object gave the resting point; else 0 after adding the drop offset.
int EmDropPosAdjust(Vec4* position);
void EmSetDropOffset(float x, float y, float z, float w);
// A drop id through the resolution: 1 with the item and count to drop, 0 when nothing drops.
int EmDropResolve(int id, int* outItem, int* outCount, const Vec4* position, const Vec4* rotation);

// The supply scores the chooser (and the armed ally) read.
int EmAmmoScore();
int EmHealScore();
// The chooser's counters (run without a drop, visits without healing), and their reset.
uint32_t EmDropRunCounter();
uint32_t EmDropNoHealCounter();
void EmDropCountersReset();
