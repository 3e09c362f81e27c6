// What the world core asks of the object enemies: a door's stored facing, which the object camera turns by.
// The object enemies install their form at start-up (ObjemWorldPortInstall); tests bind their own. The least
// form is a room without doors.
#pragma once

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

class WorldObjemPort {
 public:
  virtual ~WorldObjemPort() = default;
  // A door character's closed yaw's forward axis (false: not a door, or none stored).
  virtual bool EmDoorDirection(const ModelObject* door, Vec4* out) = 0;
};

// Without the object enemies no door has a stored facing.
class WorldObjemLeast : public WorldObjemPort {
 public:
  // Without the doors (prog/objem/door).
  bool EmDoorDirection(const ModelObject*, Vec4*) override { return false; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WorldObjemPort& WorldObjemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WorldObjemPort& WorldObjemPortInstalled();
void WorldObjemPortInstall(WorldObjemPort* owner);
// A test's form; null: the installed one again.
void WorldObjemPortBind(WorldObjemPort* port);
