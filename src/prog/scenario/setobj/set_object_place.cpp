/*
 * Looks up the placement record by table index and reads its position at offset 0 and rotation at
 * 0x10, three floats each, into `out`.
 */
#include "prog/scenario/setobj/set_object_place.h"

#include "prog/runtime/draw/room_block.h"
#include "prog/scenario/setobj/set_object.h"

bool SetObjGetPlacement(int index, SetObjPlacement* out) {
  const uint8_t* r = SetObjFindRecord(index);
  if (!r) return false;
  auto load = [r](uint32_t at, float w) {
    return Vec4{RoomBlockLoadF32(r + at), RoomBlockLoadF32(r + at + 4), RoomBlockLoadF32(r + at + 8), w};
  };
  out->position = load(0, 1.0f);
  out->rotation = load(0x10, 0.0f);
  return true;
}
