// Floor sound areas: the room's "FSE" block of areas telling the footsteps, splashes and sound code
// what the floor under a point is made of, where sounds are muffled and where they are scaled.
// Bound at every room load and read during the room state.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum : uint8_t { FSE_FLOOR = 0, FSE_MUFFLE = 1, FSE_CONTROL = 2, FSE_SCALE = 3 };
enum : uint32_t {
  FSE_VERSION = 0x103,
  FSE_HEADER_SIZE = 16,
  FSE_ENTRY_SIZE = 132,
  FSE_GROUPS = 64,
  FSE_GROUP_ANY = 255,  // stored as index 64
  FSE_MATERIAL_WATER = 1,
};

struct FseEntry {
  uint8_t flags;  // bit 0 enabled
  uint8_t kind;   // FSE_FLOOR, FSE_MUFFLE, FSE_SCALE
  uint8_t id;
  uint8_t group;
  uint8_t reserved4[16];
  uint8_t shape[48];  // AreaShape
  uint8_t soundType;  // footstep sound index offset = type x 30
  uint8_t material;
  uint8_t reserved70;
  uint8_t usage;      // floor areas: bit 0 ordinary footsteps and splashes, bit 1 footsteps 16 to 19
  uint8_t reserved72[60];
};
static_assert(sizeof(FseEntry) == FSE_ENTRY_SIZE && alignof(FseEntry) == 1);

// Clears the state and binds the room's block after checking its tag "FSE", its version 0x103 and
// its entries against its length. ROOM_BLOCK_TAKEN, ROOM_BLOCK_NONE (null), or ROOM_BLOCK_REFUSED
// (the room then has no areas and every query answers null). Script calls write the entries' flags.
int RoomFseInit(uint8_t* block, uint32_t length);
// The first enabled entry of the current group and the kind whose area holds the position raised by
// 300; floor areas must also share a bit of the usage mask. Null outside the room state (game state
// 3), while status word 1 has 0x10000000, or without a block.
const FseEntry* RoomFseFind(uint8_t kind, const Vec4* position, uint8_t mask);
FseEntry* RoomFseGet(uint8_t id);
bool RoomFseEnable(uint8_t id, int on);
// 0 to 63, or 255; anything else is refused.
bool RoomFseGroupSet(uint32_t group);
uint32_t RoomFseGroupGet();
bool RoomFseGroupDefaults(uint32_t group, uint8_t soundType, uint8_t material);
// The group defaults of the current group, used where no area matches.
uint8_t RoomFseDefaultSoundType();
uint8_t RoomFseDefaultMaterial();
