// The per-frame posture of the common family (Move's step 12, unless the unit is inert): the head aim,
// the body twist, the slope posture, and the death squash after the matrices are linked.
#include <cmath>

#include "prog/enemy/family/dispatch.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kSlopeSkipFlags = 0x400400u;  // inert or reviving
enum : uint32_t { kStatNoSlope = 19 };
enum : int16_t { kSlopeHold = 30 };

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Overwrites the part's extra rotation instead of adding to it, so each part should have one
// writer per frame. A missing part is skipped.
void ExtraRotation(EmCommon* u, int part, float x, float y, float z) {
  if (ModelPart* p = ModelGetJoint(u, part)) {
    p->extraRotation[0] = x, p->extraRotation[1] = y, p->extraRotation[2] = z;
    p->partFlags |= PART_EXTRA_ROTATION;
  }
}

// The floor under the point of the unit's frame, or the unit's own height where there is none.
float FloorUnder(const EmCommon* u, float z) {
  const Vec4 at = EmFramePoint(u, 0.0f, 1000.0f, z);
  const float y = HitGetFloorY(EmMainSystem(), &at, nullptr, 600.0f, 100000.0f, 0);
  return y == kHitNoFloor ? u->position.y : y;
}

}  // namespace

void EmHeadAim(EmCommon* u) {
  // Clears the flag itself, so tracking does not resume on its own when the link ends.
  if (u->bodyLink2.Get() || u->bodyLink.object.Get()) u->aiFlags &= ~EM_AI_HEAD_TRACK;
  ModelObject* target = (u->aiFlags & EM_AI_PARTNER_TARGET) ? g_PartnerUnit : g_PlayerUnit;
  if ((u->aiFlags & EM_AI_HEAD_TRACK) && target) {
    const Vec4 head = EmPartPosition(u, 4), aim = EmPartPosition(target, 4);
    // Yaw is taken relative to the body and limited to 60 degrees before easing. With the target
    // 90 degrees to the side and headYaw 0, the first step is a tenth of 60, or 6 degrees.
    const float yaw = Clamp(MathWrapAngle(MathYawTo(&head, &aim) - u->rotation.y), -kPi / 3.0f, kPi / 3.0f);
    const float flat = std::sqrt(EmFlatDist2(head, aim));
    const float pitch = std::atan2(aim.y - head.y, flat);
    u->headYaw += (yaw - u->headYaw) * 0.1f;
    u->headPitch = Clamp(u->headPitch + (pitch - u->headPitch) * 0.1f, -kPi / 4.0f, kPi / 4.0f);
  } else {
    // Without a target the head eases back, losing about half its angle in seven calls.
    u->headYaw *= 0.9f;
    u->headPitch *= 0.9f;
  }
  ExtraRotation(u, 3, u->headPitch, u->headYaw, 0.0f);
  u->headRoll = (u->aiFlags & EM_AI_SPINE_REVERSE) ? u->headPitch * -0.1f : u->headRoll * 0.9f;
  if (std::fabs(u->headRoll) >= 0.01f)
    if (ModelPart* p = ModelGetJoint(u, 13)) {
      Mtx44 turn, out;
      MtxMakeRotAxis(&turn, 'z', u->headRoll);
      // The roll goes into the joint's local matrix, so this must run before the part matrices are
      // linked.
      MtxMul(&p->local, &turn, &out);
      p->local = out;
    }
}

void EmSpineAim(EmCommon* u) {
  if (u->aiFlags & EM_AI_INACTIVE) return;  // idle far away: the twist and the joints are left alone
  if ((u->aiFlags & EM_AI_AIMING) && g_PlayerUnit) {
    const bool left = u->placeFlags & EM_PLACE_MIRRORED;
    // Aims from a point 300 to the side, on the side that mirroring selects, and not from the
    // unit's centre.
    const Vec4 from = EmFramePoint(u, left ? 300.0f : -300.0f, 0.0f, 0.0f);
    const float turn = Clamp(MathYawDelta(&from, &g_PlayerUnit->position, u->rotation.y), -kPi / 4.0f, kPi / 4.0f);
    u->bodyTwist += (turn - u->bodyTwist) * 0.1f;
  } else {
    u->bodyTwist *= 0.9f;
  }
  // Parts 1 and 2 take half each, so the full limit of 45 degrees bends each by 22.5.
  ExtraRotation(u, 1, 0.0f, u->bodyTwist * 0.5f, 0.0f);
  ExtraRotation(u, 2, 0.0f, u->bodyTwist * 0.5f, 0.0f);
}

