/*
 * Runs the common enemy's on-foot states, one call per frame: walking, running, moving off,
 * looking round, turning about, holding and facing the player. routine[2] is the step within a
 * state: step 0 starts the motion and draws the timers, and later steps steer, advance the motion
 * and test for a way out. The tests stand in order of priority, and a successful one usually ends
 * the frame's decisions, so moving a line changes which behaviour wins. Walk and run feed each
 * other, a large yaw error leads to the turn, and a downed player or partner leads to the hold,
 * which picks the next action.
 */
#include "prog/enemy/common/move/em_move_pursuit.h"

#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_attack.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/em_markers.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Angles are in radians and the small ones are turn limits per frame: kPi32 is 5.6 degrees, kPi128
// is 1.4. kTurnBehind is 157.5 degrees and kTurnRun 112.5, so a runner turns about at a smaller
// error than a walker.
constexpr float kPi = 3.14159265f, kPi16 = 0.19634955f, kPi20 = 0.15707963f, kPi32 = 0.09817477f,
                kPi128 = 0.024543693f, kTurnBehind = 2.7488937f, kTurnRun = 1.9634955f, kDeg135 = 2.3561945f,
                kDeg45 = 0.7853982f;
constexpr float kFallOut = -99000.0f;
// Sub-state numbers for EmSetMove, except kDamageDie, which EmDeathRule writes into routine[1]
// under the damage routine.
enum : uint8_t {
  kWalk = 16, kRun = 17, kLookRound = 20, kTurn = 21, kShyAside = 22, kHold = 27, kSideStep = 29,
  kGoal = 19, kRest = 93, kChainState = 109, kDamageDie = 9,
};
enum : uint32_t { kPlaceAlwaysPursue = 0x80, kPlaceHighPost = 0x400 };
enum : int { kSharedToken = 6, kSharedBackOff = 9, kSharedTauntPause = 12 };
enum : uint8_t { kVoiceGrunt = 3 };
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
float PlayerRouteDist(const EmCommon* u) { return u->routeDist[EM_ROUTE_PLAYER]; }

// A walk or run motion continued from the argument's phase.
void StartGait(EmCommon* u, bool run, uint32_t blend) {
  // The run motion can be refused; the walk then plays in its place, while the sub-state stays as
  // it was.
  if (run) {
    if (!EmCommonSetRunMotion(u)) EmStartWalkMotion(u, blend);
  } else {
    EmStartWalkMotion(u, blend);
  }
}

// Into 16 or 17 with the current phase and a fresh pick.
void ToGait(EmCommon* u, uint8_t sub) {
  // The phase is taken from the motion still playing and handed on as the argument, so the feet
  // carry on where they were when walk and run change over.
  const uint8_t phase = EmPhaseArgument(u);
  EmSetMove(u, sub, phase);
  u->actionPick = static_cast<uint8_t>(MathRand() % 11);
}

bool Armoured(const EmCommon* u) { return u->variant == 10 || u->variant == 13; }

}  // namespace

// ---- Shared rules ---------------------------------------------------------------------------------

bool EmMoveMotion(EmCommon* u, uint32_t entry, uint32_t keys, uint32_t blend, uint32_t flags, int start) {
  if (!EmPackMotion(u, entry, &u->chosenMotion)) {
    EmStartStandMotion(u, blend);  // a package without the motion stands rather than play the last one on
    return false;
  }
  // A keys entry of 0, or one the package lacks, only costs the key table; the motion still plays,
  // but without its table.
  const bool keyed = keys && EmPackKeys(u, keys, &u->chosenKeys);
  MotSet(u, &u->motion, &u->chosenMotion, keyed ? &u->chosenKeys : nullptr, blend, flags, start);
  return true;
}

// False means the slot is empty and the motion already playing was left alone, so the caller needs
// its own fallback. Only slots 0 and 1 have key tables; n is not range checked.
bool EmMoveSpecial(EmCommon* u, int n, bool keyed, uint32_t blend, uint32_t flags) {
  const MotionData* m = u->specialMotion[n];
  if (!m) return false;
  MotSet(u, &u->motion, m, keyed && n < 2 ? u->specialKeys[n] : nullptr, blend, flags, 0);
  return true;
}

uint32_t EmPlacementMirror(const EmCommon* u, uint32_t flags) {
  return (u->placeFlags & EM_PLACE_MIRRORED) ? flags | MOT_PLAY_MIRRORED : flags;
}

