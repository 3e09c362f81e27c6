// A room's moving part (a gate, a shutter, a turntable) driven from the room's per-frame function:
// the scripts start it one way or the other and poll its state; the room's own routine moves it and
// settles it. A start refuses when the part already rests at that end or already moves that way.
#pragma once

#include <cstdint>

// The routine: idle, moving toward end 1, moving toward end 0.
enum : uint8_t { ROOM_PART_IDLE = 0, ROOM_PART_TO_END1 = 1, ROOM_PART_TO_END0 = 2 };
// The state: at rest at end 0, at rest at end 1, moving.
enum : int32_t { ROOM_PART_AT_END0 = 0, ROOM_PART_AT_END1 = 1, ROOM_PART_MOVING = 2 };

struct RoomPart {
  uint8_t routine = ROOM_PART_IDLE;
  uint8_t step = 0;
  uint8_t valid = 0;  // the part's objects are there; an invalid part neither starts nor moves
  int32_t state = ROOM_PART_AT_END0;
  uint32_t sound = 0;  // the tracked sound while it moves
};

// Starts the part toward an end (ROOM_PART_TO_END1 or ROOM_PART_TO_END0); false when refused.
bool RoomPartStart(RoomPart* part, uint8_t routine);
// The part at rest at an end (its final pose is the caller's): routine and step 0, its sound stopped.
void RoomPartSettle(RoomPart* part, int32_t state);
