/*
 * Plays set scenes in which an enemy is tied to a cabin, a ridden object, a turret or a fixed
 * spot. routine[2] is the step, and many steps fall through so that a motion started in one is
 * advanced in the same call. The cabin, ride and jump scenes hold at an early step until their
 * special motions are set, and the cabin, jump and turret scenes also wait for a cue or trigger.
 * While attached, the unit is placed anew from the other object's matrix, so it follows that
 * object instead of walking. Deaths are closed inside the scene for the ride and the turret, with
 * the kill recorded and the awake flag cleared once.
 */
#include "prog/enemy/common/move/em_move_staged.h"

#include <cmath>

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
enum : uint32_t { kPlaceTrigger = 0x1 };
enum : uint8_t { kCabinFirst = 44, kLookAround = 89, kVoiceShout = 2 };
enum : uint32_t { kMotionCulled = EM_MOTION_CULLED };
constexpr float kCueFrameFirst = 682.0f, kCueFrameOther = 1286.0f;
constexpr uint32_t kOnce = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool PlayerUp() { return g_SystemWork->game.playerHp > 0; }
bool PartnerUp() { return g_PartnerUnit && g_SystemWork->game.partnerHp > 0; }

// Placed at a local point of a matrix, facing the yaw.
void PlaceAt(EmCommon* u, const Mtx44& m, float x, float y, float z, float yaw) {
  // The w of 1 makes the matrix's translation count, so x, y and z are an offset in the object's
  // own frame.
  const Vec4 local{x, y, z, 1.0f};
  MtxApplyPoint(&m, &local, &u->position);
  u->position.w = 1.0f;
  u->rotation.y = yaw;
}

void OnCabin(EmCommon* u) {
  ModelObject* cabin = u->cabinObject.Get();
  const ModelPart* joint = cabin ? ModelGetJoint(cabin, 1) : nullptr;
  // Without a cabin or its joint 1 the unit stays where it was last placed.
  if (!joint) return;
  // The yaw comes from the x and z of the joint's third axis, as a joint has no yaw of its own to
  // read here: an axis of x 1 and z 0 gives pi/2.
  PlaceAt(u, joint->world, 51.9f, -2757.56f, -1419.8f, std::atan2(joint->world.m[8], joint->world.m[10]));
}

// Joint 0 of the ridden object is its root: its own frame where it names no part 0.
void OnRide(EmCommon* u) {
  ModelObject* link = u->scriptLink.Get();
  if (!link) return;
  const ModelPart* joint = ModelGetJoint(link, 0);
  // stateWord picks one of two places across the ridden object, so two riders with different
  // values do not overlap. The yaw is the object's own, even when the place comes from the joint.
  PlaceAt(u, joint ? joint->world : link->world, u->stateWord != 0 ? 465.71f : -604.1f, 550.9f, -1243.91f,
          link->rotation.y);
}

void OnTurret(EmCommon* u) {
  if (ModelObject* turret = u->usedObject.Get()) PlaceAt(u, turret->world, 8.46f, 63.6f, -778.04f, turret->rotation.y);
}

void Stamp(EmCommon* u) { EmEffectSpawn(u, -1, nullptr, nullptr, 1, 2, 0, 0, u); }

// The player and the partner handed the scripted-pair routines, with the argument byte.
void HandRides(EmCommon* u, bool playerToo, uint8_t argument) {
  if (playerToo) {
    // The argument byte is written after the routine is set and tells the scripted routine which
    // stage to play: 0 when the cabin fall begins, 1 at its end.
    EmPlayerPortGet().PlSetExtRoutine(u, VictimRoutineScripted);
    if (g_PlayerUnit) g_PlayerUnit->routine[3] = argument;
  }
  if (PartnerUp()) {
    EmPlayerPortGet().PartnerSetExtRoutine(u, PartnerRoutineScripted);
    g_PartnerUnit->routine[3] = argument;
  }
}