// A looping motion reports a wrap and a one-shot reports its end, so the same test serves as
// "cycle done" for both.
bool EmMotionEnded(uint16_t status) { return (status & (MOT_STATUS_WRAPPED | MOT_STATUS_AT_END)) != 0; }
bool EmKeyEvent(const EmCommon* u, uint8_t bits) { return (u->motion.current.events & bits) != 0; }

// Both ends are open: for f = 10 the time must lie between 9.7 and 10.3. The window is 0.6 wide,
// so a motion advancing a whole frame per update meets it at most once per pass.
bool EmInFrameWindow(const EmCommon* u, float f) {
  const float now = MotGetTime(&u->motion);
  return now > f - 0.3f && now < f + 0.3f;
}

// The step is written after EmSetMove so that it stands whatever that call puts there.
void EmSetMoveStep(EmCommon* u, uint8_t sub, uint8_t step, uint8_t argument) {
  EmSetMove(u, sub, argument);
  u->routine[2] = step;
}

void EmHeadTrack(EmCommon* u) {
  if (u->aiFlags & EM_AI_HUNTING) u->aiFlags |= EM_AI_HEAD_TRACK;
}

// True only for a high post without an order, more than 500 above the player: with the player at
// height 1000, the enemy must be above 1500. A true result also guarantees that g_PlayerUnit is
// set, which EmFacingTarget relies on.
bool EmFacingPlayer(const EmCommon* u) {
  const ModelObject* player = g_PlayerUnit;
  return player && (u->placeFlags & kPlaceHighPost) && !u->orderKind && u->position.y > player->position.y + 500.0f;
}

Vec4 EmFacingTarget(const EmCommon* u) { return EmFacingPlayer(u) ? g_PlayerUnit->position : u->pursuitPoint; }

float EmFacingYaw(const EmCommon* u) {
  const Vec4 t = EmFacingTarget(u);
  return MathYawDelta(&u->position, &t, u->rotation.y);
}

// Scales the motion time to one byte: time 15 of 60 frames gives 63.75, stored as 63. An empty
// motion returns 0 before the division, and the clamp keeps the cast within range.
uint8_t EmPhaseArgument(const EmCommon* u) {
  const float count = MotGetFrameCount(&u->motion);
  if (count <= 0.0f) return 0;
  const float phase = MotGetTime(&u->motion) * 255.0f / count;
  return static_cast<uint8_t>(phase < 0.0f ? 0 : phase > 255.0f ? 255 : static_cast<int>(phase));
}

// The partner's health counts only while a partner unit exists.
bool EmTargetDown() {
  if (g_SystemWork->game.playerHp < 1) return true;
  return g_PartnerUnit && g_SystemWork->game.partnerHp < 1;
}

// Only sets hp to 0; the change of routine is left to EmDeathRule, so a caller can let the motion
// finish first. A headless enemy goes this way only at exactly 1 hp with its grace timer run out.
void EmHeadlessRule(EmCommon* u, bool fallOut) {
  if ((u->aiFlags & EM_AI_HEAD_DESTROYED) && u->headlessGraceTimer == 0 && u->hp == 1) u->hp = 0;
  if (fallOut && u->position.y < kFallOut) u->hp = 0;
}

// Writes the routine directly because the main routine changes along with the sub-state. On true
// the state has been replaced, and a later EmSetMove in the same frame would overwrite it.
bool EmDeathRule(EmCommon* u) {
  if (u->hp > 0) return false;
  u->routine[0] = EM_ROUTINE_DAMAGE, u->routine[1] = kDamageDie, u->routine[2] = u->routine[3] = 0;
  return true;
}

int EmTryAttacks(EmCommon* u, bool skipBackOff) { return EmCommonDecideAttack(skipBackOff ? 1 : 0, u); }

void EmFrameTail(EmCommon* u, bool armed, bool taunt) {
  EmCommonIdleVoice(u);
  EmSetHandPose(u, EM_HAND_OPEN);
  if (armed) EmCommonEngineSound(u);
  if (taunt) EmCommonTaunt(u);
}

// The limit applies per call, so at kPi32 a half turn takes at least 32 frames.
void EmTurnToward(EmCommon* u, const Vec4& point, float limit) {
  u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &point, u->rotation.y, limit));
}

void EmTurnToPlayer(EmCommon* u, float limit) {
  if (g_PlayerUnit) EmTurnToward(u, g_PlayerUnit->position, limit);
}

