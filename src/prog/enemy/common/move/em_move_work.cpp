/*
 * Runs work and scripted states of the common enemy as small step machines. routine[2] holds the
 * step: entry steps start a motion, and later ones advance it with MotUpdate and move on when it
 * ends, a key event fires, a distance is reached or a trigger bit is set. stateTimer is shared
 * between the states, so an entry step sets it before a later one counts it down. A state hands
 * over through EmChooseAction or EmSetMove, and the two busy states finish their calls in
 * BusyTail, where noticing or hunting breaks off the work.
 */
#include "prog/enemy/common/move/em_move_work.h"

#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi32 = 0.09817477f, kDeg110 = 1.9198623f;
enum : uint32_t { kPlaceTrigger = 0x1, kPlaceMayRevive = 0x100000 };
enum : uint8_t { kRun = 17, kRise = 26, kLookAround = 89 };
enum : uint8_t { kVoiceLook = 113 };
// The two differ in the loop bit alone. Steps playing kOnce wait for the motion to end, while
// steps playing kLoop that move on do so by distance, timer, trigger or a count of passes.
constexpr uint32_t kOnce = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool Hunting(const EmCommon* u) { return (u->aiFlags & EM_AI_HUNTING) != 0; }
bool Triggered(const EmCommon* u) { return (u->placeFlags & kPlaceTrigger) != 0; }

// Rows stand in the order of start kinds 5, 6 and 26; EmWorkRouteOf holds that mapping, so a new
// row needs a new case there.
const EmWorkRoute kWorkRoutes[3] = {
    {{-4971, 141, 8452, 0}, {-7540, 0, 600, 0}},
    {{15502, 1456, 12082, 0}, {-6340, 0, -900, 0}},
    {{-33010, 0, -22460, 0}, {-40240, 0, -32290, 0}},
};

// The busy states' end: the notice test, then the open hand, or the action chooser once hunting.
void BusyTail(EmCommon* u) {
  // A true notice test ends the tail here, so neither the action chooser nor the hand pose
  // overrides what that call set up.
  if (EmCheckNotice(u, 0)) return;
  if (Hunting(u))
    EmChooseAction(u);
  else
    EmSetHandPose(u, EM_HAND_OPEN);
}

void KillGroup(EmCommon* u, uint8_t group) { EmEffectKillGroup(group, u); }

// Callers pass group 0 for brief effects, and one of the unit's own groups where KillGroup may
// have to end the effect later.
void Effect(EmCommon* u, int number, uint8_t group) {
  EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, number, 0, group, u);
}

// The held tool's work motion n (resource EM_RES_...): only for held kind 5 with the motion bound.
void HeldWork(EmCommon* u, int n, uint32_t flags) {
  ModelObject* held = u->heldObject.Get();
  if (u->heldKind != 5 || !held || !u->moveTables[n].bound) return;
  // Work motion 0 opens a round, so the tool's rotation is zeroed there and does not carry over
  // from the round before.
  if (n == 0) held->rotation = Vec4{0, 0, 0, 0};
  MotSet(held, &held->motion, &u->moveTables[n].data, nullptr, 0, flags, 0);
}

// One frame in eight (by the set number) the route's next point toward the goal.
void RouteStep(EmCommon* u, const Vec4& goal) {
  // Spreads the path searches: set number 13 has low bits 5, so that unit searches on frames 5,
  // 13, 21 and so on. In between it steers at the last alarmPoint, which is why the caller seeds
  // that point with the goal before the first search.
  if ((g_SystemWork->game.frameCounter & 7u) != (u->setNumber & 7u)) return;
  RouteAgent self{u->position, u->body.flags, u->id, &u->route};
  RouteNextPoint(self, &goal, &u->alarmPoint, 0, nullptr);
}

// Model part 10 held in its carrying pose.
void HoldCarryPose(EmCommon* u) {
  // Must run after MotUpdate, or the motion would overwrite the pose. The local matrix is rebuilt
  // from the rotation, so the translation row and the scale have to be put back afterwards, in
  // that order.
  ModelPart* part = ModelGetJoint(u, 10);
  if (!part) return;
  part->rotation = Vec4{0.01760165f, 0.05197416f, 0.04245688f, 0.0f};
  MtxMakeRotXYZ(&part->local, &part->rotation);
  part->local.at(3, 0) = part->position.x, part->local.at(3, 1) = part->position.y, part->local.at(3, 2) = part->position.z;
  MtxMulScale(&part->local, &part->scale);
}