// A special motion, or the stand motion where it is missing.
void SpecialOrStand(EmCommon* u, int n, uint32_t blend, uint32_t flags) {
  if (!EmMoveSpecial(u, n, false, blend, flags)) EmStartStandMotion(u, 0);
}

// The kill is recorded and counted with no drop item update, unlike the end of the ride.
void Dead(EmCommon* u) {
  EmRecordKill(u);
  EmCountKill();
  EmFlagClear(u, EM_STATE_AWAKE);
}

}  // namespace

// ---- 86: cabin stomp ------------------------------------------------------------------------------

void EmMoveCabinStomp(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->stateTimer = 90;
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      u->hp = 1;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      MotUpdate(u);
      // The stand motion goes on until the three special motions are set, so the later steps can
      // count on them.
      if (!u->specialMotion[0] || !u->specialMotion[1] || !u->specialMotion[2]) break;
      ModelObject* cabin = EmObjectPortGet().ObjCabinFindMoving();
      const float cue = u->startKind == kCabinFirst ? kCueFrameFirst : kCueFrameOther;
      if (cabin && EmObjectPortGet().ObjCabinMotionFrame(cabin) == cue) {  // exactly the cue frame: one stepping over it is no cue
        u->cabinObject.Set(cabin);
        u->routine[2] = 2;
      }
      break;
    }
    case 2:
      SpecialOrStand(u, 0, 3, kOnce);
      u->stateTimer = 10;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      // The ten counts start in the call that starts the motion, so the posture bit goes up from
      // the eleventh call on.
      if (u->stateTimer != 0)
        --u->stateTimer;
      else
        u->aiFlags |= EM_AI_POSTURE_4;
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 4;
      break;
    case 4:
      SpecialOrStand(u, 1, 3, kOnce);
      if (ModelObject* cabin = u->cabinObject.Get()) {
        EmObjectPortGet().ObjCabinFallMotion(cabin);
        // At this first stage the player is handed over only if both he and the partner have hit
        // points left. At the last stage his own are enough.
        HandRides(u, PlayerUp() && g_SystemWork->game.partnerHp > 0, 0);
      }
      EmSoundRequest(u, 6, 12, u->position);
      u->routine[2] = 5;
      [[fallthrough]];
    case 5:
      u->aiFlags |= EM_AI_POSTURE_4;
      // Placed before the sound and the effect, so that they come from where the cabin is on this
      // frame.
      OnCabin(u);
      if (EmInFrameWindow(u, 42.0f)) {
        EmSoundRequest(u, 6, 13, u->position);
        Stamp(u);
      }
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 6;
      break;
    case 6:
      SpecialOrStand(u, 2, 3, kLoop);
      // The number of stomps that act on the cabin. The motion loops, and each pass through frame
      // 33 counts one.
      u->stateTimer = 5;
      u->routine[2] = 7;
      [[fallthrough]];
    default: {
      u->aiFlags |= EM_AI_POSTURE_4;
      OnCabin(u);
      MotUpdate(u);
      if (!EmInFrameWindow(u, 33.0f)) break;
      // The stomp is silent once the player is down, but its effect still appears.
      if (PlayerUp()) EmSoundRequest(u, 6, 13, u->position);
      Stamp(u);
      ModelObject* cabin = u->cabinObject.Get();
      // With the count used up, or the cabin gone, later loops only make the sound and the effect.
      if (u->stateTimer == 0 || !cabin) break;
      // From 5, the first four stomps leave 4, 3, 2 and 1 and shake the cabin. The fifth leaves 0
      // and brings on the shaking fall and the handover.
      if (--u->stateTimer > 0) {
        EmObjectPortGet().ObjCabinShake(cabin);
        EmObjectPortGet().ObjCabinFallMotion(cabin);
        break;
      }
      EmObjectPortGet().ObjCabinShakeFall(cabin);
      EmObjectPortGet().ObjCabinFallMotion(cabin);
      HandRides(u, PlayerUp(), 1);
      u->hitRecord.timer = 0x80;
      break;
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 92: ride -------------------------------------------------------------------------------------

void EmMoveRideProp(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      u->scaleTarget = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      MotUpdate(u);
      // The ride needs the linked object and both motions. Until then the unit stands and is not
      // marked awake.
      if (!u->scriptLink.Get() || !u->specialMotion[0] || !u->specialMotion[1]) break;
      EmFlagSet(u, EM_STATE_AWAKE);
      u->routine[2] = 2;
      [[fallthrough]];
    case 2:
      EmMoveSpecial(u, 0, false, 0, kLoop);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      OnRide(u);
      MotUpdate(u);
      // The death step is taken up on the next call.
      if (u->hp <= 0) u->routine[2] = 4;
      break;
    case 4:
      EmMoveSpecial(u, 1, false, 3, kOnce);
      // Step 3 comes here with no hit points left, so the death voice is its usual result. The
      // pain voice needs a unit that enters this step with hit points.
      EmCommonVoiceEx(u, u->hp > 0 ? u->painVoice : u->deathVoice, EM_SOUND_CATEGORY);
      u->routine[2] = 5;
      [[fallthrough]];
    case 5:
      OnRide(u);
      if (EmMotionEnded(MotUpdate(u))) {
        // These run once, since the step moves on to 6 in the same block.
        EmRecordKill(u);
        EmUpdateDropItem(u);
        EmCountKill();
        EmFlagClear(u, EM_STATE_AWAKE);
        u->routine[2] = 6;
      }
      break;
    default:
      // The body still follows the object, but its motion is no longer advanced, so it keeps the
      // last pose.
      OnRide(u);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 94: scripted jump ----------------------------------------------------------------------------

void EmMoveScriptJump(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  // Used while the unit waits for its cue. The expose count is set back to 2 on each call, so it
  // does not run out during the wait.
  const auto holding = [u] {
    u->body.flags |= EM_BODY_EXPOSED;
    u->exposeFrames = 2;
    u->aiFlags |= EM_AI_IN_DAMAGE;
    MotUpdate(u);
  };
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x420, 0, 0, kLoop);
      // Background collision stays off through the wait and the first part of the jump, and the
      // last step turns it on again.
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      holding();
      if (!u->specialMotion[0] || !u->specialMotion[1]) break;
      u->routine[2] = 2;
      [[fallthrough]];
    case 2:
      // A fixed place in the world, facing a quarter turn to the negative side. It is set only
      // once the motions are there.
      u->position = Vec4{34588.95f, -2003.77f, -41650.69f, 1.0f};
      u->rotation.y = -kHalfPi;
      EmMoveSpecial(u, 0, false, 0, kLoop);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      holding();
      if (u->placeFlags & kPlaceTrigger) u->routine[2] = 4;
      break;
    case 4:
      EmMoveSpecial(u, 1, false, 0, kLoop);
      EmFlagSet(u, EM_STATE_AWAKE);
      u->StartHunting();
      // Gives the hunt a starting point, as the unit may not have seen the player yet.
      if (g_PlayerUnit) u->lastSeenPoint = g_PlayerUnit->position;
      u->stateTimer = 30;
      EmCommonVoiceEx(u, u->soundSet[kVoiceShout], EM_SOUND_CATEGORY);
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      if (u->stateTimer != 0) {
        u->aiFlags |= EM_AI_IN_DAMAGE;
        // On the 30th call the count reaches 0 and background collision returns, while the jump
        // may still be playing.
        if (--u->stateTimer == 0) u->body.flags |= HIT_BODY_BACKGROUND;
      }
      if (EmMotionEnded(MotUpdate(u))) {
        // Set again here for a jump motion that ends before the 30 frames are over.
        u->body.flags |= HIT_BODY_BACKGROUND;
        EmSetMove(u, kLookAround);
      } else if (EmInFrameWindow(u, 15.0f)) {
        EmSoundRequest(u, 6, 17, u->position);
      }
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 95: turret gunner ----------------------------------------------------------------------------

void EmMoveTurretGunner(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  ModelObject* turret = u->usedObject.Get();
  // Runs before the steps and in all of them, so even a dead gunner stays with the turret.
  OnTurret(u);
  // Kept so that the wreck test after the switch can tell whether the step changed in this call. A
  // step that has just moved on is not overridden.
  const uint8_t step = u->routine[2];
  switch (step) {
    case 0:
      SpecialOrStand(u, 0, 5, kLoop);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      u->scaleTarget = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
      MotUpdate(u);
      // Both the trigger and turretFire are needed. Neither is cleared here, so after a reload the
      // gunner fires again as long as they hold.
      if (!(u->placeFlags & kPlaceTrigger) || u->turretFire == 0) break;
      if (turret) EmObjectPortGet().ObjKind20SetFlag(turret);
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      if (turret && EmObjectPortGet().ObjKind20IsSpent(turret)) u->routine[2] = 2;
      break;
    case 2:
      SpecialOrStand(u, 1, 5, kOnce);
      if (turret) EmObjectPortGet().ObjKind20ClearFlag(turret), EmObjectPortGet().ObjKind20Reload(turret);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      // Without a turret the gunner stays in this step, as there is nothing to go back to.
      if (EmMotionEnded(MotUpdate(u)) && turret) u->routine[2] = 0;
      break;
    // The hit reaction, which no other step of this routine leads to. It takes the turret's flag
    // off and returns to step 0.
    case 4:
      SpecialOrStand(u, 2, 5, kOnce);
      if (turret) EmObjectPortGet().ObjKind20ClearFlag(turret);
      EmCommonVoiceEx(u, u->painVoice, EM_SOUND_CATEGORY);
      u->rideHitTimer = 90;
      u->routine[2] = 5;
      [[fallthrough]];
    case 5:
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 0;
      break;
    case 6:
      SpecialOrStand(u, 3, 5, kOnce);
      u->hp = 0;
      EmCommonVoiceEx(u, u->deathVoice, EM_SOUND_CATEGORY);
      // The mark is cleared along with the count, so the unit is taken off the shared counter only
      // once. Adding 65535 to a 16-bit counter takes one away: 5 becomes 4.
      if (u->sharedCounted) {
        u->sharedCounted = 0;
        EmSharedAdd(u->sharedCounters, 4, static_cast<uint16_t>(-1));
      }
      EmDetachProp(u);
      if (turret) EmObjectPortGet().ObjKind20ClearFlag(turret);
      // The culled bit is cleared so that it does not stand in the way of the death motion, whose
      // end the next step waits for.
      u->motion.stateFlags &= ~kMotionCulled;
      u->routine[2] = 7;
      [[fallthrough]];
    case 7:
      // The end of the motion is tested first, and the two frame windows only give sounds while it
      // still plays.
      if (EmMotionEnded(MotUpdate(u))) {
        Dead(u);
        u->routine[2] = 8;
      } else if (EmInFrameWindow(u, 18.0f)) {
        EmSoundRequest(u, EM_SOUND_CATEGORY, 4, u->position);
      } else if (EmInFrameWindow(u, 51.0f)) {
        EmSoundRequest(u, EM_SOUND_CATEGORY, 5, u->position);
      }
      break;
    default: break;
  }
  // A wrecked turret ends its gunner in any step that ran on this frame.
  if ((step == 1 || step == 3 || step == 5) && u->routine[2] == step && turret && EmObjectPortGet().ObjKind20IsWrecked(turret))
    u->routine[2] = 6;
  EmSetHandPose(u, EM_HAND_OPEN);
}
