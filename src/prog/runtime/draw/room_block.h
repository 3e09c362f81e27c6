// Shared by the readers of room data blocks ("SAR", "ITM", "FSE"): the blocks come from room files,
// so every count and offset is checked against the block's length before use. A refused block is
// reported through the warning logger and in RoomBlockLastError, and the reader answers
// ROOM_BLOCK_REFUSED so that the caller sees it.
#pragma once

#include <bit>
#include <cstdint>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/memory/vecmath.h"

enum : int {
  ROOM_BLOCK_TAKEN = 1,
  ROOM_BLOCK_NONE = 0,      // no block given: the room has none
  ROOM_BLOCK_REFUSED = -1,  // the block is bad; the room goes on without it
};

// The message of the last refusal ("" when none yet), e.g. "FSE block: 3 entries of 132 bytes from
// offset 16 need 412 bytes, the block has 300".
const char* RoomBlockLastError();
// Records and logs a refusal of the named block; answers ROOM_BLOCK_REFUSED.
int RoomBlockRefuse(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether count entries of a size from an offset fit in a block of the given length.
bool RoomBlockFits(uint32_t length, uint32_t offset, uint64_t count, uint32_t entrySize);

inline float RoomBlockLoadF32(const uint8_t* p) { return std::bit_cast<float>(DwrLoadLE32(p)); }

// The containment test of the 48-byte area shapes in the blocks (the world core's AreaShapeContains
// unless replaced, e.g. by tests).
using AreaContainsFn = int (*)(const uint8_t* shape, const Vec4* point);
void RoomAreaTestSet(AreaContainsFn test);
int RoomAreaContains(const uint8_t* shape, const Vec4* point);
