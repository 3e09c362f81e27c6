/*
 * Starts and settles a moving part; the movement itself is left to the caller.
 */
#include "prog/room/frame/room_part.h"

#include "prog/room/frame/room_script.h"

bool RoomPartStart(RoomPart* part, uint8_t routine) {
  if (!part->valid || part->routine == routine) return false;
  // A moving part matches neither end, so it can be reversed midway, with step restarting at 0.
  const int32_t end = routine == ROOM_PART_TO_END1 ? ROOM_PART_AT_END1 : ROOM_PART_AT_END0;
  if (part->state == end) return false;
  part->state = ROOM_PART_MOVING;
  part->routine = routine;
  part->step = 0;
  return true;
}

void RoomPartSettle(RoomPart* part, int32_t state) {
  part->state = state;
  part->routine = ROOM_PART_IDLE;
  part->step = 0;
  RoomSoundStop(&part->sound);
}
