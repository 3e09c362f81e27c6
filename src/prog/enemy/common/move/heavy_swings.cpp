/*
 * Drives four heavy melee attacks as step machines on routine[2], one call per frame: a double
 * swing, a looping series, a charge into an overhead blow and a catch that kills the player. The
 * first three renew a trace of the player as they run, and traceTimer then helps decide whether
 * the enemy goes on attacking or rests. Strikes happen on frames that carry motion key events, and
 * attackHitDone tells the later decisions whether one landed. stateWord has a different use in
 * each attack, so a step that needs it sets it first.
 */
#include "prog/enemy/common/move/heavy_swings.h"

#include <cmath>

#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/blows.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/seam/em_game_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.14159265f, kPi6 = 0.5235988f, kPi8 = 0.3926991f, kPi16 = 0.19634955f,
                kPi64 = 0.04908739f, kTurnRun = 1.9634955f;
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
// These are bits of the motion's key events, so one test can cover several, as kKeyLeft |
// kKeyRight does.
enum : uint8_t { kKeyRight = 0x1, kKeyLeft = 0x2, kKeyDecide = 0x4, kKeyWindUp = 0x8, kKeySwish = 0x20 };
enum : uint8_t { kVoiceAttack = 1, kMoveRun = 17, kMoveTurn = 21, kMoveRest = 93 };
// The handlers write just the two passing values, opening and closing; open and closed are only
// read here.
enum : uint8_t { kPartOpening = 1, kPartOpen = 2, kPartClosing = 3, kPartClosed = 4 };
enum : uint32_t { kRowHeavy = 13, kWallMask = 0x4000 };
enum : int { kCategoryBody = 6 };
constexpr int16_t kTraceFresh = 150;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
void AttackVoice(EmCommon* u) { EmCommonVoiceEx(u, u->soundSet[kVoiceAttack], EM_SOUND_CATEGORY); }
void SoundAtRoot(EmCommon* u, int number) { EmSoundRequest(u, kCategoryBody, number, EmPartPosition(u, 0)); }

void SenseTrace(EmCommon* u) {
  // A failed trace leaves the timer alone, so the last sighting stays valid until the timer runs
  // out or a handler clears it.
  if (EmSenseTrace(u)) u->traceTimer = kTraceFresh;
}

// Rule 1: event 0x2 swings from joint 16, event 0x1 (without 0x2) from joint 10; the row's damage by the
// hits counted in stateWord. True when a strike landed.
bool TwoSidedBlow(EmCommon* u, int part) {
  if (EmKeyEvent(u, kKeySwish)) EmSoundRequest(u, EM_SOUND_CATEGORY, 61, u->position);
  // The two sets of points mirror each other in x, one for each arm joint. When both events fall
  // on the same frame, this side wins.
  if (EmKeyEvent(u, kKeyLeft)) {
    const Vec4 c[] = {{-300, 0, 0, 1}, {0, 0, 0, 1}, {300, 0, 0, 1}, {600, 0, 0, 1}};
    return EmBlowSeries(u, 16, Vec4{-500, 0, 0, 1}, c, 4, kRowHeavy, part);
  }
  if (EmKeyEvent(u, kKeyRight)) {
    const Vec4 c[] = {{300, 0, 0, 1}, {0, 0, 0, 1}, {-300, 0, 0, 1}, {-600, 0, 0, 1}};
    return EmBlowSeries(u, 10, Vec4{500, 0, 0, 1}, c, 4, kRowHeavy, part);
  }
  return false;
}

// Rule 4: no trace of the player calms the enemy down, else the next action.
void CalmOrChoose(EmCommon* u) {
  if (u->traceTimer == 0)
    EmSetMove(u, kMoveRest);
  else
    EmChooseAction(u);
}

// Rule 3 for a swing that may miss (43, 45): landed the cooldown, missed rank event 11.
void Ending(EmCommon* u) { EmBlowEnding(u); }

