/*
 * Tells the effect objects apart from other pool units by kind, and carries a shatter's position,
 * rotation and centre offset over into the frame of a given matrix.
 */
#include "prog/object/effect/obj_effect.h"

#include "prog/world/maths/game_math.h"

bool ObjEffectBase::IsEffectKind(uint8_t kind) {
  return kind == OBJ_KIND_EFFECT_DEBRIS || kind == OBJ_KIND_SHATTER || kind == OBJ_KIND_RIGID_BOX;
}

void ObjShatterApplyFrame(ObjShatter* s, const Mtx44& m) {
  MtxApplyPoint(&m, &s->position, &s->position);
  s->position.w = 1.0f;
  Mtx44 r, turned;
  MtxMakeRotXYZ(&r, &s->rotation);
  MtxMul(&m, &r, &turned);  // r, then m
  MtxToEulerXYZ(&turned, &s->rotation);
  MtxApplyVector(&m, &s->centreOffset, &s->centreOffset);
}
