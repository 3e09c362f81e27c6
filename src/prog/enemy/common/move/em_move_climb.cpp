#include "prog/enemy/common/move/em_move_climb.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/common/damage/em_knockdown.h"

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.14159265f, kPi8 = 0.3926991f, kKnockReach2 = 90000.0f;
enum : uint8_t { kDamageKnockedOff = 6 };
enum : uint8_t { kVoiceJump = 9 };
enum : int { kDevicePushedAway = 3, kLadderVariantTall = 1, kLadderRaiseSet = 1 };
// The player's ladder routine (main routine 0, sub-state 16): he climbs.
enum : uint8_t { kPlayerNormal = 0, kPlayerLadder = 16 };
constexpr uint32_t kClimbBits = EM_AI_POSTURE_6;
constexpr uint32_t kDropBits = EM_AI_POSTURE_4_SURVIVE | EM_AI_BG_MASKED;
constexpr uint32_t kRoot = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_LOOP;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }

// The climbing states keep: alarmPoint the offset still to take, vaultPoint the pinned position,
// chosenYaw the climbing yaw, stateCounter the key event 0x4 seen (the top-out's, the leap's).
Vec4& Offset(EmCommon* u) { return u->alarmPoint; }
Vec4& Pinned(EmCommon* u) { return u->vaultPoint; }

uint32_t MirrorOnZero(const EmCommon* u, uint32_t flags) { return u->routine[3] == 0 ? flags | MOT_PLAY_MIRRORED : flags; }

void Done(EmCommon* u) {
  u->attackCooldown = 15;
  EmChooseAction(u);
}

// The motion's root displacement, divided by the enemy's scale, applied to the enemy.
void ApplyRoot(EmCommon* u, bool unscale = true) {
  Vec4 step, turn;
  MotBlendSample(u, &u->motion, 0, &step, &turn);
  if (unscale) {
    const float s = u->scale.x != 0.0f ? u->scale.x : 1.0f;
    step.x /= s, step.y /= s, step.z /= s;
  }
  MotApplyRootDelta(u, &step, &turn);
}

// A part of the remaining offset moved (with its height) and taken off it.
void TakeOffset(EmCommon* u, float part, bool withHeight) {
  Vec4& o = Offset(u);
  u->position.x += o.x * part, u->position.z += o.z * part;
  o.x -= o.x * part, o.z -= o.z * part;
  if (withHeight) u->position.y += o.y * part, o.y -= o.y * part;
}

void ClimbPosture(EmCommon* u) {
  u->aiFlags |= kClimbBits;
  EmFlagSet(u, EM_STATE_AIRBORNE);
}

void PinHorizontal(EmCommon* u) { u->position.x = Pinned(u).x, u->position.z = Pinned(u).z; }

// Knocked down off the climb: the hit record at the player's place, damage sub-state 6.
void KnockOff(EmCommon* u) {
  if (g_PlayerUnit) u->hitRecord.position = g_PlayerUnit->position;
  u->routine[0] = EM_ROUTINE_DAMAGE, u->routine[1] = kDamageKnockedOff, u->routine[2] = u->routine[3] = 0;
}

// The knock-off rule: the player climbing too, his joint 4 within 300 of the enemy.
bool KnockOffRule(EmCommon* u) {
  const ModelObject* p = g_PlayerUnit;
  if (!p || p->routine[0] != kPlayerNormal || p->routine[1] != kPlayerLadder) return false;
  const ModelPart* joint = ModelGetJoint(const_cast<ModelObject*>(p), 4);
  const Vec4 at = joint ? joint->jointWorld : p->position;
  if (MathDistSq(&at, &u->position) >= kKnockReach2) return false;
  KnockOff(u);
  return true;
}

// The climbing sounds on key events 0x1 and 0x2 (swapped for argument 1).
void ClimbSounds(EmCommon* u, int first, int second) {
  const bool swap = u->routine[3] == 1;
  if (EmKeyEvent(u, 0x1)) EmSoundRequest(u, 6, swap ? second : first, u->position);
  if (EmKeyEvent(u, 0x2)) EmSoundRequest(u, 6, swap ? first : second, u->position);
}

float FloorAt(const Vec4& at) { return HitGetFloorY(EmMainSystem(), &at, nullptr, 600.0f, 100000.0f, 0); }

// The floor under the current horizontal place at last frame's height.
float FloorBelow(const EmCommon* u) {
  const Vec4 at{u->position.x, u->prevPosition.y, u->position.z, 1.0f};
  return FloorAt(at);
}

