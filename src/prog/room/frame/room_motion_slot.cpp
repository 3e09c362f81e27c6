/*
 * Plays a room motion through a slot that is bound on demand.
 */
#include "prog/room/frame/room_motion_slot.h"

#include "prog/room/frame/room_script.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"

bool RoomMotionPlay(ModelObject* unit, MotionData* slot, int block, uint32_t blend, uint32_t flags) {
  if (!unit) return false;
  // Once base is set, block is ignored, so use one slot per block.
  if (!slot->base && !RoomMotionBind(slot, block)) return false;
  ModelMotSet(unit, slot, blend, 0, flags, nullptr);
  return true;
}