// Without a player this gives 0, which callers read as facing straight at the target, so no turn
// is started.
float EmPlayerYawAbs(const EmCommon* u) {
  return g_PlayerUnit ? std::fabs(MathYawDelta(&u->position, &g_PlayerUnit->position, u->rotation.y)) : 0.0f;
}

void EmStartTurnMotion(EmCommon* u, uint8_t argument, bool mirrored) {
  if (Armoured(u))
    EmMoveMotion(u, 0x458, 0x45c, 10, kFlags);
  else if (u->em60Object.Get())
    EmMoveMotion(u, 0x5b0, 0x5b4, 10, EmPlacementMirror(u, kFlags));
  else if (argument == 1)
    EmMoveMotion(u, 0x58, 0x5c, 10, mirrored ? kFlags | MOT_PLAY_MIRRORED : kFlags);
  else
    EmMoveMotion(u, 0x60, 0x64, 10, mirrored ? kFlags | MOT_PLAY_MIRRORED : kFlags);
  // bodyYaw holds the heading expected once the half turn has played out, not the present one;
  // EmTurnMotionStep measures its error from there.
  u->bodyYaw = MathWrapAngle(u->rotation.y + kPi);
  u->stateTimer = 60;
}

// Corrects the turn only on frames whose key event allows it. The error is measured from the
// expected end heading and the same step goes to both yaws, keeping them in line. With bodyYaw at
// 3.14 and the target at 3.00, the first step is about -0.098 and the second about -0.043.
void EmTurnMotionStep(EmCommon* u, const Vec4& point) {
  if (!EmKeyEvent(u, 0x8)) return;
  const float step = MathYawStepTo(&u->position, &point, u->bodyYaw, kPi32);
  u->bodyYaw = MathWrapAngle(u->bodyYaw + step);
  u->rotation.y = MathWrapAngle(u->rotation.y + step);
}

// ---- 16: walk and track ---------------------------------------------------------------------------

void EmMoveWalkTrack(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    EmCommonClearBodyTwist(u);
    StartGait(u, false, 7);
    // Not a countdown in this state: a coin toss that fixes, for this whole walk, whether the
    // enemy tries the pass evade (0) or counts frames under the player's aim (1).
    u->stateTimer = static_cast<int32_t>(MathRand() & 1u);
    u->stateCounter = 0;
    u->yawStep = 0.0f;
    if (u->aiFlags & EM_AI_HUNTING) u->huntedOnce = 1;
    u->routine[2] = 1;
  }
  // The lambda lets any test return early and still reach the variant 22 rule below it.
  [&] {
    // Takes 30 percent of the yaw error each frame, capped at 9 degrees: an error of 20 degrees
    // turns 6, while one of 90 would want 27 and gets 9.
    const float want = EmFacingYaw(u) * 0.3f;
    u->yawStep = MathAngleStep(0.0f, want, kPi20);
    u->rotation.y = MathWrapAngle(u->rotation.y + u->yawStep);
    const bool cycle = EmMotionEnded(MotUpdate(u));
    EmHeadlessRule(u, true);
    // A dying walker finishes its cycle before the death routine starts, and makes no decisions
    // meanwhile.
    if (u->hp <= 0) {
      if (cycle) EmDeathRule(u);
      return;
    }
    if (EmTargetDown()) return EmSetMove(u, kHold);
    if (EmTryAttacks(u)) return;
    // State 21 sets turnCooldown to 90 as it ends, which stops an enemy from turning about again
    // straight away. Distances are compared squared to avoid a root.
    if (u->turnCooldown <= 0) {
      const float yawAbs = EmFacingPlayer(u) ? EmPlayerYawAbs(u) : u->yawToPursuit[1];
      if (yawAbs > kTurnBehind && u->playerDist2 > 6000.0f * 6000.0f) return EmSetMove(u, kTurn);
    }
    if (cycle) {
      if (EmTryCloseIn(u) || EmTryPursuit(u)) return;
      if (MathRand() % 10 == 0 && !EmSharedTest(u->sharedCounters, kSharedTauntPause))
        EmCommonVoiceEx(u, u->soundSet[kVoiceGrunt], EM_SOUND_CATEGORY);
    }
    if (u->stateTimer == 0) {
      if (EmTryPassEvade(u)) return;
    } else {
      // One frame out of the aim resets the count, so it takes 11 frames in a row; then one time
      // in three the enemy looks round, otherwise it sidesteps.
      u->stateCounter = EmPlayerAimsAt(u) ? u->stateCounter + 1 : 0;
      if (u->stateCounter > 10) return EmSetMove(u, MathRand() % 3 == 0 ? kLookRound : kSideStep);
    }
    if (EmCheckNotice(u, 0)) return;
    if ((u->aiFlags & EM_AI_SEARCHING) && cycle && (MathRand() & 1u) && u->searchCounter >= 151 && u->variant == 10)
      return EmSetMove(u, kRest);
    EmFrameTail(u, true, true);
  }();
  // Overrides whatever sub-state the lambda chose, but the check on routine[0] keeps a death set
  // there from being undone.
  if (u->variant == 22 && u->routine[0] == EM_ROUTINE_NORMAL) EmSetMove(u, kChainState);
}