// With no floor under it, the fall lands and kills at the height limit (a fall into nothing would
// never end).
bool BelowFloor(const EmCommon* u) {
  const float floor = FloorBelow(u);
  if (floor == kHitNoFloor) return u->position.y < EM_FALL_FLOOR_LIMIT;
  return u->position.y < floor;
}

// The water check of an airborne frame: once a drop is in the water it splashes, and only once.
void WaterCheck(EmCommon* u) {
  if (u->stateWord != 0) return;
  if (!EmInWaterAtJoint(u, 0)) return;
  u->stateWord = 1;
  EmCommonImpactEffect(u);
}

// Landing: on the floor, the landing sound and motion (one frame on at once); step 4.
void Land(EmCommon* u) {
  const float floor = FloorBelow(u);
  if (floor != kHitNoFloor) u->position.y = floor;
  u->fallVelocity[1] = 0.0f;
  if (floor == kHitNoFloor) u->hp = 0;  // landed at the height limit: the death routine follows
  EmSoundRequest(u, 8, 5, u->position);
  EmMoveMotion(u, 0x94, 0, 3, kRoot);
  MotUpdate(u);
  u->routine[2] = 4;
}

// Steps 2 to 5 of the drop and the hop: the fall, the landing, the dust or the splash, the end.
void FallAndLand(EmCommon* u) {
  switch (u->routine[2]) {
    case 2:
      u->fallVelocity[0] = 0.0f, u->fallVelocity[1] = -400.0f, u->fallVelocity[2] = 0.0f;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->aiFlags |= kDropBits;
      EmFlagSet(u, EM_STATE_AIRBORNE);
      u->position.x += u->fallVelocity[0], u->position.y += u->fallVelocity[1], u->position.z += u->fallVelocity[2];
      u->fallVelocity[1] -= 20.0f;
      WaterCheck(u);
      MotUpdate(u);
      if (BelowFloor(u)) Land(u);
      break;
    case 4:
      if (!EmInWaterAtJoint(u, 0)) {
        const int number = EmEffectPortGet().EffWeatherExposed(&u->position) ? 49 : 23;
        EmEffectSpawn(nullptr, -1, &u->position, &u->rotation, EM_EFFECT_BANK_ENEMY, number, 0, 0, u);
      } else {
        WaterCheck(u);
      }
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      if (EmMotionEnded(MotUpdate(u))) Done(u);
      break;
  }
}

// The airborne step's end: landing on the floor, or at the motion's end the fall (step 2).
void LandOrFall(EmCommon* u, bool land, bool ended) {
  if (land)
    Land(u);
  else if (ended)
    u->routine[2] = 2;
}

// The jumping states' frame tail: the open hand and, on key event 0x10, the alert to the others.
void JumpTail(EmCommon* u) {
  EmSetHandPose(u, EM_HAND_OPEN);
  if (EmKeyEvent(u, 0x10)) AlertEventAdd(&g_AlertEventPool, 3, 2, u->position, 1500.0f, 800.0f);
}

// The ladder of the climb, while it is the unit it was taken as.
ModelObject* Ladder(EmCommon* u) {
  ModelObject* ladder = u->deviceObject.Get();
  if (!ladder) u->deviceObject.Clear();
  return ladder;
}

// The climbs' common steps 1 to 5: the mount (its cost off the step count), the climbing loop (its cost
// a cycle), the top-out; the ladder's climb keeps to its pinned place and lifts onto the floor at the
// top, the wall's turns to the climbing yaw.
struct ClimbForm {
  bool ladder;
  int mountCost, loopCost;
  uint32_t loop, loopKeys, top, topKeys;
};

void ClimbSteps(EmCommon* u, const ClimbForm& f) {
  switch (u->routine[2]) {
    case 1:
      ClimbPosture(u);
      if (f.ladder) PinHorizontal(u);
      TakeOffset(u, 0.3f, true);
      if (!f.ladder) u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->chosenYaw, kPi8));
      ApplyRoot(u);
      if (EmMotionEnded(MotUpdate(u))) {
        u->stateTimer -= f.mountCost;
        u->routine[2] = u->stateTimer < 1 ? 4 : 2;
      }
      break;
    case 2:
      EmMoveMotion(u, f.loop, f.loopKeys, 10, MirrorOnZero(u, kLoop));
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      ClimbPosture(u);
      if (f.ladder) PinHorizontal(u);
      ApplyRoot(u);
      if (EmMotionEnded(MotUpdate(u))) {
        u->stateTimer -= f.loopCost;
        if (u->stateTimer < 1) u->routine[2] = 4;
      } else {
        KnockOffRule(u);
      }
      break;
    case 4:
      EmMoveMotion(u, f.top, f.topKeys, 10, MirrorOnZero(u, 0));
      u->stateCounter = 0;
      u->routine[2] = 5;
      [[fallthrough]];
    default: {
      if (EmKeyEvent(u, 0x4)) u->stateCounter = 1;
      const bool holding = u->stateCounter == 0;
      if (holding) {
        ClimbPosture(u);
        if (f.ladder) PinHorizontal(u);
      }
      if (f.ladder && EmKeyEvent(u, 0x8)) {
        const float floor = FloorAt(u->position);
        if (floor != kHitNoFloor && u->position.y < floor) u->position.y = floor;
      }
      ApplyRoot(u);
      if (EmMotionEnded(MotUpdate(u))) {
        Done(u);
        if (f.ladder) u->senseFlagA = u->senseFlagB = 0;
      } else if (holding) {
        KnockOffRule(u);
      }
      break;
    }
  }
}

