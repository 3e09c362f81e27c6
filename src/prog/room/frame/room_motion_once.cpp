/*
 * Remembers refused motion blocks as bits in the caller's mask: block 3 sets 8.
 */
#include "prog/room/frame/room_motion_once.h"

#include "prog/room/frame/room_script.h"

bool RoomMotionBindOnce(MotionData* out, int block, uint64_t* refused) {
  // Blocks outside 0 to 63 get no bit and are tried each time.
  const uint64_t bit = block >= 0 && block < 64 ? uint64_t{1} << block : 0;
  if (*refused & bit) return false;
  if (RoomMotionBind(out, block)) return true;
  *refused |= bit;
  return false;
}
