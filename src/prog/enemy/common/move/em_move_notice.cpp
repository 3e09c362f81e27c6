/*
 * Plays the states between noticing the player and pursuing: going off at a gait, taking out an
 * object, shouting, lighting a tool, readying a throw and answering a call. routine[2] holds the
 * step, and key events of the running motion decide the frame in which something happens. Taking
 * out an object can lead to arming or readying, which depend on heldObject, heldKind and fuseTimer
 * being settled first. Shouting and arming share one exit, which runs on or leaves the choice to
 * EmChooseAction.
 */
#include "prog/enemy/common/move/em_move_notice.h"

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/common/move/em_move_wait.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// kBehind is 112.5 degrees, so a point has to lie well past the side before the arming motion is
// broken off for a turn.
constexpr float kPi16 = 0.19634955f, kBehind = 1.9634955f;
enum : uint32_t {
  kPlaceTrackTakeOut = 0x2000, kPlaceMakeInHand = 0x10000, kPlaceRunAfter = 0x2000000,
};
enum : uint8_t { kArm = 14, kReady = 15, kWalk = 16, kRun = 17, kOrder = 19, kTurn = 21 };
enum : uint8_t { kHeldTool = 4, kHeldFused = 9 };
enum : uint8_t { kVoiceShout = 2 };
enum : int32_t { kFuseReady = 9999 };
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool Hunting(const EmCommon* u) { return (u->aiFlags & EM_AI_HUNTING) != 0; }
bool Armed(const EmCommon* u) { return (u->aiFlags & EM_AI_TOOL_RUNNING) != 0; }

// The arming step: the held tool lit (its effect, the armed bit and the sound timers) and its sound.
void ArmStep(EmCommon* u) {
  // Variant 22 passes 150 where the others pass 9.
  EmStartHeldTool(u, u->variant == 22 ? 150 : 9);
  EmSoundRequest(u, 6, 0x4c, u->position);
}

// The lighting motion with the enemy's own spark.
void LightMotion(EmCommon* u) {
  EmMoveMotion(u, 0x39c, 0x3a0, 10, EmPlacementMirror(u, kFlags));
  EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 43, 0, u->effectGroups[0], u);
}

// The gait just started, begun again at the phase (0 to 255 of its frames).
void StartAtPhase(EmCommon* u, uint32_t blend, int phase) {
  // The phase is a fraction of 256, so the start stays below the frame count: 60 frames at phase
  // 128 start at 30, at phase 255 at 59. A start of 0 needs no second MotSet, as the gait already
  // begins there.
  const float count = MotGetFrameCount(&u->motion);
  const int start = count >= 1.0f ? static_cast<int>(count * static_cast<float>(phase) / 256.0f) : 0;
  if (start && u->motion.data) MotSet(u, &u->motion, u->motion.data, u->motion.table, blend, u->motion.playFlags, start);
}

// After shouting or arming: on at a run (placement bit 0x2000000) or the idle chooser.
void RunOrChoose(EmCommon* u) {
  if (u->placeFlags & kPlaceRunAfter) return EmSetMoveStep(u, kRun, 0, 0);
  EmChooseAction(u);
}

// Sub-states 10 and 11: the gait from a random phase for 120 frames, then on in the hunting gait.
void GoOff(EmCommon* u, bool run) {
  // Steps 0 and 1 are the gait. Steps 2 and 3 play the lighting motion first and then return to
  // step 0, which starts the gait afresh.
  switch (u->routine[2]) {
    case 0: {
      const int phase = static_cast<int>(MathRand() & 0xFFu);
      if (run) {
        if (!EmCommonSetRunMotion(u)) EmStartWalkMotion(u, 5);
      } else {
        EmStartWalkMotion(u, 7);
      }
      StartAtPhase(u, run ? 5 : 7, phase);
      u->routine[3] = 0;
      // A tool that is already armed goes through the arming step again, so its effect and sound
      // begin anew with the gait.
      if (u->heldKind == kHeldTool && Armed(u)) ArmStep(u);
      u->stateTimer = 120;
      u->routine[2] = 1;
      break;
    }
    case 1:
      MotUpdate(u);
      // The setup call does not count, so the gait is updated 120 times and the move changes on
      // the last of them.
      if (--u->stateTimer > 0) break;
      EmSetMove(u, run ? uint8_t{kRun} : uint8_t{kWalk}, EmPhaseArgument(u));
      // Picks 0 to 6 for a run and 0 to 10 for a walk; it is written after EmSetMove so that the
      // new state starts with this value.
      u->actionPick = static_cast<uint8_t>(MathRand() % (run ? 7 : 11));
      break;
    case 2:
      LightMotion(u);
      u->routine[2] = 3;
      break;
    default:
      if (EmKeyEvent(u, 0x4)) ArmStep(u);
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 0;
      break;
  }
  EmFrameTail(u, false, false);
}