// ---- 17: run toward -------------------------------------------------------------------------------

void EmMoveRunToward(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  if (!(u->heldKind == 4 && u->heldObject.Get()) && !u->em60Object.Get()) u->aiFlags |= EM_AI_ON_THE_MOVE;
  if (u->routine[2] == 0) {
    if (u->behaviourKind != 6) u->placeFlags &= ~kPlaceAlwaysPursue;
    StartGait(u, true, 5);
    // Here stateTimer counts run cycles, 5 to 7 of them, not frames.
    u->stateTimer = 5 + static_cast<int32_t>(MathRand() % 3);
    u->pursuitTimer = 150 + static_cast<int32_t>(MathRand() % (u->familyStyle ? 450 : 150));
    if (u->aiFlags & EM_AI_HUNTING) u->huntedOnce = 1;
    u->routine[2] = 1;
  }
  EmTurnToward(u, EmFacingTarget(u), kPi16);
  const bool cycle = EmMotionEnded(MotUpdate(u));
  EmHeadlessRule(u, true);
  if (u->hp <= 0) {
    if (cycle) EmDeathRule(u);
    return;
  }
  if (EmTargetDown()) return EmSetMove(u, kHold);
  if (EmTryAttacks(u)) return;
  if (u->turnCooldown <= 0) {
    // Facing the player from a high post uses the walk's angle and distance rule; otherwise a
    // runner turns about past 112.5 degrees at any distance.
    const bool behind = EmFacingPlayer(u) ? EmPlayerYawAbs(u) > kTurnBehind && u->playerDist2 > 6000.0f * 6000.0f
                                          : u->yawToPursuit[1] > kTurnRun;
    if (behind) return EmSetMove(u, kTurn);
  }
  // While an attack delay is pending nothing below runs: no cycles are counted and the enemy does
  // not drop to a walk.
  if (u->attackDelay) return;
  // Once blocked for over 60 frames, every frame counts as a cycle, so a stuck runner falls back
  // to walking within a few frames.
  if (cycle || u->blockedFrames > 60) {
    if (--u->stateTimer < 1) return ToGait(u, kWalk);
  }
  // Route distance under which the run becomes a walk: 5000 below rank 4, 2500 from there up. Zero
  // for the armoured variants means closeness does not slow them.
  const float stop = Armoured(u) ? 0.0f : EmRank() < 4 ? 5000.0f : 2500.0f;
  const float dist = PlayerRouteDist(u);
  if (u->variant == 22 && dist < 5000.0f) return EmSetMove(u, kChainState);
  if (dist >= stop || u->stateTimer == 0) {
    if (EmCheckNotice(u, 0)) return;
  } else {
    return ToGait(u, kWalk);
  }
  EmFrameTail(u, true, true);
  if (Armoured(u)) {
    AlertEventAdd(&g_AlertEventPool, 3, 2, u->position, 1500.0f, 1000.0f);
  }
}

// ---- 18: move off ---------------------------------------------------------------------------------

