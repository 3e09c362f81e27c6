// Type 0x38's core and mount: the core riding the body's crown, its idle, alarm, hurt and death; the
// mount's idle, its two spin records (the revival of a beaten arm, the knock-out through the spin joints,
// the joints' turn and wobble) and its command to the room's idle units of type 0x25.
#include <cmath>

#include "prog/em/em38.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr uint32_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : int { kAlarmVoice = 39 };
enum : uint8_t { kHelperType = 0x25 };
constexpr float kDegree = 0.017453292f;

uint8_t& Step(Em38* u) { return u->routine[2]; }

// The core's place: (0, -128, 1450) in the body's crown with no turn of its own, the matrix kept by the
// motion; its position the matrix's point.
void Ride(Em38* u) {
  u->motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  const Em38* body = Em38Link(u, EM38_BODY);
  const ModelPart* crown = body ? ModelGetJoint(const_cast<Em38*>(body), EM38_CROWN_JOINT) : nullptr;
  if (!crown) return;
  Mtx44 local{};
  MtxIdentity(&local);
  const Vec4 seat{0.0f, -128.0f, 1450.0f, 1.0f};
  MtxSetTrans(&local, &seat);
  MtxMulScale(&local, &u->scale);
  MtxMul(&crown->world, &local, &u->world);
  u->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  u->position = Vec4{u->world.at(3, 0), u->world.at(3, 1), u->world.at(3, 2), 1.0f};
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
}

// A core state: its motion in the first frame (the links scanned), then the ride and the step; true
// at the motion's end.
bool CoreStep(Em38* u, uint32_t motion, uint32_t blend, uint32_t flags) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, motion, EM_NO_KEYS, blend, flags);
    Em38LinkScan(u);
  }
  Ride(u);
  return EmEnded(EmTypeStep(u));
}

}  // namespace

void Em38CoreIdle(Em38* u) { CoreStep(u, 40, 30, kPlay5); }

void Em38CoreAlarm(Em38* u) {
  if (Step(u) == 0) {
    Em38Voice(u, kAlarmVoice);
    u->voicePause = 180;
  }
  if (CoreStep(u, 43, 10, kPlay1)) EmSetMoveState(u, EM38_CORE_IDLE);
}

void Em38CoreHurt(Em38* u) {
  const uint32_t motion = Step(u) == 0 && Em38Coin10(5) ? 42 : 41;
  if (CoreStep(u, motion, 5, kPlay1)) EmSetMoveState(u, EM38_CORE_IDLE);
}

void Em38CoreDie(Em38* u) {
  if (Step(u) == 0) EmFlagClear(u, EM38_BIT_ACTIVE);
  if (CoreStep(u, 45, 3, kPlay1)) EmTypeCollision(u, false);
}

void Em38MountIdle(Em38* u) {
  Em38LinkScan(u);
  if (EmEnterStep(u)) EmTypePlay(u, 79, EM_NO_KEYS, 30, kPlay5);
  EmTypeStep(u);
}

// ---- The spin records ---------------------------------------------------------------------------------

void Em38MountInit(Em38* u) {
  for (int i = 0; i < EM38_SPINS; ++i) {
    Em38Spin& s = u->spins[i];
    s = Em38Spin{};
    s.jointA = static_cast<uint8_t>(i == 0 ? 15 : 17);
    s.jointB = static_cast<uint8_t>(s.jointA + 1);
  }
}

Em38* Em38SpinArm(Em38* u, int record) {
  return record == 0 ? Em38Link(u, EM38_ARM_MIRRORED) : record == 1 ? Em38Link(u, EM38_ARM) : nullptr;
}

