/*
 * Builds the frame that one object hangs from, applies it, and handles the spin of thrown models.
 * ObjJointFrame yields a matrix that ObjPlaceInFrame can combine with an object's local one, which
 * must already be up to date. ObjTossControl picks a spin once, and ObjSpinPart0 adds such a spin
 * to part 0 at each call.
 */
#include "prog/object/common/obj_frame.h"

#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr float kTumbleRange = 0.19634955f;  // pi / 16
constexpr float kTumbleZ = 0.09817477f;      // pi / 32
constexpr float kBackSpin = 0.19634955f;
constexpr float kBackSpinRange = 0.049087387f;  // pi / 64
constexpr float kFixedBackSpin = -0.2617994f;   // -pi / 12

void UnitRow(Mtx44* m, int row) {
  float* r = &m->m[4 * row];
  const float length2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  // A zero row has no direction to normalise; row 1, for example, becomes (0, 1, 0).
  if (length2 == 0.0f) {
    r[0] = r[1] = r[2] = 0.0f;
    r[row] = 1.0f;
    return;
  }
  Vec4 v{r[0], r[1], r[2], 0.0f};
  VecNormalize(&v, &v);
  r[0] = v.x, r[1] = v.y, r[2] = v.z;
}

float Signed(float v) { return (MathRand() & 1u) ? -v : v; }

}  // namespace

Mtx44 ObjJointFrame(ModelObject* unit, int joint, bool normalise) {
  const FrameObject* frame = joint >= 0 ? ModelGetPart(unit, joint) : nullptr;
  Mtx44 m = frame ? frame->world : unit->world;
  // Row 3 holds the translation and is left as it is.
  if (normalise)
    for (int row = 0; row < 3; ++row) UnitRow(&m, row);
  return m;
}

void ObjPlaceInFrame(ModelObject* object, const Mtx44& frame) {
  Mtx44 world;
  // The product goes to a temporary, so the frame may even be the object's own world matrix.
  MtxMul(&frame, &object->local, &world);  // own, then the frame
  object->world = world;
}

void ObjSpinPart0(ModelObject* object, const Vec4& spin) {
  ModelPart* part = object->parts;
  if (!part) return;
  part->rotation.x = MathWrapAngle(part->rotation.x + spin.x);
  part->rotation.y = MathWrapAngle(part->rotation.y + spin.y);
  part->rotation.z = MathWrapAngle(part->rotation.z + spin.z);
  part->CalcMatrix();
}

uint32_t ObjTossControl(uint32_t flags, float baseX, bool fixedBackSpin, Vec4* spin) {
  uint32_t control = 0;
  *spin = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  if (flags & 0x1) control |= OBJ_TOSS_COLLIDE;
  if (flags & 0x2) {
    control |= OBJ_TOSS_SPIN;
    const float r1 = MathRandF(), r2 = MathRandF();
    spin->x = baseX + kTumbleRange * r1;
    // With baseX 0.1 and a draw of 0.5, x is about 0.198 before its sign is drawn.
    spin->z = kTumbleZ + kTumbleZ * r2;
    spin->x = Signed(spin->x);
    spin->z = Signed(spin->z);
  }
  // This replaces the whole spin: with flags 0x6 the tumble is lost, though its four random draws
  // have been used up.
  if (flags & 0x4) {
    control |= OBJ_TOSS_SPIN;
    *spin = Vec4{-(kBackSpin + kBackSpinRange * MathRandF()), 0.0f, 0.0f, 0.0f};
  }
  if (fixedBackSpin && (flags & 0x10)) {
    control |= OBJ_TOSS_SPIN;
    *spin = Vec4{kFixedBackSpin, 0.0f, 0.0f, 0.0f};
  }
  return control;
}
