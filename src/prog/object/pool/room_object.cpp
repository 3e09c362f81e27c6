/*
 * Builds the base room object: live, active and of class 1.
 */
#include "prog/object/pool/room_object.h"

RoomObject::RoomObject() {
  flags |= UNIT_LIVE | UNIT_ACTIVE;
  modelKind = MODEL_KIND_ROOM_OBJECT;
}