void Tail(EmCommon* u) { EmSetHandPose(u, EM_HAND_OPEN); }

}  // namespace

bool EmPlayerInSwingBox(const EmCommon* u) {
  // The player is moved into the enemy's own frame, so the box turns with it: 600 wide, 1000 high
  // and 2500 deep in front. Limits are exclusive: (100, 0, 2000) is inside, (100, 0, 2600) is not,
  // and no player gives false.
  if (!g_PlayerUnit) return false;
  const Vec4 p = EmToFrame(u, g_PlayerUnit->position);
  return p.x > -300.0f && p.x < 300.0f && p.y > -500.0f && p.y < 500.0f && p.z > 0.0f && p.z < 2500.0f;
}

// ---- 43: two-sided swing --------------------------------------------------------------------------

void EmMoveSwingBoth(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  SenseTrace(u);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x470, 0x474, 10, kFlags);
    AttackVoice(u);
    // Cleared after SenseTrace has run for this frame, so only a sighting on a later frame can
    // keep the attack going.
    u->traceTimer = 0;
    EmBlowWindUp(u);
    u->stateWord = 0;
    u->routine[2] = 1;
  }
  const bool windUp = EmKeyEvent(u, kKeyWindUp);
  // Taken before the countdown, so the timer's last frame still turns. The wind-up event allows
  // the slower rate, 2.8 degrees against 11.25, even while the timer runs.
  const bool turning = u->stateTimer > 0 || windUp;
  if (u->stateTimer > 0) --u->stateTimer;
  if (turning) EmTurnToward(u, u->pursuitPoint, windUp ? kPi64 : kPi16);
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, kKeyLeft | kKeyRight)) {
    // Cleared on each strike frame, so a hit on an earlier frame does not block or stand in for
    // this one; stateWord keeps the running total.
    u->attackHitDone = 0;
    if (TwoSidedBlow(u, EmKeyEvent(u, kKeyLeft) ? 16 : 10)) ++u->stateWord;
  }
  if (ended) {
    Ending(u);
    CalmOrChoose(u);
  } else if (EmKeyEvent(u, kKeyDecide)) {
    // A miss with a fresh trace: the throw, else the run after a far target; every other case calms.
    const bool chase = !u->attackHitDone && u->traceTimer && MathRand() % 10 > 4;
    // The chase is allowed for remainders 5 to 9, half of the cases. The throw is tried first, and
    // if it succeeds the run must not replace it; returning through Tail still sets the hand pose.
    if (chase && EmTryPropThrow(u)) return Tail(u);
    if (chase && EmFlatDist2(u->position, u->pursuitPoint) > 4000.0f * 4000.0f && !EmInMove(u, kMoveRun)) {
      EmCommonVoiceEx(u, 113, kCategoryBody);
      u->walkGait = 0;
      EmSetMove(u, kMoveRun);
    } else {
      // With the trace gone the ending chooses rest, unless SenseTrace finds the player again
      // before the motion is over.
      u->traceTimer = 0;
    }
  }
  Tail(u);
}

// ---- 44: swing series -----------------------------------------------------------------------------

