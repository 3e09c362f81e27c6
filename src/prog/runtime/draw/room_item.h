// The room item table: for each of the 256 item ids of the current room, the two data blocks that
// the room's "ITM" block holds for it. Rooms and trigger areas look pickups up here.
#pragma once

#include <cstdint>

enum : uint32_t { ROOM_ITEM_IDS = 256, ITM_HEADER_SIZE = 16, ITM_ID_RECORD = 8 };

// Each block with the bytes from it to the end of the "ITM" block.
struct RoomItmEntry {
  const uint8_t* first;
  const uint8_t* second;
  uint32_t firstLength, secondLength;
};

// At every room load: a zeroed table from the current memory area.
void RoomItmTableAlloc();
void RoomItmTableFree();
// Fills the table from an "ITM" block after checking every count and offset against its length;
// ROOM_BLOCK_TAKEN, ROOM_BLOCK_NONE (null block) or ROOM_BLOCK_REFUSED (the table is left empty).
// Only the low 8 bits of an id index the table; a later entry replaces an earlier one.
int RoomItmTableFill(const uint8_t* block, uint32_t length);
// Stores the first data block; answers 1 only when both are set (the second is stored only when
// the first is). The lengths, when asked for, are stored with their blocks (0 for a missing one).
int RoomItmGet(uint32_t id, const uint8_t** first, const uint8_t** second, uint32_t* firstLength = nullptr,
               uint32_t* secondLength = nullptr);
