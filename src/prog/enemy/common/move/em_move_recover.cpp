/*
 * Carries an enemy through its pauses, dodges and falls back into action. The byte routine[2] is
 * the step, with 0 meaning that the state was just entered, so the routines start their motion or
 * draw their timer there and then move the step on. routine[3] is an argument handed from state to
 * state, as when the two waiting states pass theirs to the step in. A state usually ends by
 * letting EmTryAttacks or EmChooseAction pick the next move, and stay down leads straight to get
 * up. Code that enters a state must reset the step, or the start of the motion is skipped.
 */
#include "prog/enemy/common/move/em_move_recover.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/em_markers.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi16 = 0.19634955f, kPi32 = 0.09817477f;
enum : uint32_t { kPlaceTrigger = 0x1 };
enum : uint8_t { kStepIn = 23, kGetUp = 31, kThrowLit = 33 };
enum : uint8_t { kVoiceShout = 2, kVoiceGetUp = 5 };
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION, kMirrored = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool Triggered(const EmCommon* u) { return (u->placeFlags & kPlaceTrigger) != 0; }
float PlayerRouteDist(const EmCommon* u) { return u->routeDist[EM_ROUTE_PLAYER]; }

// The shy-aside motion, mirrored when the player's facing turns toward the unit at or below 0.
void ShyMotion(EmCommon* u) {
  // Without a player the side stays 1, so the motion plays unmirrored.
  float side = 1.0f;
  if (const ModelObject* player = g_PlayerUnit) side = MathYawDelta(&player->position, &u->position, player->rotation.y);
  EmMoveMotion(u, 0x1c4, 0x1c8, 30, side <= 0.0f ? kMirrored : kFlags);
}

void Tail(EmCommon* u) { EmFrameTail(u, false, false); }

// The lying enemy's prop let go once the player is away.
void PropRule(EmCommon* u) {
  ModelObject* prop = u->bodyLink.object.Get();
  // The distance is squared: 6.25e6 is 2500 x 2500, so the prop is let go only beyond 2500. Family
  // style 1 keeps its prop at any distance.
  if (prop && u->playerDist2 > 6.25e6f && u->familyStyle != 1 && EmObjectPortGet().ObjEnemyPropFlagA(prop))
    EmObjectPortGet().ObjEnemyPropSetState(prop, 1);
}

}  // namespace

// ---- 22: shy aside --------------------------------------------------------------------------------

void EmMoveShyAside(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    ShyMotion(u);
    u->stateTimer = 10;
    u->routine[2] = 1;
  }
  // The timer is set to 10 and used in the same call, so ten frames turn by up to pi/32 each,
  // about 56 degrees in all. After that the unit keeps its yaw.
  if (u->stateTimer > 0) {
    --u->stateTimer;
    EmTurnToPlayer(u, kPi32);
  }
  // Attacks are tried on every frame before the motion ends, and one that is taken leaves at once,
  // without the frame tail.
  if (EmMotionEnded(MotUpdate(u))) {
    EmChooseAction(u);
  } else if (EmTryAttacks(u)) {
    return;
  }
  Tail(u);
}

// ---- 23: step in ----------------------------------------------------------------------------------

void EmMoveStepIn(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    // The argument picks the motion: 0 and 1 are one motion and its mirror, 2 and 3 another and
    // its mirror. A value above 3 plays the same as 0.
    switch (u->routine[3]) {
      case 1: EmMoveMotion(u, 0xab0, 0xab4, 5, kMirrored); break;
      case 2: EmMoveMotion(u, 0x260, 0x264, 5, kFlags); break;
      case 3: EmMoveMotion(u, 0x260, 0x264, 5, kMirrored); break;
      default: EmMoveMotion(u, 0xab0, 0xab4, 5, kFlags); break;
    }
    u->routine[2] = 1;
  }
  if (EmMotionEnded(MotUpdate(u))) {
    u->ignoreAttackToken = 1;
    // The order is the priority: an attack first, then a drop point, and the general choice only
    // when both refuse. The tail still runs here, even after an attack.
    if (!EmTryAttacks(u) && !EmCommonCheckDropPoint(u)) EmChooseAction(u);
  } else if (EmKeyEvent(u, 0x1)) {
    // Key event 0x1 opens the attack choice before the motion has ended. If no attack is taken,
    // the step in simply plays on.
    u->ignoreAttackToken = 1;
    if (EmTryAttacks(u)) return;
  }
  Tail(u);
}

// ---- 24: wait at a post ---------------------------------------------------------------------------