// A frame with the look around's hand items up (frame 10 of the motion).
void HandsUp(EmCommon* u) {
  if (EmInFrameWindow(u, 10.0f)) u->handItems[0] = u->handItems[1] = 1;
}

// The player's place may be remembered (one chance in two) while no order runs.
void Remember(EmCommon* u) {
  if (u->orderKind) return;
  // The remainders 5 to 9 pass, half of the ten. traceTimer restarts at 150 whether or not the
  // place was stored.
  if (MathRand() % 10 > 4 && g_PlayerUnit) u->lastSeenPoint = g_PlayerUnit->position;
  u->traceTimer = 150;
}

}  // namespace

bool EmWorkRouteOf(uint8_t k, EmWorkRoute* out) {
  // Row -1 marks a kind without a route; out is then left unwritten, so callers must test the
  // result before reading it.
  const int row = k == 5 ? 0 : k == 6 ? 1 : k == 26 ? 2 : -1;
  if (row < 0) return false;
  *out = kWorkRoutes[row];
  return true;
}

// ---- 7: work route --------------------------------------------------------------------------------

void EmMoveWorkRoute(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmWorkRoute route;
  if (!EmWorkRouteOf(u->startKind, &route)) {
    // A work route only for the three start kinds that have one; any other stands in place.
    if (u->routine[2] == 0) EmStartStandMotion(u, 3), u->routine[2] = 1;
    MotUpdate(u);
    return BusyTail(u);
  }
  const uint8_t group = u->effectGroups[2];
  // Steps run 0, 1, 2, 3 to the work point, then 4, 5, 6, 7 to the rest point, and back to 0.
  // Steps 1 and 5 share their code because the increment leads each to its own successor, 1 to 2
  // and 5 to 6.
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x6bc, 0x6c0, 3, kOnce);
      HeldWork(u, 0, 0);
      Effect(u, 18, group);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
    case 5:
      if (EmKeyEvent(u, 0x20)) EmSoundRequest(u, 6, 15, u->position);
      if (EmMotionEnded(MotUpdate(u))) ++u->routine[2];
      break;
    case 2:
      EmMoveMotion(u, 0x6c4, 0x6c8, 3, kLoop);
      HeldWork(u, 1, MOT_PLAY_LOOP);
      // Gives the turn in step 3 a target at once, since RouteStep may not search for up to seven
      // frames.
      u->alarmPoint = route.work;
      u->routine[2] = 3;
      break;
    case 3:
      RouteStep(u, route.work);
      EmTurnToward(u, u->alarmPoint, kPi32);
      MotUpdate(u);
      // The distance is squared: 250000 is 500 units. The rest point below uses 90000, or 300
      // units.
      if (EmFlatDist2(u->position, route.work) < 250000.0f) u->routine[2] = 4;
      break;
    case 4:
      EmMoveMotion(u, 0x6cc, 0x6d0, 10, kOnce);
      HeldWork(u, 2, 0);
      // The old group is killed before effect 19 is spawned into it; the other order would end the
      // new effect too.
      KillGroup(u, group);
      Effect(u, 19, group);
      u->routine[2] = 5;
      // Advances the new motion in the call that starts it, as step 0 does by falling through;
      // step 5 then takes over the same tests.
      if (EmKeyEvent(u, 0x20)) EmSoundRequest(u, 6, 15, u->position);
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 6;
      break;
    case 6:
      KillGroup(u, group);
      EmMoveMotion(u, 0x20, 0x2c, 5, kLoop);
      u->alarmPoint = route.rest;
      u->routine[2] = 7;
      break;
    default:
      RouteStep(u, route.rest);
      EmTurnToward(u, u->alarmPoint, kPi32);
      MotUpdate(u);
      // Put on after the motion update on the way to the rest point, so the pose holds over the
      // walking motion.
      HoldCarryPose(u);
      if (EmFlatDist2(u->position, route.rest) < 90000.0f) u->routine[2] = 0;
      break;
  }
  BusyTail(u);
}

