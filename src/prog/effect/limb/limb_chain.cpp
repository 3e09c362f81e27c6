/*
 * Marks the limb chains named by a motion's tracks and bends them after each pose so that their
 * ends meet their targets. Setup measures both bones in the bind pose and leaves lengths, flags
 * and bend axis on the parts, where the pass finds them. Solving works on world matrices
 * throughout; the local matrices are derived from them at the end. The twist angle stays on the
 * end part between passes, so each solve depends on the one before.
 */
#include "prog/effect/limb/limb_chain.h"

#include <cmath>

#include "prog/effect/particle/eff_math.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/mot_ik.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr float kHalfPi = 1.5707964f, kTwoPi = 6.2831855f;
constexpr uint32_t kFloorsOffBit = 3;  // a character's state bit: its chains stop following the floor
constexpr uint8_t kCharacterKind = 0;

// A null part, or a parent that is not a part, gives null, so ChainOf can climb without testing
// each step.
ModelPart* PartAbove(const FrameObject* p) {
  return p && ModelIsPart(p->parent) ? static_cast<ModelPart*>(p->parent) : nullptr;
}

// The part's bind position in model space.
Vec4 BindPosition(const ModelPart* p) { return eff::Translation(eff::InverseAffine(p->inverseBind)); }

// The chain's three joints; the root one joint higher for a long chain in the twist mode. False when
// the end has not enough joints above it.
bool ChainOf(ModelPart* end, ModelPart** middle, ModelPart** root, ModelPart** between) {
  *middle = PartAbove(end);
  *root = PartAbove(*middle);
  *between = nullptr;
  // The joint first taken as the root becomes the one between, and the root moves up once more. If
  // nothing is above it the root is null and the chain is refused.
  if ((end->partFlags & PART_LIMB_TWIST) && (end->partFlags & PART_LIMB_LONG) && *root) {
    *between = *root;
    *root = PartAbove(*between);
  }
  return *middle && *root;
}

// The rotation that turns unit vector a onto unit vector b (the identity when they are parallel).
Mtx44 Align(const Vec4& a, const Vec4& b) {
  const Vec4 axis = eff::Cross(a, b);
  const float s = eff::Length(axis), c = eff::Dot(a, b);
  Mtx44 m = eff::Identity();
  // The division below needs an axis of some length, and vectors on one line give none.
  if (s < 1e-7f) return m;
  const float k[3] = {axis.x / s, axis.y / s, axis.z / s};
  MtxMakeRotAxisAngle(&m, k, std::atan2(s, c));
  return m;
}

Mtx44 Turn(const Vec4& axis, float angle) {
  Mtx44 m;
  const float k[3] = {axis.x, axis.y, axis.z};
  MtxMakeRotAxisAngle(&m, k, angle);
  return m;
}

Vec4 Rotated(const Vec4& v, const Vec4& axis, float angle) { return eff::Dir(Turn(axis, angle), v); }

// The part's world matrix turned by q about the pivot.
void TurnAbout(FrameObject* part, const Mtx44& q, const Vec4& pivot) {
  // The position swings round the pivot, while the turn is applied to the matrix without its
  // translation so that the position is not turned twice. A part turned about its own place stays
  // there.
  const Vec4 at = eff::Add(pivot, eff::Dir(q, eff::Sub(eff::Translation(part->world), pivot)));
  part->world = eff::WithTranslation(eff::Then(eff::WithTranslation(part->world, Vec4{0, 0, 0, 1}), q), at);
  part->jointWorld = at;
}

void Place(FrameObject* part, const Vec4& at) {
  part->world = eff::WithTranslation(part->world, at);
  part->jointWorld = Vec4{at.x, at.y, at.z, 1.0f};
}

// The local matrix that gives the part its world matrix under its parent (the second link uses it).
void KeepLocal(ModelObject* model, FrameObject* part) {
  // Must run after the last change to the world matrices of both the part and its parent, or the
  // second link would rebuild a different pose.
  const FrameObject* parent = part->parent ? part->parent : model;
  part->local = eff::Then(part->world, eff::InverseAffine(parent->world));
}

