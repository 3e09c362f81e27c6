// Type 0x38's main body: its idle lean, the roar that calls the arms, the head strike, the bite and the
// swallow, the stun through the eye and the death; the eye's tracking of the player, the lid's layer
// and the eye object.
#include <cmath>

#include "prog/em/em38.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr uint32_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : int { kRankMissed = 11, kSwallowSound = 33, kOpenSound = 18, kShutSound = 19, kBitePattern = 13 };
enum : uint32_t { kEyeModel = 80, kEyeTextures = 81 };
const char kDrawEye[] = "XFile\\Obj\\obm\\obm9b00.pmd";
// In radians: the eye turns up to 60 degrees sideways and 45 up or down, and a bite needs the
// player less than 45 degrees off the crown's yaw.
constexpr float kEyeYawLimit = 1.0471976f, kEyePitchLimit = 0.7853982f, kBiteYaw = 0.7853982f;

uint8_t& Step(Em38* u) { return u->routine[2]; }
void To(Em38* u, uint8_t sub) { EmSetMoveState(u, sub); }

// The lean toward the player from the crown: weight = keep x weight + (1 - keep) x target.
float Lean(Em38* u, float keep) {
  const float step = Em38YawToPlayer(u, EM38_CROWN_JOINT);
  // With keep at 0.98 the weight covers 2 percent of its gap a frame: from 0 toward 100 it goes to
  // 2, then to 3.96. Callers get back the yaw step itself, not the lean made from it.
  u->blendWeight = keep * u->blendWeight + (1.0f - keep) * Em38LeanTarget(step);
  return step;
}

// Overwrites whatever was left of each arm's pause and skips an arm that is not linked. An idle
// arm starts no attack while its pause is above 0, so two different values stagger the arms.
void ArmPause(Em38* u, int32_t first, int32_t second) {
  if (Em38* a = Em38Link(u, EM38_ARM_MIRRORED)) a->attackPause = first;
  if (Em38* a = Em38Link(u, EM38_ARM)) a->attackPause = second;
}

// A missing arm counts as not up. The flag changes in the first frame of an arm's revival or
// knock-out, so an arm still falling already counts as down.
bool ArmUp(Em38* u, uint8_t role) {
  const Em38* a = Em38Link(u, role);
  return a && (a->typeFlags & EM38_ARM_UP);
}

}  // namespace

// ---- The states ------------------------------------------------------------------------------------------

void Em38BodyIdle(Em38* u) {
  if (EmEnterStep(u)) {
    Em38BlendStart(u, 11, EM_NO_KEYS, 12, 13, kPlay5, 0);
    u->counter = 0;
    // Sets how many passes without a bite come before the roar: at 2, two passes lower it to 0 and
    // the third roars.
    u->timer = static_cast<int32_t>(2 + EmTypeRand() % 2);
  }
  const float step = Lean(u, 0.98f);
  const float target = Em38LeanTarget(step);
  if (!Em38Blended(u)) return;
  ++u->counter;
  // Below rank 2 the first pass may be given up on a coin. Returning here leaves the timer alone,
  // so the roar is put off by a pass too.
  if (Em38Rank() < 2 && u->counter <= 1 && Em38Coin10(5)) return;
  // The weight must be within 10 of what this frame's yaw asks for, so a bite starts only once the
  // slow lean has caught up with the player.
  if (u->attackPause == 0 && std::fabs(u->blendWeight - target) < 10.0f && !Em38Coin10(4) &&
      std::fabs(step) < kBiteYaw)
    return To(u, EM38_BODY_BITE);
  if (u->timer > 0) {
    --u->timer;
    return;
  }
  To(u, EM38_BODY_ROAR);
}

