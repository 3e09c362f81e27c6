/*
 * Carries a caught partner to a goal point as a chain of steps in routine[2]. The lift leads into
 * a walk, which branches into a climb or a jump and returns to itself until the goal is near.
 * RouteToGoal renews the walk's heading each frame and CarryStep picks the step that leaves it.
 * The partner-held status flag is tested in the walk and during the stop at the goal; once it is
 * down, EmChooseAction takes over. When the stop has run out, the remaining steps end the game and
 * have no way back.
 */
#include "prog/enemy/common/move/carry.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/cameras.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/em_markers.h"
#include "prog/enemy/family/path/em_obstacles.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_pool.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kPlay = MOT_PLAY_ROOT_MOTION, kPlayLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP };
enum : uint32_t { kPlaceHighPost = 0x400, kStatusLost = 57, kSysPauseWorld = 4, kStageCarryCue = 114 };
enum : uint8_t { kCostumeNoCarry = 2, kBehaviourCarrier = 5, kDamagePutDown = 12 };
enum : int { kBankLost = 4 };
// The steps.
enum : uint8_t {
  kLift = 0, kLifting = 1, kWalkStart = 2, kWalk = 3, kClimb = 4, kClimbing = 5, kJump = 6, kFalling = 7,
  kLanded = 8, kLandEnd = 9, kAtGoal = 14, kStopping = 15, kLost = 16, kFading = 17,
};
constexpr float kGoalReach2 = 800.0f * 800.0f;
constexpr uint32_t kAiCarry = EM_AI_SCALE_ONE | EM_AI_PARTNER_HELD;

EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool Carried() { return StatFlagTest(EM_STAT_PARTNER_HELD); }
bool CostumeNoCarry() { return g_SystemWork->game.costumeChoice == kCostumeNoCarry; }

// The next point of the route toward the goal, its yaw and the goal's distance.
void RouteToGoal(EmCommon* u) {
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  // Without a route point the unit heads straight for the goal.
  if (!RouteNextPoint(agent, &u->goalPoint, &u->pursuitPoint, 0, nullptr)) u->pursuitPoint = u->goalPoint;
  u->yawToPursuit[0] = MathYawDelta(&u->position, &u->pursuitPoint, u->rotation.y);
  // Slot 0 keeps the signed angle and slot 1 its size. The distance below is to the goal itself,
  // not to the next route point.
  u->yawToPursuit[1] = std::fabs(u->yawToPursuit[0]);
  u->targetDist2 = EmFlatDist2(u->position, u->goalPoint);
}

// The walk's order of tests: obstacles, doors and topplers, climbs, drops, the goal.
void CarryStep(EmCommon* u) {
  // The first test that answers decides the step, and the goal comes last, so an obstacle close to
  // the goal is dealt with before the unit stops there.
  switch (EmCommonVaultProbe(u)) {
    case 1: u->routine[2] = kClimb, u->routine[3] = 1; return;
    case 2: u->routine[2] = kJump; return;
    default: break;
  }
  EmTryBashDoor(u, 0);
  EmTryBashToppler(u);
  // The bash checks can put the unit into another routine. Writing routine[2] after that would
  // overwrite the new routine's step.
  if (u->routine[1] != EM_PAIR_CARRY) return;  // a door or prop check took the frame
  switch (EmObstacleClimbKind(u)) {
    case 1: u->routine[2] = kClimb; return;
    case 2: u->routine[2] = kJump, u->routine[3] = 1; return;
    default: break;
  }
  if (EmCommonProbeVault(u) == 2) {
    u->routine[2] = kJump, u->routine[3] = 0;
    return;
  }
  if (EmFlatDist2(u->position, u->goalPoint) < kGoalReach2) u->routine[2] = kAtGoal;
}

// Step 15 after 30 frames: the world holds, the partner's hit points go, only the pair may move.
void StopTheWorld(EmCommon* u, EnemyBase* partner) {
  SceEventLock(0);
  if (EnemyBase* p = EmPlayer()) {
    EmHitSetTimer(&p->hitRecord, 0, 128);
    p->SetPauseRun(1);
  }
  u->SetPauseRun(1);
  u->hitRecord.timer = 128;
  // The partner's hit points are kept both in the game state and on her unit, so both go to zero;
  // the first is written even when there is no unit.
  g_SystemWork->game.partnerHp = 0;
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  if (partner) {
    partner->hp = 0;
    partner->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    partner->SetPauseRun(1);
  }
}