// ---- 8: work in place -----------------------------------------------------------------------------

void EmMoveWorkInPlace(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  const uint8_t group = u->effectGroups[2];
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x6d4, 0x6d8, 3, kLoop);
      // Gives 5 to 9. The end that finds the timer at 0 leaves the loop, so a value of 5 means six
      // passes of the motion.
      u->stateTimer = 5 + static_cast<int32_t>((MathRand() & 0xFFu) % 5);
      Effect(u, 21, group);
      u->routine[2] = 1;
      break;
    case 1:
      if (EmKeyEvent(u, 0x20)) EmSoundRequest(u, 6, 16, u->position);
      if (EmKeyEvent(u, 0x1)) Effect(u, 15, 0);
      if (EmKeyEvent(u, 0x4)) Effect(u, 17, 0);
      if (EmMotionEnded(MotUpdate(u))) {
        if (u->stateTimer == 0) {
          u->routine[2] = 2;
        } else {
          --u->stateTimer;
          // Effect 21 is spawned again for the next pass; the last end skips it and goes to the
          // closing motion.
          Effect(u, 21, group);
        }
      }
      break;
    case 2:
      EmMoveMotion(u, 0x6dc, 0, 3, kOnce);
      u->routine[2] = 3;
      break;
    default:
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 0;
      break;
  }
  BusyTail(u);
}

// ---- 75: change form ------------------------------------------------------------------------------

void EmMoveReveal(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  u->hitRecord.timer = 2;
  // The first call only takes up the stand. The change itself happens in the second call, which
  // ends by choosing a new action.
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 0);
    u->routine[2] = 1;
    return EmSetHandPose(u, EM_HAND_OPEN);
  }
  MotUpdate(u);
  u->aiFlags |= EM_AI_HEAD_DESTROYED;
  u->sharedCounted = 1;
  EmCommonGrowHeadProp(u);
  EmSetHead(u, 1);
  KillGroup(u, u->effectGroups[1]);
  // Slots 0 and 5 are left out. Empty slots are skipped by the null test.
  for (int slot : {1, 2, 3, 4, 6, 7, 8})
    if (ModelData* node = u->accessory[slot].node) node->flags &= ~MODEL_DATA_FLAG8;
  u->placeFlags |= kPlaceMayRevive;
  // Hunting starts before EmChooseAction, so the chooser already picks for a hunting unit.
  u->StartHunting();
  EmChooseAction(u);
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 85: lever from a ledge -----------------------------------------------------------------------