bool StillMoving(const EmCommon* u) { return u->routine[0] == EM_ROUTINE_NORMAL; }

}  // namespace

// ---- 64: climb a ladder ----------------------------------------------------------------------------

void EmMoveClimbLadder(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  ModelObject* ladder = Ladder(u);
  if (u->routine[2] == 0) {
    if (!ladder) return Done(u);
    const Vec4 mount = EmFramePoint(ladder, 0.0f, 0.0f, 300.0f);
    Offset(u) = Vec4{mount.x - u->position.x, mount.y - u->position.y, mount.z - u->position.z, 0.0f};
    u->rotation.y = MathWrapAngle(ladder->rotation.y + kPi);
    u->routine[3] = static_cast<uint8_t>(MathRand() & 1u);
    EmMoveMotion(u, 0x2f0, 0x2f4, 10, MirrorOnZero(u, 0));
    u->stateTimer = EmObjectPortGet().ObjDeviceGetSteps(ladder);
    Pinned(u) = u->position;
    u->routine[2] = 1;
  }
  const bool tall = ladder && EmObjectPortGet().ObjDeviceGetVariant(ladder) == kLadderVariantTall;
  ClimbSteps(u, ClimbForm{true, 4, 2, 0x2f8, 0x2fc, tall ? 0x308u : 0x300u, tall ? 0x30cu : 0x304u});
  if (!StillMoving(u)) return;
  Pinned(u) = u->position;
  if ((u->aiFlags & kClimbBits) && ladder && EmObjectPortGet().ObjDeviceGetState(ladder) == kDevicePushedAway) return KnockOff(u);
  EmSetHandPose(u, EM_HAND_OPEN);
  ClimbSounds(u, 0x45, 0x46);
}

// ---- 65: climb a wall ------------------------------------------------------------------------------

void EmMoveClimbWall(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    const Vec4 grip = EmYawFramePoint(u->alarmPoint, u->chosenYaw + kPi, 0.0f, 0.0f, 100.0f);
    Offset(u) = Vec4{grip.x - u->position.x, grip.y - u->position.y, grip.z - u->position.z, 0.0f};
    u->stateTimer = u->routine[3];
    u->routine[3] = static_cast<uint8_t>(MathRand() & 1u);
    EmMoveMotion(u, 0x310, 0x314, 10, MirrorOnZero(u, 0));
    u->routine[2] = 1;
  }
  ClimbSteps(u, ClimbForm{false, 2, 1, 0x318, 0x31c, 0x320, 0x324});
  if (!StillMoving(u)) return;
  EmSetHandPose(u, EM_HAND_OPEN);
  ClimbSounds(u, 0x62, 0x63);
}

// ---- 66: raise a ladder ----------------------------------------------------------------------------