// Steps 0 and 1 open the roar, 2 and 3 hold it, 4 and 5 lead back to idle; each even step starts a
// motion and falls through to run it in the same frame. The flag makes an idle arm choose the high
// reach when the player stands above 2000.
void Em38BodyRoar(Em38* u) {
  u->typeFlags |= EM38_ROARING;
  switch (Step(u)) {
    case 0:
      Em38BlendStart(u, 31, 32, 33, 34, kPlay1, 30);
      ArmPause(u, 120, 180);
      Step(u) = 1;
      [[fallthrough]];
    case 1:
      // The lean fades to the middle here, ignoring the player; the last step takes the tracking
      // up again before idle continues it.
      u->blendWeight *= 0.98f;
      if (Em38Blended(u)) Step(u) = 2;
      return;
    case 2:
      Em38BlendStart(u, 28, EM_NO_KEYS, 29, 30, kPlay5, 0);
      Step(u) = 3;
      [[fallthrough]];
    case 3:
      u->blendWeight *= 0.98f;
      if (!Em38Blended(u)) return;
      // With both arms there and not both up, the body strikes with its head.
      if (Em38Link(u, EM38_ARM_MIRRORED) && Em38Link(u, EM38_ARM) &&
          !(ArmUp(u, EM38_ARM_MIRRORED) && ArmUp(u, EM38_ARM)))
        return To(u, EM38_BODY_HEAD_STRIKE);
      // Reached with both arms up, or with either arm not linked at all.
      Step(u) = 4;
      return;
    case 4:
      Em38BlendStart(u, 35, 36, 37, 38, kPlay1, 0);
      Step(u) = 5;
      [[fallthrough]];
    default:
      Lean(u, 0.98f);
      if (Em38Blended(u)) To(u, EM38_BODY_IDLE);
      return;
  }
}

void Em38BodyHeadStrike(Em38* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 18, 19, 30, kPlay1);
    ArmPause(u, 210, 240);
    u->blendWeight = 0.0f;
    Em38Effect(u, 15, u->effectGroupArm);
    u->attackLanded = 0;
  }
  const uint16_t status = EmTypeStep(u);
  // The flag limits the strike to one knock-down, and still being 0 at the motion's end is what
  // reports a miss.
  if ((EmTypeEvents(u) & 1) && !u->attackLanded && Em38StrikeJoints(u, EM38_ATTACK_HEAD, 23, 25))
    Em38KnockDown(u);
  if (!EmEnded(status)) return;
  if (!u->attackLanded) GameRankEvent(kRankMissed);
  u->blendWeight = 0.0f;
  To(u, EM38_BODY_IDLE);
}

void Em38BodyBiteCheck(Em38* u) {
  Em38* core = Em38Link(u, EM38_CORE);
  if (!core || core->hp <= 0 || !(EmTypeEvents(u) & 1)) return;
  u->attackLanded = 0;
  if (!Em38StrikeJoints(u, EM38_ATTACK_BITE, 25, 25)) return;
  // A landed bite kills outright, whatever health the player had, and the routine switches to the
  // swallow at once.
  g_SystemWork->game.playerHp = 0;
  EmTypeVibrate(kBitePattern);
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM38_BODY_SWALLOW);
  if (EnemyBase* p = EmTypePlayer()) p->hitRecord.timer = 30;
  u->hitRecord.timer = core->hitRecord.timer = 30;
  core->hitRecord.state = 0;
}

void Em38BodyBite(Em38* u) {
  if (EmEnterStep(u)) {
    Em38BlendStart(u, 14, 15, 16, 17, kPlay5, 30);
    // A lid already open or opening is left alone and keeps its remaining open time.
    if (u->lidState == EM38_LID_CLOSED_LOOP || u->lidState == EM38_LID_CLOSING) {
      u->lidState = EM38_LID_START_OPENING;
      u->lidOpenTime = 150;
    }
    u->attackLanded = 0;
    if (Em38* core = Em38Link(u, EM38_CORE)) EmSetRoutine(core, EM_ROUTINE_NORMAL, EM38_CORE_ALARM);
    Em38Effect(u, 6, u->effectGroupArm);
    // The lean follows the player for the first 15 frames only, closing about 7 percent of the gap
    // at 0.995; after that the direction is fixed and can be sidestepped.
    u->counter = 15;
  }
  u->typeFlags |= EM38_BITING;
  if (u->counter > 0) {
    --u->counter;
    Lean(u, 0.995f);
  }
  if (!Em38Blended(u)) return;
  // No test of attackLanded is needed: a landed bite has already left for the swallow.
  GameRankEvent(kRankMissed);
  u->attackPause = 210;
  To(u, EM38_BODY_IDLE);
}