void EmMoveWaitAbove(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->stateTimer = 150;
      u->routine[2] = 1;
      break;
    case 1: {
      MotUpdate(u);
      const ModelObject* player = g_PlayerUnit;
      // Gives up the ledge once the unit is less than 2000 units above the player: with the player
      // at height 0, a unit at 1900 acts and one at 2000 stays.
      if (player && u->position.y < player->position.y + 2000.0f) {
        EmChooseAction(u);
        break;
      }
      if (!Triggered(u)) {
        // Without the trigger the wait is dropped to 0, so a trigger that comes later starts the
        // lever motion in that same call. A trigger present from the start waits out the 150
        // calls, and so does each repeat while it stays set.
        u->stateTimer = 0;
        break;
      }
      if (u->stateTimer > 0) --u->stateTimer;
      if (u->stateTimer == 0) u->routine[2] = 2;
      break;
    }
    case 2:
      EmMoveMotion(u, 0x270, 0x274, 30, kOnce);
      u->routine[2] = 3;
      break;
    default:
      if (EmMotionEnded(MotUpdate(u)))
        u->routine[2] = 0;
      else if (EmKeyEvent(u, 0x1))
        if (ModelObject* lever = u->orderUnit.Get()) EmObjemPortGet().EmLeverReleaseChain(lever);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 88: brace ------------------------------------------------------------------------------------

void EmMoveBrace(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x2b8, 0x2bc, 0, kLoop);
    u->stateTimer = 70;
    u->routine[2] = 1;
  } else {
    MotUpdate(u);
    // The entry call does not count, so the 70th call after it switches to state 26.
    if (--u->stateTimer <= 0) EmSetMove(u, kRise, 1);
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 89: look around ------------------------------------------------------------------------------

namespace {

void LookDecide(EmCommon* u) {
  if (EmTryAttacks(u)) return;
  // Squared distance again: 9e6 is 3000 units. A unit farther than that from its pursuit point
  // runs, unless it has a partner target; attacks have been tried first.
  if (!(u->aiFlags & EM_AI_PARTNER_TARGET) && EmFlatDist2(u->position, u->pursuitPoint) > 9e6f) {
    u->actionPick = 0;
    return EmSetMove(u, kRun);
  }
  EmChooseAction(u);
}

}  // namespace

void EmMoveLookAround(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  // With the player more than 110 degrees off, the entry skips to the turning pair 2 and 3;
  // otherwise 0 and 1 play. Both pairs finish in LookDecide.
  if (u->routine[2] == 0 && EmPlayerYawAbs(u) > kDeg110) u->routine[2] = 2;
  if (EmSenseTrace(u)) u->traceTimer = 150;
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x454, 0, 3, kOnce);
      Effect(u, 118, 0);
      u->stateTimer = 25;
      u->stateCounter = 46;
      if (u->routine[3] == 0) EmCommonVoiceEx(u, kVoiceLook, 6);
      Remember(u);
      u->routine[2] = 1;
      break;
    case 1:
      HandsUp(u);
      if (EmMotionEnded(MotUpdate(u))) return LookDecide(u);
      break;
    case 2:
      EmMoveMotion(u, 0x458, 0x45c, 10, kOnce);
      EmCommonVoiceEx(u, kVoiceLook, 6);
      u->routine[3] = 1;
      Remember(u);
      u->routine[2] = 3;
      break;
    default:
      // The update comes first in the test because it must run on each call; event 0x1 then lets
      // the turn end before its motion does.
      if (EmMotionEnded(MotUpdate(u)) || EmKeyEvent(u, 0x1)) return LookDecide(u);
      HandsUp(u);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 101: script pair -----------------------------------------------------------------------------

void EmMoveScriptPair(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  u->hitRecord.timer = 2;
  switch (u->routine[2]) {
    case 0:
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      if (!EmMoveSpecial(u, 0, false, 10, kLoop)) EmStartStandMotion(u, 0);
      // Clears a trigger left from earlier, so step 1 waits for one raised after the state began.
      u->placeFlags &= ~kPlaceTrigger;
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      if (Triggered(u)) u->routine[2] = 2;
      break;
    case 2:
      // A unit without special motion 1 plays 0x84 instead; either way the motion's end makes the
      // unit vanish.
      if (!EmMoveSpecial(u, 1, false, 3, kOnce)) EmMoveMotion(u, 0x84, 0, 3, kOnce);
      EmCommonVoiceEx(u, u->deathVoice, EM_SOUND_CATEGORY);
      u->placeFlags &= ~kPlaceTrigger;
      u->routine[2] = 3;
      break;
    default:
      if (EmMotionEnded(MotUpdate(u))) u->Vanish();
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 102: loop motion -----------------------------------------------------------------------------

void EmMoveLoopMotion(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0xa80, 0xa98, 0, kLoop);
    // No step leaves this state; the loop runs until something outside changes the move.
    u->routine[2] = 1;
  }
  MotUpdate(u);
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 105: scripted act ----------------------------------------------------------------------------

void EmMoveScriptAct(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      // Both the motion and its key table must be bound before the act starts. Until then the unit
      // stands, and once they are there step 2 runs in the same call.
      if (!u->specialMotion[0] || !u->specialKeys[0]) break;
      u->routine[2] = 2;
      [[fallthrough]];
    case 2:
      EmMoveSpecial(u, 0, true, 0, kOnce);
      EmCommonVoiceEx(u, u->painVoice, EM_SOUND_CATEGORY);
      EmSoundRequest(u, EM_SOUND_CATEGORY, 179, u->position);
      EmEffectSpawn(u, -1, nullptr, nullptr, 1, 17, 0, 0, u);
      u->routine[2] = 3;
      break;
    default:
      if (EmMotionEnded(MotUpdate(u))) {
        EmChooseAction(u);
        break;
      }
      if (EmKeyEvent(u, 0x1)) EmSoundRequest(nullptr, 6, 9, u->position);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