void EmMoveSwingSeries(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  SenseTrace(u);
  // A closed part sends the attack through steps 2 and 3 first. They set both parts to opening and
  // return to step 0, where this test then lets the series start.
  if (u->routine[2] == 0 && (u->partStates[0] == kPartClosed || u->partStates[1] == kPartClosed)) u->routine[2] = 2;
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x484, 0x488, 10, kLoop);
      AttackVoice(u);
      u->traceTimer = 0;
      u->stateWord = 0;
      u->attackHitDone = 0;
      // This counts decision points, not frames. A start value of 10 is used up by ten of them,
      // and the eleventh ends the series.
      u->stateTimer = 10 + static_cast<int32_t>(MathRand() % 5);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      if (EmDist2(u->position, u->pursuitPoint) >= 1000.0f * 1000.0f) {
        // The turn takes 30 percent of the remaining bearing, up to pi/16 a frame: 0.4 gives 0.12,
        // while 1.0 would give 0.3 and is cut to 0.196. Within 1000 of the point turning stops and
        // the series ends at the next decision.
        const float want = MathYawStepTo(&u->position, &u->pursuitPoint, u->rotation.y, kPi) * 0.3f;
        u->yawStep = MathAngleStep(0.0f, want, kPi16);
        u->rotation.y = MathWrapAngle(u->rotation.y + u->yawStep);
      } else {
        u->stateTimer = 0;
      }
      const bool cycle = EmMotionEnded(MotUpdate(u));
      TwoSidedBlow(u, 0);
      if (!cycle && !EmKeyEvent(u, kKeyDecide)) break;
      // attackHitDone was cleared only in step 0, so a hit anywhere in the series ends it here.
      if (u->attackHitDone) u->stateTimer = 0;
      if (u->stateTimer == 0) {
        u->attackCooldown = EmBlowCooldown();
        CalmOrChoose(u);
        break;
      }
      --u->stateTimer;
      if (u->turnCooldown < 1 && u->yawToPursuit[1] > kTurnRun) EmSetMove(u, kMoveTurn);
      break;
    }
    case 2:
      EmMoveMotion(u, 0x454, 0, 3, kFlags);
      u->stateTimer = 25, u->stateCounter = 46;
      SoundAtRoot(u, 113);
      u->routine[2] = 3;
      [[fallthrough]];
    default: {
      const bool ended = EmMotionEnded(MotUpdate(u));
      if (EmInFrameWindow(u, 10.0f)) u->partStates[0] = u->partStates[1] = kPartOpening;
      if (ended) u->routine[2] = 0;
      break;
    }
  }
  Tail(u);
}

// ---- 45: charge and overhead blow -----------------------------------------------------------------