bool FloorsOff(ModelObject* model) {
  if (model->modelKind != kCharacterKind) return false;
  const auto* unit = dynamic_cast<const EnemyBase*>(model);
  return unit && EmFlagTest(unit, kFloorsOffBit);
}

// The end's target: its posed place, raised to the floor under it where that is higher.
Vec4 Target(const ModelObject* model, const ModelPart* end, bool floorsOff) {
  Vec4 t = end->jointWorld;
  t.w = 1.0f;
  if (floorsOff || (end->partFlags & PART_LIMB_PLACED)) return t;
  // Starting from the end's own height leaves the target as it is when the motion does not follow
  // the floor.
  float floor = t.y;
  if (model->motion.stateFlags & MOT_STATE_FLOOR_FOLLOW)
    floor = HitGetFloorY(&HitSysSat, &t, nullptr, (end->partFlags & PART_LIMB_HIGH_FLOOR) ? kLimbFloorUpHigh : kLimbFloorUp,
                         kLimbFloorDown, 0);
  if (floor == kHitNoFloor) return t;
  // With the reach bit, an end at height 100 is also put on a floor at 99.5, which is above 100 -
  // 1, but not on one at 98.5.
  if (floor > t.y || ((end->partFlags & PART_LIMB_REACH) && floor > t.y - kLimbReachMargin)) t.y = floor;
  return t;
}

// The twist's reference direction of an end; false when the end takes no twist.
bool TwistReference(const ModelObject* model, const ModelPart* end, bool longChain, Vec4* out) {
  if (longChain) {
    *out = eff::Unit(eff::Dir(model->world, end->limb.rest));
    return !eff::IsZero(*out);
  }
  // The bone bits come from the end's local position at setup. A full bone takes no twist, a bone
  // along z uses the end's own z axis, and one without y uses a frame given quarter turns first.
  const uint32_t f = end->partFlags;
  if ((f & PART_LIMB_BONE_FULL) && !(f & PART_LIMB_BONE_NO_Y)) return false;
  const Mtx44 frame = (f & PART_LIMB_BONE_Z) ? end->world : eff::Then(eff::Rot(-kHalfPi, kHalfPi, 0.0f), end->world);
  *out = eff::Unit(eff::Dir(frame, Vec4{0.0f, 0.0f, 1.0f, 0.0f}));
  return !eff::IsZero(*out);
}