void EmMoveWaitPost(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  // The body is a lambda so that its early returns still reach the frame tail below it.
  [&] {
    if (u->routine[2] == 0) {
      EmStartStandMotion(u, 10);
      // A wait of 90 to 239 frames.
      u->stateTimer = 90 + static_cast<int32_t>(MathRand() % 150);
      u->routine[2] = 1;
    }
    MotUpdate(u);
    if (Triggered(u)) {
      // The latch is cleared as it is used, so one trigger causes one step in.
      u->placeFlags &= ~kPlaceTrigger;
      u->StartHunting();
      return EmSetMoveStep(u, kStepIn, 0, u->routine[3]);
    }
    if (u->stateTimer > 0) --u->stateTimer;
    // The timer stays at 0 once it has run out, so the ambush check is repeated on each later
    // frame until it succeeds or another rule ends the state.
    if (u->stateTimer == 0) {
      // Read before the ambush check and StartHunting, so that the shout below goes by what the
      // unit was doing up to now: a unit already hunting steps in silently.
      const bool hunting = (u->aiFlags & EM_AI_HUNTING) != 0;
      if (EmCommonCheckAmbush(u, u->routine[3])) {
        if (EmInMove(u, kStepIn) && !hunting) {
          u->StartHunting();
          EmCommonVoiceEx(u, u->soundSet[kVoiceShout], EM_SOUND_CATEGORY);
        }
        return;
      }
    }
    // This applies while the timer is still running too, so a player less than 4000 away by route
    // cuts the wait short.
    if (PlayerRouteDist(u) < 4000.0f) EmChooseAction(u);
  }();
  Tail(u);
}

// ---- 25: wait in the territory --------------------------------------------------------------------

void EmMoveWaitTerritory(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  [&] {
    if (u->routine[2] == 0) {
      EmStartStandMotion(u, 10);
      u->routine[2] = 1;
    }
    MotUpdate(u);
    if (Triggered(u)) {  // the latch stays set
      u->StartHunting();
      return EmSetMoveStep(u, kStepIn, 0, u->routine[3]);
    }
    // The test is strict: a player exactly at the radius leaves the unit waiting.
    if (u->routeDist[EM_ROUTE_HOME_PLAYER] < u->territoryRadius) {
      u->StartHunting();
      EmChooseAction(u);
    }
  }();
  Tail(u);
}

// ---- 26: crouch and rise --------------------------------------------------------------------------

void EmMoveCrouchRise(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x268, 0, 5, kFlags);
      // A trigger left from before the crouch is dropped, so only one raised from here on can end
      // the hold in step 3.
      u->placeFlags &= ~kPlaceTrigger;
      u->routine[2] = 1;
      break;
    case 1:
      if (!EmMotionEnded(MotUpdate(u))) break;
      u->routine[2] = 2;
      if (u->heldKind == 8 && !u->holdingEffectDone)
        if (ModelObject* held = u->heldObject.Get())
          EmEffectSpawn(held, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 31, 0, u->effectGroups[3], held);
      // Set even when the held object is gone, so the effect is not tried again on a later crouch.
      if (u->heldKind == 8) u->holdingEffectDone = 2;
      break;
    case 2:
      // A hold of 120 to 209 frames, which counts down only with argument 0.
      u->stateTimer = 120 + static_cast<int32_t>(MathRand() % 90);
      u->routine[2] = 3;
      break;
    case 3: {
      MotUpdate(u);
      EmTurnToPlayer(u, kPi16);
      const bool near = PlayerRouteDist(u) < 3000.0f;
      // With argument 0 the unit rises when the player is near or the time is up. With any other
      // argument there is no time limit, and it waits for a near player, a trigger or an order.
      if (u->routine[3] == 0) {
        if (near) {
          u->StartHunting();
          u->routine[2] = 4;
        } else if (u->stateTimer > 0 && --u->stateTimer == 0) {
          // Rising because the time ran out does not start the hunt.
          u->routine[2] = 4;
        }
      } else if (near || Triggered(u) || u->orderKind) {
        u->StartHunting();
        u->routine[2] = 4;
      }
      break;
    }
    case 4:
      EmMoveMotion(u, 0x26c, 0, 5, kFlags);
      u->routine[2] = 5;
      break;
    default:
      EmTurnToPlayer(u, kPi16);
      if (EmMotionEnded(MotUpdate(u))) {
        u->ignoreAttackToken = 1;
        if (!EmTryAttacks(u))
          EmChooseAction(u);
        else if (EmInMove(u, kThrowLit))
          u->routine[2] = 2;  // the throw joins at its step 2
      }
      break;
  }
  Tail(u);
  // The headless rule comes before the death rule because it can take the last hit point, and the
  // death rule then acts on it in the same frame.
  EmHeadlessRule(u, false);
  EmDeathRule(u);
}

// ---- 29: sidestep ---------------------------------------------------------------------------------

int EmSidestepChoice(EmCommon* u, int side, bool probe) {
  if (!probe) return side;
  const Vec4 self = EmFramePoint(u, 0.0f, 250.0f, 0.0f);
  // The first clear line wins, so 2 is returned even when the other side is clear as well. With
  // both blocked, the side drawn stands.
  if (EmMainClear(EmFramePoint(u, 0.0f, 250.0f, -1000.0f), self)) return 2;
  if (EmMainClear(self, EmFramePoint(u, 0.0f, 250.0f, 1000.0f))) return 3;
  return side;
}