void EmMoveCharge(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  SenseTrace(u);
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x460, 0x464, 10, kFlags);
      AttackVoice(u);
      u->attackHitDone = 0;
      u->throwPause = 450;
      u->traceTimer = 0;
      u->stateTimer = 80, u->stateCounter = 15;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      if (EmInFrameWindow(u, 15.0f))
        for (uint8_t& s : u->partStates)
          if (s != kPartOpen) s = kPartOpening;
      EmTurnToward(u, u->pursuitPoint, kPi8);
      // The timer is tested before it is lowered, so a blow straight from the wind-up is possible
      // from the 81st frame at the earliest. If the motion ends before the player enters the box,
      // the run begins.
      if (u->stateTimer == 0 && EmPlayerInSwingBox(u)) {
        // The motion is still advanced on this frame, so that it does not stall before the blow
        // starts.
        MotUpdate(u);
        u->routine[2] = 4;
        break;
      }
      if (u->stateTimer > 0) --u->stateTimer;
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 2;
      break;
    case 2:
      EmMoveMotion(u, 0x42c, 0x430, 3, kLoop, 3);
      u->stateWord = 1;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3: {
      // stateWord 1 means the run may still steer. Once the point is within 7000 or 30 degrees or
      // more off, it drops to 0 and stays there, so the rest of the run holds its heading.
      if (u->stateWord == 1 && EmDist2(u->position, u->pursuitPoint) > 7000.0f * 7000.0f && u->yawToPursuit[1] < kPi6)
        EmTurnToward(u, u->pursuitPoint, kPi64);
      else
        u->stateWord = 0;
      MotUpdate(u);
      const Vec4 a = EmFramePoint(u, 0, 500, 0), b = EmFramePoint(u, 0, 500, 2800);
      if (!EmWallsClear(a, b) || EmPlayerInSwingBox(u) || u->blockedFrames > 5) u->routine[2] = 4;
      break;
    }
    case 4:
      EmMoveMotion(u, 0x478, 0x47c, 3, kFlags);
      AttackVoice(u);
      u->stateWord = 0;
      u->routine[2] = 5;
      [[fallthrough]];
    case 5: {
      if (EmMotionEnded(MotUpdate(u))) {
        Ending(u);
        CalmOrChoose(u);
        break;
      }
      // From here stateWord means that the blow has struck a wall. Setting it stops the probe, so
      // the effect and sound play once per blow.
      if (EmKeyEvent(u, kKeyLeft) && u->stateWord == 0) {
        const Vec4 a = EmFramePoint(u, 50, 1440, 0), b = EmFramePoint(u, 50, 1440, 1650);
        Vec4 at{}, normal{};
        if (HitCheckLine(EmSecondSystem(), &a, &b, &at, &normal, 0, kWallMask)) {
          // The yaw comes from the wall's normal, so the effect faces out of the surface: a normal
          // of (1, 0, 0) gives pi/2.
          const Vec4 turn{u->rotation.x, std::atan2(normal.x, normal.z), u->rotation.z, 0.0f};
          at.w = 1.0f;
          EmEffectSpawn(nullptr, -1, &at, &turn, EM_EFFECT_BANK_ENEMY, 124, 0, 0, u);
          u->stateWord = 1;
          SoundAtRoot(u, 114);
        }
      }
      // Only a blow that struck a wall goes on to step 6; any other plays out its motion and ends
      // above.
      if (EmKeyEvent(u, kKeyDecide) && u->stateWord == 1) u->routine[2] = 6;
      break;
    }
    case 6:
      EmMoveMotion(u, 0x468, 0x46c, 3, kFlags);
      AttackVoice(u);
      EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 126, 0, 0, u);
      u->stateTimer = 120;
      u->routine[2] = 7;
      [[fallthrough]];
    default: {
      // The enemy is exposed for up to 120 frames, counting the one that starts the motion. Both
      // values are renewed on each of them, so exposure lapses soon after the timer reaches 0.
      if (u->stateTimer > 0) {
        --u->stateTimer;
        u->body.flags |= EM_BODY_EXPOSED;
        u->exposeFrames = 2;
      }
      const bool ended = EmMotionEnded(MotUpdate(u));
      if (EmKeyEvent(u, kKeyRight)) SoundAtRoot(u, 115);
      if (EmKeyEvent(u, kKeyDecide)) SoundAtRoot(u, 116);
      if (ended) {
        Ending(u);
        // Here distance decides, not the trace: with the player more than 2500 away the enemy
        // rests, otherwise it chooses its next action.
        if (u->playerDist2 > 2500.0f * 2500.0f)
          EmSetMove(u, kMoveRest);
        else
          EmChooseAction(u);
      }
      break;
    }
  }
  Tail(u);
}

// ---- 46: finisher ---------------------------------------------------------------------------------

void EmMoveFinisher(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  // Renewed on each frame of the finisher, which has no step that leaves the move.
  u->hitRecord.timer = 2;
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x480, 0, 10, kFlags);
    EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 140, 0, 0, u);
    EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, 241.15f, 0.0f, 975.16f, PlRoutineHeldA);
    u->stateTimer = 10;
    if (u->partStates[0] != kPartClosed) u->partStates[0] = kPartClosing;
    u->routine[2] = 1;
  } else {
    // The kill is tied to frame 124 of the motion, not to the timer: health goes to 0 and the game
    // over starts on the same frame.
    if (EmInFrameWindow(u, 124.0f)) {
      u->partStates[0] = kPartOpening;
      g_SystemWork->game.playerHp = 0;
      EmGamePortGet().GameOverStart(2, GAME_OVER_KIND_AUTO);
    }
    // The pair moves linked for 10 frames after the catch, then the enemy's motion runs alone.
    if (u->stateTimer > 0) {
      --u->stateTimer;
      EmMoveWithLinked(u, 0.3f, 0.2f);
    } else {
      MotUpdate(u);
    }
  }
  // Copied last, after the motion has moved the enemy, so the link point matches this frame's
  // position.
  u->linkPos = u->position;
}
