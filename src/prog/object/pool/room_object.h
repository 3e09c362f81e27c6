// RoomObject: the base class of every room object (props, thrown and flying objects, casings, debris,
// door bars, the held weapon and the weapon modules' projectiles, and the room's set objects). A kind
// class derives from it and gives it a Move; objects live in the slots of one of the two room-object
// pools (obj_pool.h) and are built there by the factory (obj_factory.h).
#pragma once

#include <cstdint>

#include "prog/world/objects/model_object.h"

// The unit class byte (ModelObject::modelKind) of every room object; scenery placements overwrite it.
enum : uint8_t { MODEL_KIND_ROOM_OBJECT = 1 };

class RoomObject : public ModelObject {
 public:
  // The model base, then live and moved every frame, unit class 1.
  RoomObject();
  // At the first level of a cut-scene lock (argument 0); empty in the base. Kinds that must not
  // outlive a lock release themselves here.
  virtual void OnEventLock(int) {}

  // The pool's serial at construction: it grows with every object a pool builds and never repeats
  // within a run (BaseObject::slotSerial is the world core's own stamp beside it).
  uint32_t serial = 0;
};
