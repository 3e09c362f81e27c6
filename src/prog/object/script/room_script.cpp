/*
 * Packs three loose numbers into the vector a model setter takes, with w 1 for a position and 0
 * for a rotation.
 */
#include "prog/object/script/room_script.h"

#include "prog/runtime/memory/work.h"
#include "prog/world/objects/model_object.h"

void ObjSetPosXYZ(ModelObject* model, float x, float y, float z) {
  if (!model) return;
  const Vec4 at{x, y, z, 1.0f};
  ModelSetPos(model, &at);
}

void ObjSetRotXYZ(ModelObject* model, float x, float y, float z) {
  if (!model) return;
  const Vec4 rotation{x, y, z, 0.0f};
  ModelSetRot(model, &rotation);
}
