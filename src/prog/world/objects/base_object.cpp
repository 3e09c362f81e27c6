/*
 * Rebuilds a destroyed unit in its own storage as a bare root object, and gives frames their
 * matrix, yaw-cone tests and moves along their own axes.
 */
#include "prog/world/objects/base_object.h"

#include <new>

#include "prog/world/maths/game_math.h"

void UnitDestroy(BaseObject* unit) {
  // Read first, because the destructor chain ends the object; the rebuilt one starts with a null
  // list link and serial 0.
  const uint32_t kept = unit->flags & ~UNIT_IN_USE_MASK;
  unit->~BaseObject();
  new (unit) BaseObject(kept);
}

FrameObject::FrameObject() : BaseObject(UNIT_LIVE) {
  MtxUnit(&world);
  MtxUnit(&local);
}

void FrameObject::CalcMatrix() {
  MtxMakeRotXYZ(&local, &rotation);
  MtxSetTrans(&local, &position);
  MtxMulScale(&local, &scale);
  world = local;
}

bool UnitIsFacing(const FrameObject* a, const FrameObject* b, float halfAngle) {
  return UnitIsFacingPoint(a, &b->position, halfAngle);
}

bool UnitIsFacingPoint(const FrameObject* a, const Vec4* point, float halfAngle) {
  return MathInYawCone(&a->position, a->rotation.y, point, halfAngle);
}

void ModelMoveLocal(FrameObject* object, const Vec4* offset) {
  Vec4 d;
  VecRotateXYZ(offset, &object->rotation, &d);
  VecAdd(&object->position, &d, &object->position);
}