void EmMoveSidestep(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  // Half of the entries skip the sidestep and go straight to the shy motion. The draw is not
  // repeated, since both ways leave step 0 within this call.
  if (u->routine[2] == 0 && (MathRand() & 1u)) u->routine[2] = 2;
  switch (u->routine[2]) {
    case 0: {
      const int side = static_cast<int>(MathRand() & 1u);
      // The probes are made on an even draw, about half the time; otherwise the plain dodge to the
      // drawn side is used.
      const int choice = EmSidestepChoice(u, side, (MathRand() & 1u) == 0);
      switch (choice) {
        case 1: EmMoveMotion(u, 0x1e0, 0, 30, kMirrored); break;
        case 2: EmMoveMotion(u, 0xaa0, 0xaa4, 30, kFlags); break;
        case 3: EmMoveMotion(u, 0xaa0, 0xaa4, 30, kMirrored); break;
        default: EmMoveMotion(u, 0x1e0, 0, 30, kFlags); break;
      }
      u->stateTimer = 15;
      u->stateCounter = 0;
      u->routine[2] = 1;
      break;
    }
    case 1:
      if (EmMotionEnded(MotUpdate(u))) {
        EmChooseAction(u);
        break;
      }
      if (u->stateTimer > 0) {
        --u->stateTimer;
        break;
      }
      // One frame without the player's aim sets the count back to 0, so it takes 11 aimed frames
      // in a row, after the first 15, to switch to the shy motion.
      u->stateCounter = EmPlayerAimsAt(u) ? u->stateCounter + 1 : 0;
      if (u->stateCounter > 10) u->routine[2] = 2;
      break;
    case 2:
      ShyMotion(u);
      u->routine[2] = 3;
      break;
    default:
      if (EmMotionEnded(MotUpdate(u))) EmChooseAction(u);
      break;
  }
  Tail(u);
  EmHeadlessRule(u, false);
  EmDeathRule(u);
}

// ---- 30: stay down --------------------------------------------------------------------------------

void EmMoveStayDown(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  const bool first = u->routine[2] == 0;
  if (first) {
    // Behaviour kinds 6 to 8 get a timer of 0 and so pass to get up in this same call. Others lie
    // for 60 to 119 frames.
    const bool quick = u->behaviourKind >= 6 && u->behaviourKind <= 8;
    u->lyingTimer = quick ? 0 : static_cast<int16_t>(60 + MathRand() % 60);
    u->routine[2] = 1;
  }
  u->aiFlags |= EM_AI_LYING | EM_AI_DAMAGE_POSE;
  EmFlagSet(u, EM_STATE_AIRBORNE);
  MotUpdate(u);
  PropRule(u);
  // The entry frame is not counted, so the full time drawn is spent lying.
  if (!first && u->lyingTimer > 0) --u->lyingTimer;
  if (u->lyingTimer <= 0) EmSetMove(u, kGetUp);
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 31: get up -----------------------------------------------------------------------------------

void EmMoveGetUp(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    // The mirror bit is taken over from the motion now playing, so that the rise matches the side
    // the unit lies on. It must be read before the new motion starts.
    const uint32_t flags = MOT_PLAY_ROOT_MOTION | (u->motion.playFlags & MOT_PLAY_MIRRORED);
    if (u->aiFlags & EM_AI_LYING_ALT)
      EmMoveMotion(u, 0x1b4, 0x1b8, 15, flags);
    else if (u->variant == 6)
      EmMoveMotion(u, 0x2a8, 0x2b4, 15, flags);
    else
      EmMoveMotion(u, 0x1bc, 0x1c0, 15, flags);
    if (!(u->aiFlags & EM_AI_HEAD_DESTROYED)) EmCommonVoiceEx(u, u->soundSet[kVoiceGetUp], EM_SOUND_CATEGORY);
    u->routine[2] = 1;
  }
  // While key event 0x80 is up the unit still counts as lying. Without it the lying and damage
  // pose bits are cleared, but the in-damage bit is left as it is.
  if (EmKeyEvent(u, 0x80)) {
    u->aiFlags |= EM_AI_IN_DAMAGE | EM_AI_LYING | EM_AI_DAMAGE_POSE;
    EmFlagSet(u, EM_STATE_AIRBORNE);
  } else {
    u->aiFlags &= ~(EM_AI_LYING | EM_AI_DAMAGE_POSE);
  }
  // The result is kept so that the prop, splash and hand steps still run on the last frame, before
  // the next move is chosen.
  const bool ended = EmMotionEnded(MotUpdate(u));
  PropRule(u);
  if (EmKeyEvent(u, 0x2)) EmSplashStep(u, 0);
  EmSetHandPose(u, EM_HAND_OPEN);
  if (ended) EmChooseAction(u);
}