// The pending object taken into the hand (or, with placement bit 0x10000, made there).
void TakeIntoHand(EmCommon* u) {
  ModelObject* pending = u->heldObject2.Get();
  if (!pending) {
    u->heldObject2.Clear();  // a pending object another unit took is forgotten
    return;
  }
  if (!(u->placeFlags & kPlaceMakeInHand)) {
    // The pending object itself is shown and becomes the held one. The other branch creates a new
    // object of the same kind, and if that fails the held kind becomes 0.
    EmObjemPortGet().EmHeldObjectShow(pending, 1);
    u->heldObject.Set(pending);
    u->heldKind = u->heldKind2;
  } else {
    ModelObject* made = EmGiveHeldObject(u, u->heldKind2);
    if (made) {
      u->heldObject.Set(made);
      u->heldKind = u->heldKind2;
    } else {
      u->heldKind = 0;
    }
  }
  u->heldObject2.Clear();
  u->heldKind2 = 0;
  // The grip comes last, when the held object and its kind are final and the pending pair is
  // empty.
  EmCommonHeldGrip(u);
}

// A held fused object may be readied: near enough by route (or a placed behaviour), in clear sight,
// and not far below the player unless made in the hand.
bool MayReady(const EmCommon* u) {
  // A fuse timer other than 0 means the object was readied before; EmMoveReadyThrow sets it to
  // 9999, which keeps this from passing twice.
  if (u->heldKind != kHeldFused || u->fuseTimer != 0 || !g_PlayerUnit) return false;
  const bool near = u->routeDist[EM_ROUTE_PLAYER] < 15000.0f || u->behaviourKind == 2 || u->behaviourKind == 6 ||
                    u->behaviourKind == 7;
  if (!near || !(u->aiFlags & EM_AI_SEES_PLAYER)) return false;
  // With the player at height 1000, an enemy at 501 passes and one at 500 does not.
  return (u->placeFlags & kPlaceMakeInHand) || u->position.y > g_PlayerUnit->position.y - 500.0f;
}

}  // namespace

// ---- 10, 11: run off, walk off ---------------------------------------------------------------------

void EmMoveRunOff(EnemyBase* base) { GoOff(AsCommon(base), true); }
void EmMoveWalkOff(EnemyBase* base) { GoOff(AsCommon(base), false); }

// ---- 12: take out an object ------------------------------------------------------------------------

void EmMoveTakeOut(EnemyBase* base) {
  // The key event is handled before the end of the motion, so an object taken in the last frame
  // already counts for the choice. An unlit tool goes to arming, a fused object that may be
  // readied goes to readying, and the rest to the chooser.
  EmCommon* u = AsCommon(base);
  if (Hunting(u) && (u->placeFlags & kPlaceTrackTakeOut)) u->aiFlags |= EM_AI_HEAD_TRACK;
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x1d8, 0x1dc, 10, EmPlacementMirror(u, kFlags));
    u->routine[2] = 1;
  }
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, 0x4)) TakeIntoHand(u);
  if (ended) {
    if (u->heldObject.Get() && u->heldKind == kHeldTool && !Armed(u))
      EmSetMoveStep(u, kArm, 0, 0);
    else if (u->heldObject.Get() && MayReady(u))
      EmSetMoveStep(u, kReady, 0, 0);
    else
      EmChooseAction(u);
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 13: shout -------------------------------------------------------------------------------------

void EmMoveShout(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x1cc, 0x1d0, 10, EmPlacementMirror(u, kFlags));
    u->stateTimer = 30;
    u->routine[2] = 1;
  }
  EmTurnToPlayer(u, kPi16);
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, 0x20)) EmCommonVoiceEx(u, u->soundSet[kVoiceShout], EM_SOUND_CATEGORY);
  if (EmKeyEvent(u, 0x8)) u->aiFlags |= EM_AI_SPINE_REVERSE;
  // The setup call already counts, so the neighbours are alerted on the 30th call, and once only
  // because the timer then stays at 0. If the motion ends sooner, the state is left without this
  // alert.
  if (u->stateTimer > 0 && --u->stateTimer == 0) EmAlertFromNeighbours(u);
  if (ended) RunOrChoose(u);
  EmCommonIdleVoice(u);
  EmSetHandPose(u, EM_HAND_POSE_2);
  // Tested last, so a pending order overrides the move that the end of the shout has just chosen.
  if (u->orderKind) EmSetMoveStep(u, kOrder, 0, 0);
}

