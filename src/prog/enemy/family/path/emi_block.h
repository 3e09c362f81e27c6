// The room's enemy marker points: the room data block "EMI" (a u32 count, 12 bytes the family does not
// read, then 64-byte points: f32 x, y, z, w, f32 yaw, u8 kind, sub-kind, parameter A, parameter B, 40
// bytes of other enemy types), kept with its length as the room load hands it over and refused when
// its count does not fit. The breakable points' state byte is the one byte a character writes. And the special jump block that the set-up of rooms 0x513 and 0x532 stores.
//
// Both are answered only while the room data they came with is loaded.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum : uint32_t { EMI_HEADER_SIZE = 16, EMI_POINT_SIZE = 64 };
// Point kinds the family reads.
enum : uint8_t { EMI_KIND_JUMP = 1, EMI_KIND_ESCAPE = 5, EMI_KIND_GATHER = 12, EMI_KIND_GROUP = 15 };
// Type 0x31's leap points: kind 17, sub-kind 0; parameter A 0 a take-off, 1 a landing; parameter B the
// pair number that joins them.
enum : uint8_t { EMI_KIND_LEAP = 17, EMI_LEAP_TAKE_OFF = 0, EMI_LEAP_LANDING = 1 };
// Sub-kinds: jump points 0 and 1 (the two approach sides) and 2 (a throw point); escape points 0 exit
// and 1 entry; group points 0 wait, 1 target and 2 trigger.
enum : uint8_t {
  EMI_JUMP_SIDE_A = 0, EMI_JUMP_SIDE_B = 1, EMI_JUMP_THROW = 2,
  EMI_ESCAPE_EXIT = 0, EMI_ESCAPE_ENTRY = 1,
  EMI_GROUP_WAIT = 0, EMI_GROUP_TARGET = 1, EMI_GROUP_TRIGGER = 2,
};

struct EmiPoint {
  Vec4 position;
  float yaw;
  uint8_t kind, subKind, paramA, paramB;
};

// The number of points of the current room (0 without a kept block), and point n.
uint32_t EmiPointCount();
bool EmiPointGet(uint32_t n, EmiPoint* out);
// Point n's state byte (parameter A) written into the kept block; false, with nothing written, when no
// block of the loaded room is kept or the point lies past its count.
bool EmiPointSetState(uint32_t n, uint8_t state);
// Point n's kind byte written into the kept block (kind 0 switches the point off); false, with nothing
// written, as for the state byte.
bool EmiPointSetKind(uint32_t n, uint8_t kind);

// The jump block: kept with its length (a null or empty block is refused, "jump block: ..."); whether
// one is stored for the current room.
int EmJumpBlockSet(const void* block, uint32_t length);
bool EmJumpBlockStored();

// The room's enemy marker points ("EMI") as the room load hands them over (null: none): the block back
// when it is kept, null when it is refused (too short for its count; the room plays on without markers).
void* EmiBlockTake(void* block, uint32_t length);