namespace {

enum class Turn { Coast, Wind, Unwind };

// The record's state step; the turn of this frame.
Turn SpinState(Em38Spin& s, Em38* arm) {
  switch (s.state) {
    case EM38_SPIN_START_WAIT:
      s.waitTimer = static_cast<uint16_t>(750 + EmTypeRand() % 300);
      s.state = EM38_SPIN_WAIT;
      [[fallthrough]];
    case EM38_SPIN_WAIT:
      if (EmTimerRun(s.waitTimer)) s.state = EM38_SPIN_START_WIND;
      return Turn::Coast;
    case EM38_SPIN_START_WIND:
      s.stepTimer = 120;
      s.hitPoints = 200;
      s.state = EM38_SPIN_WIND;
      [[fallthrough]];
    case EM38_SPIN_WIND:
      EmTimerDown(s.stepTimer);
      // Thirty frames before the wind ends a dormant arm is revived (only a dormant one).
      if (s.stepTimer == 30 && arm->routine[0] == EM_ROUTINE_NORMAL && arm->routine[1] == EM38_ARM_DOWN) {
        arm->hp = 200;
        EmSetRoutine(arm, EM_ROUTINE_NORMAL, EM38_ARM_REVIVE);
      }
      if (s.stepTimer == 0) s.state = EM38_SPIN_START_COAST;
      return Turn::Wind;
    case EM38_SPIN_START_COAST:
      s.state = EM38_SPIN_COAST;
      [[fallthrough]];
    case EM38_SPIN_COAST:
      if (arm->hp <= 1) s.state = EM38_SPIN_START_UNWIND;
      return Turn::Coast;
    case EM38_SPIN_START_UNWIND:
      s.stepTimer = 120;
      s.state = EM38_SPIN_UNWIND;
      [[fallthrough]];
    case EM38_SPIN_UNWIND:
      EmTimerDown(s.stepTimer);
      if (s.stepTimer == 0) s.state = EM38_SPIN_START_WAIT;
      return Turn::Unwind;
    default:
      s.state = EM38_SPIN_START_COAST;
      return Turn::Coast;
  }
}

void TurnJoint(Em38* u, int joint, float angle, float scaleY) {
  ModelPart* p = ModelGetJoint(u, joint);
  if (!p) return;
  p->rotation.y = MathWrapAngle(angle);
  p->scale.y = scaleY;
  p->CalcMatrix();
}

}  // namespace

void Em38MountSpin(Em38* u) {
  const Em38* body = Em38Link(u, EM38_BODY);
  if (u->hp <= 0 || !body) return;
  for (int i = 0; i < EM38_SPINS; ++i) {
    Em38Spin& s = u->spins[i];
    Em38* arm = Em38SpinArm(u, i);
    if (!arm) continue;
    switch (SpinState(s, arm)) {
      case Turn::Wind:
        s.stepCount = static_cast<int16_t>(s.stepCount + 1 >= 360 ? 0 : s.stepCount + 1);
        s.speed = std::fmin(s.speed + 0.1f * kDegree, 5.0f * kDegree);
        break;
      case Turn::Unwind:
        s.stepCount = static_cast<int16_t>(s.stepCount - 1 < 0 ? 359 : s.stepCount - 1);
        s.speed = std::fmax(s.speed - kDegree, -5.0f * kDegree);
        break;
      case Turn::Coast: s.speed *= 0.95f; break;
    }
    s.angle = MathWrapAngle(s.angle + s.speed);
    if (body->hp > 0 && std::fabs(s.speed) > 2.0f * kDegree && EmTimerRun(s.effectTimer)) {
      s.effectTimer = 7;
      Em38EffectPlain(u, i == 0 ? 29 : 30, nullptr);
    }
    // Within each 30 steps joint A turns 30 degrees in the first 15 and joint B in the second 15.
    const int r = s.stepCount % 30;
    const float base = static_cast<float>(s.stepCount / 30) * 30.0f * kDegree + s.angle;
    float a = base + (r < 15 ? static_cast<float>(r) * 2.0f * kDegree : 30.0f * kDegree);
    float b = base + (r >= 15 ? static_cast<float>(r - 15) * 2.0f * kDegree : 0.0f);
    if (i == 0) a = -a, b = -b;
    const float scaleY = 1.0f + 0.1f * std::sin(s.wobble);
    TurnJoint(u, s.jointA, a, scaleY);
    TurnJoint(u, s.jointB, b, scaleY);
    s.wobble += 5.0f * kDegree;
  }
}

void Em38MountCommand(Em38* u) {
  if (u->mountTimer != 0 || u->hp <= 0) return;
  EmTypePort& types = EmTypePortGet();
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* unit = static_cast<EnemyBase*>(o);
    if (unit->id != kHelperType || !UnitIsLive(unit) || !types.Em25IsIdle(unit)) continue;
    const Vec4 at = EmTypeRand() % 3 == 1 ? Vec4{0.0f, 0.0f, -12450.0f, 1.0f} : Vec4{3540.0f, 0.0f, -15050.0f, 1.0f};
    types.Em25PlaceAt(unit, &at, 0.0f);
    u->mountTimer = 240;
    return;
  }
}