// Step 16: the game is lost; every other unit and room object stops.
void LoseTheGame(EmCommon* u, EnemyBase* partner) {
  // StopTheWorld must have run first: it gave the carrier and the partner the leave to run that
  // they keep here while the world is paused.
  EmMoveMotion(u, 0xa80, 0, 5, kPlayLoop);
  EmEffectPortGet().EffKillAllRoom();
  const Vec4 at = EmFramePoint(u, 0.0f, 0.0f, 2000.0f);
  EmEffectSpawn(u, -1, &at, &u->rotation, kBankLost, 0, 0, 1, u);
  SysFlag2Set(kSysPauseWorld);
  // Takes back the leave to run that StopTheWorld gave the player.
  if (ModelObject* p = g_PlayerUnit) p->SetPauseRun(0);
  SysFlag3Clear(kStageCarryCue);
  StatFlagSet(kStatusLost);
  EmEffectPortGet().ScreenFillSet(0, 0, 0, 0);
  for (uint32_t i = 0; i < g_EnemyPool.Capacity(); ++i) {
    BaseObject* b = g_EnemyPool.UnitAt(i);
    // The carrier and the partner are passed over, so their motions go on. A null partner matches
    // no unit, as b is not null here.
    if (!b || !UnitIsLive(b) || b == u || b == partner) continue;
    static_cast<ModelObject*>(b)->SetPauseRun(0);
  }
  if (g_RoomObjectPool)
    for (uint32_t i = 0; i < g_RoomObjectPool->Capacity(); ++i) {
      BaseObject* b = g_RoomObjectPool->UnitAt(i);
      if (b && UnitIsLive(b)) static_cast<ModelObject*>(b)->SetPauseRun(0);
    }
}

}  // namespace