// A false answer leaves the pose untouched, since both refusals come before the first turn. After
// that the order is fixed: the root turns the whole chain, the middle turns the lower part, the
// end is placed, and the twist works on the result.
bool Solve(ModelObject* model, ModelPart* end, bool floorsOff) {
  ModelPart *middle = nullptr, *root = nullptr, *between = nullptr;
  if (!ChainOf(end, &middle, &root, &between)) return false;
  const bool longChain = between != nullptr;
  // Taken before any joint of the chain is turned, because it reads the end's posed place.
  const Vec4 target = Target(model, end, floorsOff);
  const Vec4 r = eff::Translation(root->world);
  const Vec4 toTarget = eff::Sub(target, r);
  float endAngle = 0.0f, rootAngle = 0.0f;
  if (!LimbChainAngles(eff::Length(toTarget), end->limb.length, middle->limb.length, &endAngle, &rootAngle)) return false;
  const Vec4 dir = eff::Unit(toTarget);
  Vec4 axis = eff::Unit(eff::Dir(end->world, end->limb.bendAxis));
  // Keeps only the part of the axis at right angles to the line to the target, so that turning
  // about it bends the chain in a plane holding that line.
  axis = eff::Unit(eff::Sub(axis, eff::Mul(dir, eff::Dot(axis, dir))));
  // An axis along the line leaves no plane to bend in. The chain is laid straight, and x serves
  // for the zero turns and the sign of the twist.
  if (eff::IsZero(axis)) endAngle = rootAngle = 0.0f, axis = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  // The bones lean opposite ways from the line: the upper by the root angle, the lower back by the
  // end angle, which closes the triangle at the target.
  const Vec4 upper = Rotated(dir, axis, rootAngle), lower = Rotated(dir, axis, -endAngle);
  const Vec4 m = eff::Add(r, eff::Mul(upper, middle->limb.length));
  // The root turns its bone onto the upper direction and carries the joints down to the middle.
  const Mtx44 q1 = Align(eff::Unit(eff::Sub(eff::Translation(middle->world), r)), upper);
  // Saved before the turns below, which would lose the end's posed rotation.
  const Mtx44 endPosed = end->world;
  TurnAbout(root, q1, r);
  if (between) TurnAbout(between, q1, r);
  TurnAbout(middle, q1, r);
  TurnAbout(end, q1, r);
  // The turn alone keeps the posed distance from the root; this sets the middle at its bind length
  // along the upper direction. The lower bone is then measured from here.
  Place(middle, m);
  // The middle turns the lower bone onto its direction.
  const Mtx44 q2 = Align(eff::Unit(eff::Sub(eff::Translation(end->world), m)), lower);
  TurnAbout(middle, q2, m);
  if (end->partFlags & PART_LIMB_TWIST)
    TurnAbout(end, q2, m);  // carried by the middle joint
  else
    end->world = endPosed;  // keeps its posed turn
  // The end lands on the target even when that is farther away than both bones together reach.
  Place(end, target);
  if (longChain || (end->partFlags & PART_LIMB_TWIST_MIDDLE)) {
    Vec4 ref{};
    if (TwistReference(model, end, longChain, &ref)) {
      float angle = VecAngleBetween(&lower, &ref);
      // The sign tells on which side of the reference the lower bone lies, seen along the bend
      // axis.
      if (eff::Dot(eff::Cross(ref, lower), axis) < 0.0f) angle = -angle;
      end->limb.twist = LimbTwistContinue(end->limb.twist, angle);
      LimbTwistSpread(end, middle, longChain ? root : nullptr, lower, end->limb.twist);
    }
  }
  KeepLocal(model, root);
  if (between) KeepLocal(model, between);
  KeepLocal(model, middle);
  KeepLocal(model, end);
  return true;
}

}  // namespace