void EmBodySizeStep(EmCommon* u) {
  if (StatFlagTest(kStatNoSlope) || (u->aiFlags & kSlopeSkipFlags) || (u->motion.stateFlags & MOT_STATE_KEEP_MATRIX))
    return;
  HitBody& b = u->body;
  const bool guard = u->em60Object.Get() || u->variant == 10 || u->variant == 13;
  const float p = (u->hp > 0 ? b.pushRadius : 0.0f) * 0.8f + (guard ? 160.0f : 50.0f);
  b.targetPushRadius = p;
  const float add = (u->aiFlags & EM_AI_DAMAGE_POSE) ? 180.0f : u->em60Object.Get() ? 150.0f : 120.0f;
  // Repeated each frame, this settles at the added amount / 0.3: 400 normally, 500 with
  // em60Object, 600 in the damage pose. The push radius likewise settles at 250, or 425 for a
  // guard.
  b.radius = b.targetRadius = b.radius * 0.7f + add;
  b.pushRadius = p * 0.7f + 75.0f;

  float target = 0.0f;
  if (u->aiFlags & EM_AI_DAMAGE_POSE) {
    const float d = u->scale.z * b.radius - 100.0f;
    float dy = FloorUnder(u, d) - FloorUnder(u, -d);
    // A height difference above 1500 is taken as a ledge, not a slope, and counts as flat.
    if (dy > 1500.0f || dy < -1500.0f) dy = 0.0f;
    // With d 500 and a rise of 200 towards the front, the target is -atan2(200, 1000), about
    // -0.197.
    target = -std::atan2(dy, 2.0f * std::fabs(d));
    if (u->slopeTimer > 0) --u->slopeTimer;
  } else {
    u->slopeTimer = kSlopeHold;
  }
  u->bodyPitch = u->bodyPitch * 0.95f + target * 0.05f;
  float effective = 0.0f;
  // The lift is fed only while the timer is between 29 and 1, the first frames of a damage pose;
  // afterwards it decays.
  if (u->slopeTimer != 0 && u->slopeTimer != kSlopeHold) {
    effective = u->bodyPitch > 0.0f ? u->bodyPitch - 0.1f : u->bodyPitch + 0.1f;
    // Shifting by 0.1 makes a dead zone: a pitch of 0.15 leaves 0.05, while 0.05 would change sign
    // and becomes 0.
    if ((effective > 0.0f) != (u->bodyPitch > 0.0f)) effective = 0.0f;
  }
  u->bodyLift = u->bodyLift * 0.9f + 15.0f * effective;
  if (u->bodyPitch == 0.0f && u->bodyLift == 0.0f) return;
  const Vec4 at = EmFramePoint(u, 0.0f, 0.0f, u->bodyLift);
  Mtx44 turn, out;
  MtxMakeRotAxis(&turn, 'x', u->bodyPitch);
  MtxMul(&u->world, &turn, &out);
  u->world = out;
  // Only the world matrix is pitched and shifted; the unit's position and rotation stay untouched.
  MtxSetTrans(&u->world, &at);
}

void EmDeathSquashStep(EmCommon* u) {
  if (u->routine[0] != EM_ROUTINE_DYING || u->routine[1] != 3) return;
  for (ModelPart* p = u->parts; p; p = p->nextPart) {
    // The joint's place is kept and put back after scaling, so each part flattens about its own
    // joint.
    const Vec4 at = p->jointWorld;
    Mtx44 out;
    MtxScale(&p->world, &out, 1.0f, u->fadeLevel, 1.0f);
    p->world = out;
    MtxSetTrans(&p->world, &at);
  }
}