void EmMoveMoveOff(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    const uint32_t flags = EmPlacementMirror(u, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    // heldKind counts only while the held object still exists, so a leftover kind cannot select a
    // carrying motion.
    const uint8_t held = u->heldObject.Get() ? u->heldKind : 0;
    if (u->em60Object.Get())
      EmMoveMotion(u, 0x5a8, 0x5ac, 5, flags);
    else if (!held)
      EmMoveMotion(u, 0x54, 0x50, 5, flags);  // this one pair keeps its key table first
    else if (held == 1)
      EmMoveMotion(u, 0x55c, 0x560, 5, flags);
    else if (held == 6)
      EmMoveMotion(u, 0x508, 0x50c, 5, flags);
    else
      EmMoveMotion(u, 0x390, 0x394, 5, flags);
    u->routine[2] = 1;
  }
  EmTurnToward(u, u->pursuitPoint, kPi32);
  const bool ended = EmMotionEnded(MotUpdate(u));
  EmHeadlessRule(u, false);
  if (u->hp <= 0) {
    if (ended) EmDeathRule(u);
    return;
  }
  bool leave = EmTargetDown();
  if (!leave) {
    if (EmTryAttacks(u, true)) return;
    // With argument 0 the enemy stops as soon as the player is over 4000 away or the motion wraps;
    // any other argument plays one full cycle whatever the distance.
    leave = u->routine[3] == 0 ? ended || u->playerDist2 > 4000.0f * 4000.0f : ended;
  }
  EmFrameTail(u, true, true);
  if (leave) EmSetMove(u, kHold);
}

// ---- 20: look around ------------------------------------------------------------------------------

void EmMoveLookRound(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  u->hitShape.kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x18, 0x1c, 30, u->routine[3] == 0 ? 0x45 : 0x5);
    // The line above must read the argument first, since this overwrites it with a random bit.
    u->routine[3] = static_cast<uint8_t>(MathRand() & 1u);
    u->stateTimer = 120 + static_cast<int32_t>(MathRand() % 120);
    u->routine[2] = 1;
  }
  EmTurnToward(u, EmFacingTarget(u), kPi32);
  const bool cycle = EmMotionEnded(MotUpdate(u));
  EmHeadlessRule(u, false);
  if (u->hp <= 0) {
    if (cycle) EmDeathRule(u);
    return;
  }
  if (EmTargetDown()) return EmSetMove(u, kHold);
  if (EmTryAttacks(u)) return;
  EmFrameTail(u, false, false);
  if (u->stateTimer > 0) --u->stateTimer;
  if (u->stateTimer == 0) ToGait(u, kWalk);
}

// ---- 21: turn around ------------------------------------------------------------------------------

void EmMoveTurnAround(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  // The argument chooses where the turn leads: 1 goes to sub-state 0, 2 goes back to the order
  // goal if an order still stands, and the rest fall through to pursuit, attack or walk.
  const uint8_t argument = u->routine[3];
  if (u->routine[2] == 0) {
    EmStartTurnMotion(u, argument, u->yawToPursuit[0] < 0.0f);
    u->routine[2] = 1;
  }
  const Vec4 target = EmFacingTarget(u);
  EmTurnMotionStep(u, target);
  if (EmKeyEvent(u, 0x4)) EmTurnToward(u, target, kPi32);
  if (EmKeyEvent(u, 0x1) && (u->aiFlags & EM_AI_HUNTING)) u->aiFlags |= EM_AI_HEAD_TRACK;
  // Testing for above zero before the decrement makes this fire once, on the 60th frame, and only
  // if the turn lasts that long.
  if (u->stateTimer > 0 && --u->stateTimer == 0 && (u->aiFlags & EM_AI_HUNTING)) EmAlertFromNeighbours(u);
  EmCommonEngineSound(u);
  EmFrameTail(u, false, false);
  if (EmMotionEnded(MotUpdate(u))) {
    u->turnCooldown = 90;
    if (argument == 1) return EmSetMove(u, 0);
    if (argument == 2 && u->orderKind) return EmSetMove(u, kGoal);
    if (u->placeFlags & kPlaceAlwaysPursue) return EmSetMove(u, kRun);
    if (EmTryAttacks(u) || EmTryCloseIn(u) || EmTryPursuit(u)) return;
    if (u->variant == 22) return EmSetMove(u, kChainState);
    EmSetMove(u, kWalk);
    u->actionPick = static_cast<uint8_t>(MathRand() % 11);
    return;
  }
  if (argument != 2 && EmCommonGoalToTurn(u)) {
    u->turnCooldown = 90;
    return;
  }
  if (EmTargetDown()) {
    u->turnCooldown = 90;
    return EmSetMove(u, kHold);
  }
  // Armoured variants do not break off a turn to attack; they get their try when the motion ends.
  if (!Armoured(u) && EmTryAttacks(u)) u->turnCooldown = 90;
}

// ---- 27: hold -------------------------------------------------------------------------------------