void EmMoveRaiseLadder(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  ModelObject* ladder = Ladder(u);
  if (u->routine[2] == 0) {
    if (!ladder) return Done(u), EmSetHandPose(u, EM_HAND_OPEN);
    const float ly = ladder->rotation.y;
    const bool right = MathWrapAngle(u->rotation.y - ly) <= 0.0f;
    const Vec4 stand = EmFramePoint(ladder, right ? 615.27f : -615.27f, 0.0f, 1432.8f);
    const float goal = MathWrapAngle(right ? ly - kPi / 2.0f : ly + kPi / 2.0f);
    u->chosenYaw = MathWrapAngle(goal - u->rotation.y);
    Offset(u) = Vec4{stand.x - u->position.x, 0.0f, stand.z - u->position.z, 0.0f};
    EmMoveMotion(u, 0x2e8, 0, 10, right ? kRoot | MOT_PLAY_MIRRORED : kRoot);
    u->stateTimer = 31;
    u->stateCounter = 113;
    u->routine[2] = 1;
  }
  TakeOffset(u, 0.2f, false);
  const float turn = u->chosenYaw * 0.2f;
  u->chosenYaw -= turn;
  u->rotation.y = MathWrapAngle(u->rotation.y + turn);
  if (u->stateTimer > 0 && --u->stateTimer == 0 && ladder) EmObjectPortGet().ObjDevicePlay(ladder, kLadderRaiseSet);
  if (u->stateCounter > 0) {
    --u->stateCounter;
    if (u->stateTimer == 0) u->aiFlags |= EM_AI_DEVICE_IN_USE;
    if (u->stateCounter == 0) u->deviceObject.Clear();
  }
  if (EmMotionEnded(MotUpdate(u))) Done(u);
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 67: drop down ---------------------------------------------------------------------------------

void EmMoveDropDown(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    if (u->routine[3] == 1) {
      EmMoveMotion(u, 0x8c, 0x90, 3, kRoot);
      Offset(u) = Vec4{u->jumpStart.x - u->position.x, 0.0f, u->jumpStart.z - u->position.z, 0.0f};
    } else {
      EmMoveMotion(u, 0x84, 0x88, 3, kRoot);
      Offset(u) = Vec4{};
    }
    u->stateWord = 0;
    EmCommonVoiceEx(u, u->soundSet[kVoiceJump], EM_SOUND_CATEGORY);
    u->routine[2] = 1;
  }
  if (u->routine[2] == 1) {
    TakeOffset(u, 0.2f, false);
    u->aiFlags |= kDropBits;
    EmFlagSet(u, EM_STATE_AIRBORNE);
    const bool ended = EmMotionEnded(MotUpdate(u));
    WaterCheck(u);
    LandOrFall(u, !EmKeyEvent(u, 0x40) && BelowFloor(u), ended);
  } else {
    FallAndLand(u);
  }
  JumpTail(u);
}

// ---- 68: hop over ----------------------------------------------------------------------------------

void EmMoveHopOver(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    // The room's own hop motion is not kept by the room data: every hop takes the enemy's own.
    EmMoveMotion(u, 0x230, 0x234, 10, 0);
    const float probe = u->longJump == 1 ? 3000.0f : 4000.0f;
    const float floor = FloorAt(EmFramePoint(u, 0.0f, 0.0f, probe));
    u->bodyYaw = (floor > 1000.0f || floor < 0.0f) ? 0.0f : floor - u->position.y;
    u->stateWord = 0;
    EmCommonVoiceEx(u, u->soundSet[kVoiceJump], EM_SOUND_CATEGORY);
    u->routine[2] = 1;
  }
  if (u->routine[2] == 1) {
    const bool rising = EmKeyEvent(u, 0x4);
    if (rising) {
      const float part = u->bodyYaw * 0.1f;
      u->position.y += part;
      u->bodyYaw -= part;
      u->aiFlags |= EM_AI_POSTURE_4 | EM_AI_BG_MASKED | EM_AI_NO_BACKGROUND;
    }
    ApplyRoot(u, rising);
    EmFlagSet(u, EM_STATE_AIRBORNE);
    WaterCheck(u);
    const bool ended = EmMotionEnded(MotUpdate(u));
    LandOrFall(u, EmKeyEvent(u, 0x1) && BelowFloor(u), ended);
  } else {
    FallAndLand(u);
  }
  JumpTail(u);
}

// ---- 69: leap across -------------------------------------------------------------------------------

void EmMoveLeap(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x680, 0x684, 10, kRoot);
    const Vec4 landing = u->alarmPoint;
    u->bodyYaw = (landing.y - u->position.y) * 0.010989011f + 5.4945054f;
    u->fallVelocity[0] = u->fallVelocity[2] = 0.0f;
    u->fallVelocity[1] = 13.0f * u->bodyYaw;
    u->rotation.y = u->chosenYaw;
    // The landing's foot point less the enemy's own, both in the leap's frame: the level difference.
    Offset(u) = Vec4{landing.x - u->position.x, 0.0f, landing.z - u->position.z, 0.0f};
    u->stateCounter = 0;
    EmCommonVoiceEx(u, u->soundSet[kVoiceJump], EM_SOUND_CATEGORY);
    u->routine[2] = 1;
  }
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, 0x4)) u->stateCounter = 1;
  if (EmKeyEvent(u, 0x40)) {
    u->aiFlags |= EM_AI_POSTURE_4 | EM_AI_BG_MASKED;
    if (u->stateCounter == 0) u->hitRecord.timer = 2;
    u->position.y += u->fallVelocity[1];
    u->fallVelocity[1] -= u->stateCounter == 0 ? u->bodyYaw : 33.333332f;
    TakeOffset(u, 0.1f, false);
  }
  if (ended) Done(u);
  JumpTail(u);
}
