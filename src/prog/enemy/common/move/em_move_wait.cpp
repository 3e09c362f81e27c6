/*
 * Keeps an enemy idle until something gives it a reason to act, and handles showing, hiding and
 * fading it. The states advance by routine[2], starting a motion at step 0. Those that can wake
 * look at orders, notice checks, triggers and the hunting bit, and the order of these tests
 * decides which wins. Waking leads to EmChooseAction or to a set move, while some scripted waits
 * end in a step with no way out of their own. The trigger bit in placeFlags is a latch that most
 * routines here leave set, so a state that must use it up clears it itself.
 */
#include "prog/enemy/common/move/em_move_wait.h"

#include <algorithm>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/finish/em_finish.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.14159265f, kPi128 = 0.024543693f, kDeg90 = 1.5707964f;
enum : uint32_t { kPlaceTrigger = 0x1, kPlaceFacePlayer = 0x8 };
enum : uint16_t { kRoomNeverFades = 0x320 };
enum : uint8_t { kOrder = 19, kHold = 27 };
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool Hunting(const EmCommon* u) { return (u->aiFlags & EM_AI_HUNTING) != 0; }
bool Triggered(const EmCommon* u) { return (u->placeFlags & kPlaceTrigger) != 0; }
void Untouchable(EmCommon* u, uint8_t timer) { u->hitRecord.timer = timer; }

// The frame's end of the waiting states: the open hand and the merchant's prompt.
void Tail(EmCommon* u) {
  EmSetHandPose(u, EM_HAND_OPEN);
  if (u->variant == 6) EmCommonCheckMerchant(u);
}

// Variant 6 (the merchant) hunts from the first frame, which keeps it out of the waiting rules.
bool Merchant(EmCommon* u) {
  if (u->variant != 6) return false;
  u->StartHunting();
  u->aiFlags |= EM_AI_HEAD_TRACK;
  return true;
}

// A negative yaw to the target plays the turn mirrored, so the unit turns the shorter way.
void TurnMotion(EmCommon* u) { EmStartTurnMotion(u, 0, u->yawToTarget[0] < 0.0f); }

}  // namespace

void EmStartHeldTool(EmCommon* u, int number) {
  ModelObject* held = u->heldObject.Get();
  // The effect needs the held object, but the running bit and both timers are set without it.
  if (held) EmEffectSpawn(held, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, number, 0, u->effectGroups[0], held);
  u->aiFlags |= EM_AI_TOOL_RUNNING;
  // A gap of 150 to 299 frames. Only the low byte of the draw is used: 200 gives 200 % 150 = 50,
  // and so 200.
  u->fuseSoundGap = static_cast<uint16_t>(150 + (MathRand() & 0xFFu) % 150);
  u->burnSoundTimer = 60;
}

void EmSetDrawAlpha(EmCommon* u, float alpha) {
  // Only the lower end is clamped. Callers must not pass more than 1, or the opacity below no
  // longer fits in its byte.
  u->drawAlpha = alpha < 0.0f ? 0.0f : alpha;
  // The 0.5 rounds to the nearest step: 0.5 gives 128 and 1 gives 255.
  const uint8_t opacity = static_cast<uint8_t>(u->drawAlpha * 255.0f + 0.5f);
  for (ModelData* node = u->dataList; node; node = node->nextNode) node->colour[3] = opacity;
}