Vec4 LimbAxisOfCode(uint8_t code) {
  static constexpr Vec4 kAxes[LIMB_AXES] = {{0, 1, 0, 0}, {0, -1, 0, 0}, {1, 0, 0, 0},
                                            {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
  return code < LIMB_AXES ? kAxes[code] : kAxes[0];
}

void LimbChainSetup(ModelObject* model, MotWork* motion) {
  motion->stateFlags |= MOT_STATE_NO_SOLVER;
  for (ModelPart* p = model->parts; p; p = p->nextPart) p->partFlags &= ~PART_SOLVER_CHAIN_MASK;
  const MotionData* data = motion->data;
  if (!data) return;
  for (uint32_t i = 0; i < data->trackCount; ++i) {
    const uint8_t target = MotTrackTarget(data, i);
    if (!(target & (LIMB_TRACK_LONG | LIMB_TRACK_TWIST))) continue;
    ModelPart* end = ModelGetJoint(model, MotTrackJoint(data, i));
    if (!end) continue;
    uint32_t flags = PART_LIMB_END;
    if (target & LIMB_TRACK_LONG) flags |= PART_LIMB_LONG;
    if (target & LIMB_TRACK_TWIST) flags |= PART_LIMB_TWIST;
    // The placed bit alone never gets here, as the test above wants one of the other two. A placed
    // end also counts as long, which ChainOf acts on only together with the twist bit.
    if (target & LIMB_TRACK_PLACED) flags |= PART_LIMB_PLACED | PART_LIMB_LONG;
    // ChainOf reads the twist and long bits from the end, so they are set before the chain is
    // known to be good; this copy takes them back if it is not.
    const uint32_t kept = end->partFlags;
    end->partFlags |= flags;
    ModelPart *middle = nullptr, *root = nullptr, *between = nullptr;
    const bool chain = ChainOf(end, &middle, &root, &between);
    const float lower = chain ? eff::Length(eff::Sub(BindPosition(end), BindPosition(middle))) : 0.0f;
    const float upper = chain ? eff::Length(eff::Sub(BindPosition(middle), BindPosition(root))) : 0.0f;
    if (lower == 0.0f || upper == 0.0f) {  // no bone to turn: not a chain
      end->partFlags = kept;
      continue;
    }
    if (flags & PART_LIMB_TWIST) root->limb.twist = 0.0f;
    // Each length sits on the joint at the bone's lower end. In a long chain the upper length runs
    // from the middle past the joint between to the root.
    end->limb.length = lower;
    middle->limb.length = upper;
    const Vec4& bone = end->position;
    // A bone of (0, 0, 40) gets the z bit, (30, 0, 5) the no-y bit and (0, 10, 0) the full bit.
    end->partFlags |= bone.x == 0.0f && bone.y == 0.0f ? PART_LIMB_BONE_Z : bone.y == 0.0f ? PART_LIMB_BONE_NO_Y
                                                                                       : PART_LIMB_BONE_FULL;
    end->limb.rest = eff::Sub(BindPosition(end), BindPosition(root));
    end->limb.bendAxis = LimbAxisOfCode(MotTrackCode(data, i));
    motion->stateFlags &= ~MOT_STATE_NO_SOLVER;
  }
}

bool LimbChainAngles(float d, float l, float u, float* endAngle, float* rootAngle) {
  // Written as negated comparisons so that a NaN is refused as well.
  if (!(d > 0.0f) || !(l > 0.0f) || !(u > 0.0f)) return false;
  *endAngle = *rootAngle = 0.0f;
  // The law of cosines: distance 5, lower 3 and upper 4 give cosines of 18/30 = 0.6 at the end and
  // 32/40 = 0.8 at the root, about 53 and 37 degrees. A target too close for the bones takes a
  // cosine out of range, hence the clamping.
  if (u + l > d) {
    *endAngle = MathAcosClamped((d * d + l * l - u * u) / (2.0f * l * d));
    *rootAngle = MathAcosClamped((d * d + u * u - l * l) / (2.0f * u * d));
  }
  return true;
}

float LimbTwistContinue(float stored, float angle) {
  // With 3.0 stored, a new angle of -3.1 becomes about 3.18, so the shares given to the joints do
  // not jump to the other side.
  if (stored > kHalfPi && angle < 0.0f) return angle + kTwoPi;
  if (stored < -kHalfPi && angle > 0.0f) return angle - kTwoPi;
  return angle;
}

void LimbTwistSpread(ModelPart* end, ModelPart* middle, ModelPart* root, const Vec4& axis, float angle) {
  const Vec4 a = eff::Unit(axis);
  // Each joint turns about its own place, so the spread moves no joint. An angle of 0.8 gives 0.4,
  // 0.2 and 0.1.
  TurnAbout(end, Turn(a, angle * 0.5f), eff::Translation(end->world));
  TurnAbout(middle, Turn(a, angle * 0.25f), eff::Translation(middle->world));
  if (root) TurnAbout(root, Turn(a, angle * 0.125f), eff::Translation(root->world));
}

void LimbChainPass(ModelObject* model) {
  MotWork& m = model->motion;
  // Cleared ahead of the early returns, so that an old request for a second link does not outlive
  // its pass.
  m.stateFlags &= ~MOT_STATE_RELINK;
  if (m.stateFlags & MOT_STATE_NO_SOLVER) return;
  // A mirrored model's chains are left as posed.
  if (model->scale.x < 0.0f || model->scale.y < 0.0f || model->scale.z < 0.0f) return;
  const bool floorsOff = FloorsOff(model);
  bool changed = false;
  // The |= does not skip the call once changed is true, so each marked end is solved.
  for (ModelPart* p = model->parts; p; p = p->nextPart)
    if (p->partFlags & PART_LIMB_END) changed |= Solve(model, p, floorsOff);
  if (changed) m.stateFlags |= MOT_STATE_RELINK;
}

namespace {

void LimbChainApply(ModelObject* model, int) { LimbChainPass(model); }

[[maybe_unused]] const bool g_limbSolverRegistered = MotIkRegister(MotIkHooks{LimbChainSetup, LimbChainApply});

}  // namespace

void LimbChainAnchor() {}
