/*
 * Supplies the flight steps that a thrown model's own update combines. Launch sets the motion, Fly
 * advances it, InWater and Bounce correct the new position, and Pose builds the matrices from the
 * result. Bounce sweeps from prevPosition, so that must still hold the place before Fly.
 */
#include "prog/object/common/obj_thrown.h"

#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_frame.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"

namespace {

constexpr float kSpinBounce = -0.8f;
constexpr float kFadeStep = 0.2f;
constexpr float kFadedOut = 1e-6f;  // what five steps of a fifth leave of 1.0 in floats
constexpr uint32_t kWaterTouched = 0x8;
constexpr uint32_t kSphereFlags = HIT_QUERY_LINE_TESTS | HIT_QUERY_SAT_2000;

}  // namespace

void ObjThrown::Launch(const Vec4* v, float g, float s, int32_t frames, uint32_t flags, float tumbleBase,
                       bool fixedBackSpin) {
  velocity = *v;
  gravity = g, size = s, lifetime = frames;
  control = ObjTossControl(flags, tumbleBase, fixedBackSpin, &spin);
}

void ObjThrown::Fly() {
  velocity.y -= gravity;
  position = Vec4{position.x + velocity.x, position.y + velocity.y, position.z + velocity.z, 1.0f};
}

bool ObjThrown::InWater(bool* first) {
  float surface = 0.0f;
  // Above the surface, or without water, *first is left unwritten.
  if (!ObjWaterHeight(&position, &surface) || position.y > surface) return false;
  position.y = surface;
  *first = !(waterFlags & kWaterTouched);
  waterFlags |= kWaterTouched;
  return true;
}

Vec4 ObjThrown::Bounce(float factor) {
  Vec4 normal{0.0f, 0.0f, 0.0f, 0.0f};
  HitMoveSphere(&HitSysEat, &normal, &prevPosition, &position, size * 0.5f, kSphereFlags, 0);
  if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) return normal;
  // The speed is taken before the velocity is overwritten.
  const float speed = VecLength(&velocity);
  Vec4 away;
  VecReflect(&velocity, &normal, &away);
  VecScale(&away, &velocity, speed * factor);
  // A spin of 0.2 becomes -0.16, then 0.128 at the next contact.
  VecScale(&spin, &spin, kSpinBounce);
  return normal;
}

void ObjThrown::Pose() {
  if (control & OBJ_TOSS_SPIN) ObjSpinPart0(this, spin);
  CalcMatrix();
  // This resets the opacity, so calling Pose after FadeOut undoes the fade.
  factors[0] = factors[1] = 1.0f;
  ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
}

bool ObjThrown::FadeOut() {
  factors[0] -= kFadeStep;
  // Starting from 1.0, the fifth call releases the object, which must not be used after true is
  // returned.
  if (factors[0] > kFadedOut) return false;
  ObjReleaseOwn(this);
  return true;
}