// ---- 14: arm the object ----------------------------------------------------------------------------

void EmMoveArmHeld(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  // The body is a lambda so that its early returns still reach EmFrameTail below; the tail must
  // run in frames that change the move too.
  [&] {
    if (u->routine[2] == 0) {
      LightMotion(u);
      u->routine[2] = 1;
    }
    const bool ended = EmMotionEnded(MotUpdate(u));
    if (EmKeyEvent(u, 0x4)) {
      ArmStep(u);
      EmAlertFromNeighbours(u);
    }
    if (!ended) {
      if (EmKeyEvent(u, 0x1) && u->yawToPursuit[1] > kBehind) EmSetMoveStep(u, kTurn, 0, 0);
      return;
    }
    RunOrChoose(u);
  }();
  EmFrameTail(u, false, false);
}

// ---- 15: ready the throw ---------------------------------------------------------------------------

void EmMoveReadyThrow(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  [&] {
    if (u->routine[2] == 0) {
      EmMoveMotion(u, 0x1f8, 0x1fc, 10, EmPlacementMirror(u, kFlags));
      u->routine[2] = 1;
    }
    // The end is tested before the key event, so a frame that ends the motion starts the run and
    // sets no fuse.
    if (EmMotionEnded(MotUpdate(u))) return EmSetMoveStep(u, kRun, 0, 0);
    if (!EmKeyEvent(u, 0x1)) return;
    // The fuse and the sound do not depend on a held object; only the effect and the trail do.
    u->fuseTimer = kFuseReady;
    if (ModelObject* held = u->heldObject.Get()) {
      EmObjemPortGet().EmHeldObjectEffect(held, EM_EFFECT_BANK_ENEMY, 45);
      EmObjemPortGet().EmHeldObjectSetTrail(held, EM_EFFECT_BANK_ENEMY, 47, 0, Vec4{0, 40, 60, 0}, 3);
    }
    EmSoundRequest(u, 8, 0x94, u->position);
    EmTryAttacks(u);  // the rush attack: the throw may start at once
  }();
  EmFrameTail(u, false, false);
}

// ---- 59: answer a call -----------------------------------------------------------------------------

void EmMoveAnswerCall(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    // Mirroring and a start frame from 0 to 4 are drawn at random, so neighbours answering
    // together do not move alike. routine[3], given on entry, selects between the two motions.
    const uint32_t mirror = (MathRand() & 1u) ? uint32_t{MOT_PLAY_MIRRORED} : 0u;
    const int start = static_cast<int>(MathRand() % 5);
    if (u->routine[3] == 1)
      EmMoveMotion(u, 0x74, 0x78, 6, kFlags | mirror, start);
    else
      EmMoveMotion(u, 0x6c, 0x70, 6, kFlags | mirror, start);
    u->routine[2] = 1;
  }
  u->aiFlags |= EM_AI_BUSY_STATE;
  if (EmMotionEnded(MotUpdate(u))) EmChooseAction(u);
  EmSetHandPose(u, EM_HAND_OPEN);
  // Set a second time because the calls in between may change the flags; the bit is then set on
  // leaving whatever the chooser did.
  u->aiFlags |= EM_AI_BUSY_STATE;
  if (EmKeyEvent(u, 0x10)) AlertEventAdd(&g_AlertEventPool, 3, 2, u->position, 1500.0f, 500.0f);
}