// Takes the unit out of play without ending it: undrawn, clear, inactive and with its hit body
// off. EmShowUnit undoes all of this.
void EmHideUnit(EmCommon* u) {
  u->flags &= ~EM_FLAG_DRAWN;
  EmSetDrawAlpha(u, 0.0f);
  Untouchable(u, 0x80);
  u->aiFlags |= EM_AI_INACTIVE;
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

void EmShowUnit(EmCommon* u) {
  u->aiFlags &= ~EM_AI_INACTIVE;
  // The hit timer is cleared only when the unit was really hidden. The watch state calls this on
  // each near frame, and clearing it each time would wipe a timer set for another reason.
  if (!(u->flags & EM_FLAG_DRAWN)) {
    u->flags |= EM_FLAG_DRAWN;
    Untouchable(u, 0);
  }
  u->body.flags |= HIT_BODY_ON;
  EmSetDrawAlpha(u, 1.0f);
}

// ---- 0: stand guard -------------------------------------------------------------------------------

void EmMoveStand(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  // The lambda lets a test end the decisions early while the tail still runs.
  [&] {
    if (u->routine[2] == 0) {
      EmStartStandMotion(u, 10);
      // A unit coming back to guard with something linked to its body lets go of it first. The
      // em60 reference is cleared after the launch, so it is not launched twice.
      if (u->bodyLink.object.Get() || u->bodyLink2.Get()) {
        u->DropHeldObject();
        if (EnemyBase* em60 = u->em60Object.Get()) {
          EmObjemPortGet().Em60Launch(em60, nullptr, 20.0f);
          u->em60Object.Clear();
        }
      }
      u->routine[2] = 1;
    }
    // A limit of pi covers the largest possible turn, so the unit faces the player within one
    // frame.
    if (u->placeFlags & kPlaceFacePlayer) EmTurnToPlayer(u, kPi);
    MotUpdate(u);
    if (u->orderKind) return EmSetMove(u, kOrder);
    // Returning here keeps the merchant standing: its hunting bit is set, but the choice of action
    // below is not reached.
    if (Merchant(u)) return;
    if (EmTargetDown()) return EmSetMove(u, kHold);
    if (EmCheckNotice(u, 0)) return;
    // Placed before the hunting test, so a trigger can wake the unit in this same frame.
    if (Triggered(u)) u->StartHunting();
    if (Hunting(u)) {
      EmAlertFromNeighbours(u);
      EmChooseAction(u);
    }
  }();
  Tail(u);
}

// ---- 1: watch -------------------------------------------------------------------------------------

void EmMoveWatch(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  // Tested only at step 0. The turn ends by going back to step 0, so a unit still facing more than
  // 90 degrees away turns again.
  if (Hunting(u) && u->routine[2] == 0 && u->yawToPursuit[1] > kDeg90) u->routine[2] = 2;
  [&] {
    switch (u->routine[2]) {
      case 0:
        EmStartStandMotion(u, 10);
        u->routine[2] = 1;
        [[fallthrough]];
      case 1: {
        if (Hunting(u)) {
          u->aiFlags |= EM_AI_HEAD_TRACK;
          // A hunting unit follows the player slowly, by up to about 1.4 degrees a frame, where a
          // placed one snaps round at once.
          EmTurnToPlayer(u, kPi128);
        } else if (u->placeFlags & kPlaceFacePlayer) {
          EmTurnToPlayer(u, kPi);
        }
        // 2.5e9 is 50000 squared. Beyond that distance the unit fades out, unless its placement or
        // the room forbids it.
        const bool near = u->playerDist2 < 2.5e9f || (u->placeFlags & EM_PLACE_ALWAYS_AWARE) ||
                          g_SystemWork->game.currentRoom == kRoomNeverFades;
        if (near) {
          // Full opacity comes back at once, even in the middle of a fade.
          EmShowUnit(u);
          MotUpdate(u);
          if (u->orderKind) return EmSetMove(u, kOrder);
          if (!Hunting(u)) {
            if (EmCheckNotice(u, 0)) return;
          } else if (u->routeDist[EM_ROUTE_HOME_PLAYER] < u->territoryRadius ||
                     (u->placeFlags & EM_PLACE_ALWAYS_AWARE) || (u->aiFlags & EM_AI_PARTNER_TARGET)) {
            // A hunting unit acts only if the player is inside its territory, it is always aware,
            // or the partner is its target. Otherwise it goes on watching.
            return EmChooseAction(u);
          }
          if (Triggered(u)) u->StartHunting();
        } else if (u->drawAlpha > 0.0f) {
          // This branch does not advance the motion, so the pose is frozen during the fade and
          // while hidden.
          EmSetDrawAlpha(u, u->drawAlpha - 0.1f);
          if (u->drawAlpha <= 0.0001f) EmHideUnit(u);  // ten steps of 0.1 (the float sum's rounding allowed)
        }
        Merchant(u);
        return;
      }
      case 2:
        TurnMotion(u);
        u->routine[2] = 3;
        [[fallthrough]];
      default:
        if (g_PlayerUnit) EmTurnMotionStep(u, g_PlayerUnit->position);
        if (EmMotionEnded(MotUpdate(u))) {
          u->routine[2] = 0;
          return;
        }
        EmTryAttacks(u);
        return;
    }
  }();
  Tail(u);
}

// ---- 5: idle, then turn ---------------------------------------------------------------------------

void EmMoveIdleThenTurn(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  // Renewed on each call, so the protection lasts as long as the state does.
  Untouchable(u, 0x80);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->stateTimer = 90;
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      // The count is lowered before the test, so the turn step is set on the 90th call.
      if (--u->stateTimer <= 0) u->routine[2] = 2;
      break;
    case 2:
      TurnMotion(u);
      u->routine[2] = 3;
      break;
    case 3:
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 4;
      break;
    case 4:
      EmStartWalkMotion(u, 7);
      u->routine[2] = 5;
      break;
    default:
      // The walk goes on from here, as this routine has no further step.
      MotUpdate(u);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 6: lookout -----------------------------------------------------------------------------------

namespace {

void LookoutMotion(EmCommon* u) {
  // The placement's own motion is preferred, and the package entry is used only when special
  // motion 0 is unset.
  if (!EmMoveSpecial(u, 0, true, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP)) EmMoveMotion(u, 0x14, 0, 0, 5);
}

// Every other live lookout of the family (start kinds 2 to 4) with hit points is triggered.
void TriggerLookouts(EmCommon* u) {
  EmForEachMember(u, true, [](EmCommon* m) {
    if (m->startKind >= 2 && m->startKind <= 4) m->placeFlags |= kPlaceTrigger;
    return false;
  });
}

}  // namespace

void EmMoveLookout(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  Untouchable(u, 0x80);
  switch (u->routine[2]) {
    case 0:
      LookoutMotion(u);
      MotUpdate(u);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
      u->hp = 0;
      u->routine[2] = 1;
      break;
    case 1: {
      LookoutMotion(u);
      MotUpdate(u);
      // A motion shorter than ten frames starts fading at once.
      const int frames = static_cast<int>(MotGetFrameCount(&u->motion)) & 0x3FFF;
      // Leaves the last ten frames for the fade: 40 frames give a wait of 30, and 8 frames give 0
      // instead of -2.
      u->stateTimer = std::max(frames - 10, 0);
      // 7.84e8 is 28000 squared. Either the player's approach or a trigger from another lookout
      // starts the exit.
      if (u->playerDist2 < 7.84e8f || Triggered(u)) {
        u->placeFlags |= kPlaceTrigger;
        u->routine[2] = 2;
        if (u->startKind == 2) EmSoundRequest(u, 6, 4, u->position);
        // Sets the latch of the others, which then leave step 1 on their own next call, so one
        // lookout's alarm sends them all.
        TriggerLookouts(u);
      }
      break;
    }
    case 2:
      EmRecordKill(u);
      MotUpdate(u);
      if (u->stateTimer > 0) {
        --u->stateTimer;
        break;
      }
      EmSetDrawAlpha(u, u->drawAlpha - 0.1f);
      if (u->drawAlpha <= 0.0001f) {
        // The unit is finished, not just hidden: the awake flag is cleared and step 3 does nothing
        // more.
        u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
        u->flags &= ~EM_FLAG_DRAWN;
        EmSetDrawAlpha(u, 0.0f);
        EmFlagClear(u, EM_STATE_AWAKE);
        u->routine[2] = 3;
      }
      break;
    default: break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 76: walk, then wait --------------------------------------------------------------------------

void EmMoveWalkThenWait(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  Untouchable(u, 2);
  switch (u->routine[2]) {
    case 0:
      EmStartWalkMotion(u, 0);
      u->routine[2] = 1;
      break;
    case 1:
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 2;
      break;
    case 2:
      EmStartStandMotion(u, 10);
      u->routine[2] = 3;
      break;
    default:
      MotUpdate(u);
      if (Triggered(u)) {
        // The latch and the hunting bit are both cleared before the change, because the stand and
        // watch states would take either as a reason to hunt at once.
        u->placeFlags &= ~kPlaceTrigger;
        u->aiFlags &= ~EM_AI_HUNTING;
        // Behaviour kinds 1 and 3 go on to watch, the others to stand guard.
        EmSetMove(u, u->behaviourKind == 1 || u->behaviourKind == 3 ? 1 : 0);
      }
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 77: wait for a cue ---------------------------------------------------------------------------

void EmMoveWaitAct(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  u->aiFlags |= EM_AI_WAIT_CUE;
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->routine[2] = 1;
      break;
    case 1:
      Untouchable(u, 2);
      MotUpdate(u);
      // The latch is left set. That does no harm here, because the later steps do not read it.
      if (Triggered(u)) u->routine[2] = 2;
      break;
    case 2:
      EmMoveMotion(u, 0x1cc, 0x1d0, 10, EmPlacementMirror(u, kFlags));
      u->routine[2] = 3;
      break;
    case 3:
      Untouchable(u, 2);
      if (EmKeyEvent(u, 0x8)) u->aiFlags |= EM_AI_SPINE_REVERSE;  // the cue given (the bit's other reading)
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 4;
      break;
    case 4:
      EmStartStandMotion(u, 10);
      u->routine[2] = 5;
      break;
    default:
      // The unit stands from here on, as no step of this routine leaves the state.
      MotUpdate(u);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 78: timed wait -------------------------------------------------------------------------------

void EmMoveWaitTimed(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  [&] {
    if (u->routine[2] == 0) {
      EmStartStandMotion(u, 0);
      u->stateTimer = 600;
      if (u->heldKind == 4) EmStartHeldTool(u, u->variant == 22 ? 150 : 9);
      u->routine[2] = 1;
    }
    MotUpdate(u);
    if (u->orderKind) return EmSetMove(u, kOrder);
    // Seeing the player or being triggered sets the wait to 0, so the hunt starts in this same
    // call.
    if ((u->aiFlags & EM_AI_SEES_PLAYER) || Triggered(u)) u->stateTimer = 0;
    // With nothing to cut it short, the 600 frames pass first and the hunt starts on the 601st
    // call.
    if (u->stateTimer > 0) {
      --u->stateTimer;
      return;
    }
    u->StartHunting();
    EmChooseAction(u);
  }();
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 81: idle and notice --------------------------------------------------------------------------

void EmMoveIdleNotice(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  [&] {
    if (u->routine[2] == 0) {
      EmStartStandMotion(u, 0);
      u->stateTimer = 10;
      u->routine[2] = 1;
    }
    MotUpdate(u);
    if (EmCheckNotice(u, 0)) return;
    // The timer below counts only while the unit hunts or has an order, so its 10 frames are a
    // delay in reacting and not a part of the idle time.
    if (!Hunting(u) && !u->orderKind) return;
    if (u->stateTimer > 0) {
      --u->stateTimer;
      return;
    }
    // A turn toward the goal comes first, and the general choice is made only if that is refused.
    if (!EmCommonGoalToTurn(u)) EmChooseAction(u);
  }();
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 93: calm down --------------------------------------------------------------------------------

void EmMoveCalmDown(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  [&] {
    if (u->routine[2] == 0) {
      EmStartStandMotion(u, 10);
      u->routine[2] = 1;
    }
    if (EmMotionEnded(MotUpdate(u))) {
      // The hunt is given up only when the stand motion ends or completes a cycle. The bits and
      // the roam target are set before EmChooseAction, so that it chooses for a searching unit.
      u->aiFlags = (u->aiFlags & ~EM_AI_HUNTING) | EM_AI_SEARCHING;
      EmCommonPickRoamTarget(u);
      u->searchCounter = 0;
      for (uint8_t& item : u->handItems)
        if (item != 4) item = 3;
      return EmChooseAction(u);
    }
    // A trace sensed before that ends the state early, with the hunting bit untouched.
    if (EmSenseTrace(u)) EmChooseAction(u);
  }();
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 100: idle and watch --------------------------------------------------------------------------

void EmMoveIdleWatch(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 0);
    u->routine[2] = 1;
  }
  MotUpdate(u);
  // These returns skip the hand pose, unlike the states whose decisions sit in a lambda.
  if (EmCheckNotice(u, 0)) return;
  if (Hunting(u)) return EmChooseAction(u);
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 104: face the player -------------------------------------------------------------------------

void EmMoveFacePlayer(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  [&] {
    if (u->routine[2] == 0) {
      EmStartStandMotion(u, 10);
      // Only the bit is set here, without a call to StartHunting.
      u->aiFlags |= EM_AI_HUNTING;
      u->routine[2] = 1;
    }
    EmTurnToPlayer(u, kPi);
    MotUpdate(u);
    if (u->orderKind) return EmSetMove(u, kOrder);
    if (Merchant(u)) return;
    if (EmTargetDown()) return EmSetMove(u, kHold);
    if (EmCheckNotice(u, 0)) return;
    // 9e6 is 3000 squared. Inside that distance the start kind is cleared before the choice, so
    // this placement's start behaviour no longer applies. Farther out the unit keeps facing the
    // player and only tries attacks.
    if (u->playerDist2 < 9e6f) {
      u->startKind = 0;
      return EmChooseAction(u);
    }
    EmTryAttacks(u);
  }();
  Tail(u);
}