void Em38BodySwallow(Em38* u) {
  u->typeFlags |= EM38_BUSY;
  u->hitRecord.timer = 30;
  if (Em38* core = Em38Link(u, EM38_CORE)) core->hitRecord.timer = 30;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 27, EM_NO_KEYS, 0, kPlay1);
    EmPlayerPortGet().PlSetFaceAnim(1);
    Em38HandPlayer(u, Em38PlSwallowed);
    u->blendWeight = 0.0f;
    Em38EffectPlain(u, 8, u);
    EmTypeSound(u, kSwallowSound);
  }
  // The motion's end is not looked at, because this state has no exit of its own: the player is
  // already at 0 health.
  EmTypeStep(u);
}

void Em38BodyStunned(Em38* u) {
  switch (Step(u)) {
    case 0:
      Em38BlendStart(u, 20, 21, 26, 25, kPlay1, 30);
      // An open eye is shut first, so that it can open again once the body is down.
      if (u->lidState == EM38_LID_OPENING || u->lidState == EM38_LID_OPEN_LOOP) u->lidState = EM38_LID_START_CLOSING;
      Em38KillEffects(u, u->effectGroupArm);
      Step(u) = 1;
      [[fallthrough]];
    case 1:
      u->blendWeight *= 0.9f;
      if (!Em38Blended(u)) return;
      // The eye opens: the first time with the first opening's effect.
      if (u->lidState == EM38_LID_CLOSED_LOOP || u->lidState == EM38_LID_CLOSING) {
        // The flag stays in typeFlags, so later stuns take the ordinary opening and its effect.
        const bool first = !(u->typeFlags & EM38_EYE_OPENED);
        u->lidState = first ? EM38_LID_START_FIRST : EM38_LID_START_OPENING;
        u->typeFlags |= EM38_EYE_OPENED;
      }
      // This counts only in the open loop, so the eye outlasts the 190 counts the body lies still.
      u->lidOpenTime = 240;
      u->blendWeight = 0.0f;
      Step(u) = 2;
      return;
    case 2:
      EmTypePlay(u, 22, EM_NO_KEYS, 3, kPlay5);
      u->counter = 190;
      Step(u) = 3;
      [[fallthrough]];
    case 3:
      EmTypeStep(u);
      if (EmTimerRun(u->counter)) Step(u) = 4;
      return;
    case 4:
      EmTypePlay(u, 23, 24, 3, kPlay1);
      Step(u) = 5;
      [[fallthrough]];
    default:
      if (EmEnded(EmTypeStep(u))) To(u, EM38_BODY_IDLE);
      return;
  }
}

void Em38BodyDie(Em38* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 39, EM_NO_KEYS, 3, kPlay1);
    EmFlagClear(u, EM38_BIT_ACTIVE);
    Em38KillEffects(u, u->effectGroupBody);
    EmTypeCollision(u, false);
  }
  EmTypeStep(u);
  // The frame is fractional, so a narrow window around 200 is tested instead of equality.
  if (EmTypeFrameWithin(u, 199.7f, 200.3f)) u->lidState = EM38_LID_START_DEAD;
}

// ---- The eye --------------------------------------------------------------------------------------------

void Em38EyeTrack(Em38* u) {
  const EnemyBase* p = EmTypePlayer();
  ModelPart* eye = ModelGetJoint(u, EM38_EYE_JOINT);
  const ModelPart* face = ModelGetJoint(u, EM38_FACE_JOINT);
  if (!p || !eye || !face) return;
  const Vec4 ahead{0.0f, 0.0f, 1.0f, 1.0f};
  Vec4 tip{};
  MtxApplyPoint(&face->world, &ahead, &tip);
  // The face's yaw comes from a point one unit ahead of it, less the joint's own place: an offset
  // of (1, 0, 0) gives 90 degrees, (0, 0, 1) gives 0.
  const float base = std::atan2(tip.x - face->jointWorld.x, tip.z - face->jointWorld.z);
  const ModelPart* head = ModelGetJoint(const_cast<EnemyBase*>(p), 4);
  const Vec4 look = head ? head->jointWorld : p->position;
  const Vec4 from = eye->jointWorld;
  u->eyeYaw = 0.5f * u->eyeYaw + 0.5f * MathYawStepTo(&from, &look, base, kEyeYawLimit);
  const float dx = look.x - from.x, dz = look.z - from.z;
  // Looking up is negative: a head 1000 higher and 1000 away gives -45 degrees, just at the limit.
  float pitch = -std::atan2(look.y - from.y, std::sqrt(dx * dx + dz * dz));
  pitch = pitch > kEyePitchLimit ? kEyePitchLimit : pitch < -kEyePitchLimit ? -kEyePitchLimit : pitch;
  u->eyePitch = 0.5f * u->eyePitch + 0.5f * pitch;
  eye->partFlags |= PART_EXTRA_ROTATION;
  eye->extraRotation[0] = u->eyePitch, eye->extraRotation[1] = u->eyeYaw, eye->extraRotation[2] = 0.0f;
}