namespace {

void HoldHomeRule(EmCommon* u) {
  // An enemy on its way home stays only if it sees the player within 15000 and is itself no more
  // than 10000 outside its territory; failing any of these, it runs on.
  const bool near = EmSees(u) && u->playerDist2 <= 15000.0f * 15000.0f &&
                    u->routeDist[EM_ROUTE_HOME_SELF] <= u->territoryRadius + 10000.0f;
  if (!(u->aiFlags & EM_AI_RETURNING) || near) {
    EmTryAmbushPoint(u);  // an order to the group's marker
    return;
  }
  u->actionPick = static_cast<uint8_t>(MathRand() % 3);
  EmSetMove(u, kRun);
}

void HoldDecide(EmCommon* u) {
  // A new action needs the 35-frame wait to be over, no attack cooldown, and neither shared
  // counter in force; until then only the home rule applies.
  const bool free = u->stateCounter == 0 && !EmSharedTest(u->sharedCounters, kSharedBackOff) &&
                    !EmSharedTest(u->sharedCounters, kSharedToken) && u->attackCooldown == 0;
  if (!free) return HoldHomeRule(u);
  if (EmTryGoHome(u) || EmTryAttacks(u)) return;
  const uint8_t b = u->behaviourKind;
  if (b == 0 || b == 2 || b == 6 || b == 7) {
    if (EmTryCloseIn(u)) {
      // Closing in can land in the hold again. Going straight to step 1 with a new wait avoids
      // repeating step 0, which restarts the stand motion and drops what is held.
      if (EmInMove(u, kHold)) u->routine[2] = 1, u->stateCounter = 35;
      return;
    }
    EmChooseAction(u);
    return;
  }
  // The remaining behaviour kinds guard their territory: they act only while the player's route
  // distance from home is inside the radius, unless the placement makes them always aware.
  if (u->routeDist[EM_ROUTE_HOME_PLAYER] >= u->territoryRadius) {
    if (u->placeFlags & EM_PLACE_ALWAYS_AWARE) return EmChooseAction(u);
    return HoldHomeRule(u);
  }
  EmChooseAction(u);
}

}  // namespace

void EmMoveHold(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  // A player more than 135 degrees off is handled by a turn before settling. Step 3 returns to 0,
  // so this test runs again after the turn and may start another.
  if (u->routine[2] == 0 && EmPlayerYawAbs(u) > kDeg135) u->routine[2] = 2;
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 10);
      if (u->bodyLink.object.Get() || u->bodyLink2.Get()) {
        u->DropHeldObject();
        // The launch comes before the reference is cleared, as it needs the object.
        if (EnemyBase* em60 = u->em60Object.Get()) EmObjemPortGet().Em60Launch(em60, nullptr, 20.0f);
        u->em60Object.Clear();
      }
      u->stateCounter = 35;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      EmTurnToPlayer(u, kPi128);
      MotUpdate(u);
      if (!EmTargetDown() && !EmCommonGoalToTurn(u)) {
        if (u->stateCounter > 0) --u->stateCounter;
        HoldDecide(u);
      }
      break;
    case 2:
      EmStartTurnMotion(u, 0, u->yawToPursuit[0] < 0.0f);
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      if (g_PlayerUnit) EmTurnMotionStep(u, g_PlayerUnit->position);
      if (EmMotionEnded(MotUpdate(u)))
        u->routine[2] = 0;
      else
        EmTryAttacks(u);
      break;
  }
  EmFrameTail(u, false, false);
  EmHeadlessRule(u, false);
  // Comes after the decisions so that death replaces any sub-state chosen this frame; unlike
  // walking or running, the hold does not wait for a cycle to end.
  if (EmDeathRule(u)) return;
  EmCommonEngineSound(u);
}

// ---- 28: face the player --------------------------------------------------------------------------

void EmMoveFaceUp(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 10);
    u->stateTimer = 10;
    u->stateCounter = 35;
    u->routine[2] = 1;
  }
  // Ten frames at kPi32 turn at most about 56 degrees, so a player far to the side can still be
  // outside the 45 degree test below; the enemy then chooses another action instead of attacking.
  if (u->stateTimer > 0) {
    --u->stateTimer;
    EmTurnToPlayer(u, kPi32);
  }
  MotUpdate(u);
  if (EmPlayerYawAbs(u) <= kDeg45)
    EmTryAttacks(u);
  else if (!EmTargetDown())
    EmChooseAction(u);
  EmFrameTail(u, false, false);
  EmHeadlessRule(u, false);
  EmDeathRule(u);
}