void EmMoveCarryPartner(EnemyBase* base) {
  EmCommon* u = Common(base);
  // Raised on each frame of the move, whatever the step.
  u->aiFlags |= kAiCarry;
  EnemyBase* partner = EmPartner();
  switch (u->routine[2]) {
    case kLift:
      u->scale = Vec4{1.0f, 1.0f, 1.0f, u->scale.w};
      EmMoveMotion(u, 0xa7c, 0, 5, kPlay);
      // Only the catch depends on the partner's unit; the rest of the step is set up without her
      // as well.
      if (partner) PartnerCatch(u, partner, 0.0f, 2, -194.22f, 0.0f, 582.05f, PartnerRoutineCarried);
      EmHitSetTimer(&u->hitRecord, 0, 0);
      u->placeFlags &= ~kPlaceHighPost;
      u->stateCounter = 40;
      // The searches for the goal come before RouteToGoal, which reads goalPoint.
      EmCommonFindEscapePoint(u);
      EmCommonFindExitPair(u);
      RouteToGoal(u);
      u->goalActive = 1;
      u->DropHeldObject();
      if (EnemyBase* guard = u->em60Object.Get()) EmObjemPortGet().Em60Launch(guard, nullptr, 20.0f);
      u->em60Object.Clear();
      if (u->behaviourKind == kBehaviourCarrier) u->behaviourKind = 0;
      u->stateTimer = 10;
      u->routine[2] = kLifting;
      break;
    case kLifting: {
      u->aiFlags |= EM_AI_TRAVELLING;
      uint16_t status;
      // For the first 10 frames the unit moves by EmMoveWithLinked to come together with the
      // partner; after that the motion alone moves it.
      if (u->stateTimer > 0) {
        --u->stateTimer;
        status = EmMoveWithLinked(u, 0.3f, 0.2f);
      } else {
        status = MotUpdate(u);
      }
      // With this costume the lift is cut short around frame 29 by the put-down damage and does
      // not go on to the walk.
      if (CostumeNoCarry() && EmInFrameWindow(u, 29.0f))
        EmSetDamage(u, kDamagePutDown);
      else if (EmMotionEnded(status))
        u->routine[2] = kWalkStart;
      break;
    }
    case kWalkStart:
      EmMoveMotion(u, 0xa80, 0, 5, kPlayLoop);
      u->routine[2] = kWalk;
      break;
    case kWalk:
      u->aiFlags |= EM_AI_TRAVELLING;
      if (EmCommonFindExitPair(u)) RouteToGoal(u);
      // Must come before the turn below, which aims at the pursuitPoint it writes.
      RouteToGoal(u);
      EmTurnToward(u, u->pursuitPoint, kMathPi / 32.0f);
      MotUpdate(u);
      // The costume rule comes before the held flag, so the put-down damage is set even while she
      // is still held.
      if (CostumeNoCarry())
        EmSetDamage(u, kDamagePutDown);
      else if (Carried())
        CarryStep(u);
      else
        EmChooseAction(u);
      break;
    case kClimb: {
      EmMoveMotion(u, 0x248, 0x24c, 10, kPlay);
      // alarmPoint changes here from a place into the flat offset still to be covered, which the
      // next step uses up.
      u->alarmPoint = Vec4{u->alarmPoint.x - u->position.x, 0.0f, u->alarmPoint.z - u->position.z, 0.0f};
      u->routine[2] = kClimbing;
      break;
    }
    case kClimbing: {
      EmFlagSet(u, EM_STATE_AIRBORNE);
      // Covers a fifth of the remaining offset each frame: of 1000 it moves 200, then 160, then
      // 128, leaving about 328 after five frames. The unit closes in quickly at first and cannot
      // overshoot.
      const Vec4 step{u->alarmPoint.x * 0.2f, 0.0f, u->alarmPoint.z * 0.2f, 0.0f};
      u->position.x += step.x, u->position.z += step.z;
      u->alarmPoint.x -= step.x, u->alarmPoint.z -= step.z;
      const uint16_t status = MotUpdate(u);
      if (EmKeyEvent(u, 0x4)) u->aiFlags |= EM_AI_POSTURE_5;
      if (EmMotionEnded(status)) u->routine[2] = kWalkStart;
      break;
    }
    case kJump:
      EmMoveMotion(u, 0x250, 0x254, 3, kPlay);
      u->stateWord = 0;
      u->routine[2] = kFalling;
      break;
    case kFalling: {
      u->hitRecord.timer = 2;
      u->aiFlags |= EM_AI_POSTURE_4_SURVIVE | EM_AI_BG_MASKED;
      EmFlagSet(u, EM_STATE_AIRBORNE);
      MotUpdate(u);
      EmWaterCheck(u);
      // While the motion raises this event the floor is not tested, so the unit cannot land yet.
      if (EmKeyEvent(u, EM_MOTION_EVENT_NO_BACKGROUND)) break;
      // The probe starts from last frame's height at the new place, so a floor passed within one
      // frame is still found. Falling from 500 to 380 past a floor at 400, the unit is set back to
      // 400.
      const Vec4 from{u->position.x, u->prevPosition.y, u->position.z, 1.0f};
      const float floor = HitGetFloorY(EmMainSystem(), &from, nullptr, 600.0f, 100000.0f, 0);
      if (floor != kHitNoFloor && floor >= u->position.y) {
        u->position.y = floor;
        u->fallVelocity[1] = 0.0f;
        EmMoveMotion(u, 0x258, 0, 3, kPlay);
        MotUpdate(u);
        u->routine[2] = kLanded;
      }
      break;
    }
    case kLanded:
      EmSoundRequest(u, EM_SOUND_CATEGORY, 119, u->position);
      EmMoveMotion(u, 0x258, 0, 3, kPlay);
      // On dry ground the landing raises an effect, chosen by whether the place is open to the
      // weather; in water the water check answers instead.
      if (!EmInWaterAtJoint(u, 0))
        EmEffectSpawn(u, -1, &u->position, &u->rotation, EM_EFFECT_BANK_ENEMY,
                      EmEffectPortGet().EffWeatherExposed(&u->position) ? 49 : 23, 0, u->effectGroups[0], u);
      else
        EmWaterCheck(u);
      u->routine[2] = kLandEnd;
      break;
    case kLandEnd:
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = kWalkStart;
      break;
    case kAtGoal:
      EmMoveMotion(u, 0x25c, 0, 3, kPlayLoop);
      u->stateCounter2 = 30;
      u->routine[2] = kStopping;
      break;
    case kStopping:
      MotUpdate(u);
      // Freed within these 30 frames, the partner can still get away; afterwards the flag is no
      // longer tested.
      if (!Carried()) {
        EmChooseAction(u);
      } else if (--u->stateCounter2 <= 0) {
        StopTheWorld(u, partner);
        u->routine[2] = kLost;
      }
      break;
    case kLost:
      LoseTheGame(u, partner);
      u->stateCounter2 = 50;
      u->routine[2] = kFading;
      break;
    default:
      // Holds the picture for 50 frames, then fades the carrier by 0.04 a frame, about 25 frames
      // from full alpha, and stops at 0.
      if (u->stateCounter2 > 0) {
        --u->stateCounter2;
      } else {
        u->drawAlpha = std::max(0.0f, u->drawAlpha - 0.04f);
      }
      MotUpdate(u);
      EmCommonCamFollow(u);
      break;
  }
  // Comes after the switch so that it takes the position this frame's step has left.
  u->linkPos = u->position;
  EmSetHandPose(u, EM_HAND_OPEN);
}