namespace {

// A lid motion started on the lid's layer (no blend, frame 0).
void LidStart(Em38* u, uint32_t slot, uint32_t flags) { EmTypeLayerStart(u, &u->lidMotion, &u->lidData, slot, flags); }

// The lid's pose at full weight over the parts it moves (the others keep theirs), one frame on; true at
// the end of its motion (at once without one).
bool LidRun(Em38* u) { return (EmTypeLayerRun(u, &u->lidMotion) & MOT_STATUS_AT_END) != 0; }

}  // namespace

void Em38EyeLid(Em38* u) {
  // A start state starts its motion and runs on as the next state in the same frame.
  switch (u->lidState) {
    case EM38_LID_START_CLOSED: LidStart(u, 64, MOT_PLAY_LOOP); break;
    case EM38_LID_START_OPENING:
      LidStart(u, 65, 0);
      EmTypeSound(u, kOpenSound);
      Em38EffectPlain(u, 5, u);
      break;
    case EM38_LID_START_OPEN: LidStart(u, 63, MOT_PLAY_LOOP); break;
    case EM38_LID_START_CLOSING:
      LidStart(u, 66, 0);
      EmTypeSound(u, kShutSound);
      break;
    case EM38_LID_START_DEAD: LidStart(u, 67, 0); break;
    case EM38_LID_START_FIRST:
      LidStart(u, 65, 0);
      EmTypeSound(u, kOpenSound);
      Em38EffectPlain(u, 36, u);
      break;
    default: break;
  }
  // This relies on the enum's order: each start state is even and its running state is the next
  // number. A new state must keep that pairing and move the upper bound.
  if (u->lidState % 2 == 0 && u->lidState <= EM38_LID_START_FIRST) ++u->lidState;
  u->lidMotion.layerWeight = 1.0f;
  switch (u->lidState) {
    case EM38_LID_CLOSED_LOOP:
      u->typeFlags |= EM38_LID_CLOSED;
      LidRun(u);
      // A dead body's eye is forced open from here and from the closing state, and the open loop
      // then keeps it so until the death motion asks for the last lid motion.
      if (u->hp < 1) u->lidState = EM38_LID_START_OPENING;
      break;
    case EM38_LID_OPENING:
    case EM38_LID_OPENING_FIRST:
      // A start state set in this second switch takes effect at the next call.
      if (LidRun(u)) u->lidState = EM38_LID_START_OPEN;
      break;
    case EM38_LID_OPEN_LOOP:
      LidRun(u);
      // Health is tested first, so the open time does not run down on a dead body.
      if (u->hp >= 1 && EmTimerRun(u->lidOpenTime)) u->lidState = EM38_LID_START_CLOSING;
      break;
    case EM38_LID_CLOSING:
      if (LidRun(u)) u->lidState = EM38_LID_START_CLOSED;
      else if (u->hp < 1) u->lidState = EM38_LID_START_OPENING;
      break;
    case EM38_LID_DEAD: LidRun(u); break;
    default: u->lidState = EM38_LID_START_CLOSED; break;
  }
}

void Em38EyeObjectSetup(Em38* u) {
  ModelObject* o = EmTypeJointModel(u, kEyeModel, kEyeTextures, EM38_EYE_JOINT, 1.3f,
                                    "(the eye object) is absent: the body has none");
  if (!o) return;
  ModelPmdAttach(kDrawEye, o, o->dataList, MODEL_PMD_CLASS_ROOM);
  u->eyeObject.Set(o);
}

// The eye object hides as soon as health reaches 0, while the death motion still plays.
void Em38EyeObjectShow(Em38* u) { EmTypeShowModel(u->eyeObject.Get(), StatFlagTest(EM38_STAT_SHOW) && u->hp > 0); }
