/*
 * Drives the enemy's held firearms: the crossbow, the launcher, the machine gun and a standing
 * wait that leads into the launcher. routine[2] walks a weapon through raising, aiming, firing and
 * then reloading, dropping or putting away. While aiming, EmAimPitch turns a target point into a
 * signed pitch, BlendPitch smooths it into blendWeight, and AimBlend mixes the up or down pose by
 * that weight before MotUpdate runs. Steps that start a new pose reset blendFrame first, since its
 * wrap to 0 marks the pose's end. The three weapon states close with FirearmTail, whatever step
 * they were in.
 */
#include "prog/enemy/common/move/firearms.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/cameras.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_attack.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/em_markers.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Angles are in radians and serve both as turn limits per call and as facing limits. kBurstTurn is
// 1.3 degrees.
constexpr float kPi = 3.14159265f, kPi4 = 0.7853982f, kPi8 = 0.3926991f, kPi16 = 0.19634955f,
                kPi32 = 0.09817477f, kDeg2 = 0.034906585f, kDeg3 = 0.05235988f, kDeg20 = 0.34906587f,
                kDeg25 = 0.43633232f, kDeg120 = 2.0943952f, kBurstTurn = 0.02268928f;
// The plain scale is 256 over a quarter turn's half, so 45 degrees reaches the full weight. The
// steep one is 1.5 times that and reaches it at 30 degrees.
constexpr float kPitchScale = 325.9493f, kPitchSteep = 488.92398f;
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION;
enum : uint8_t { kKeyShot = 0x1, kKeyRaise = 0x4 };
enum : uint8_t { kVoiceAttack = 1, kMoveReposition = 23, kMoveGoal = 19, kMoveLauncher = 34 };
enum : uint32_t { kPlaceFirstShot = 0x1, kSeeMask = 0x404000 };
enum : int { kSharedFire = 8, kRowBolt = 7, kHeldCrossbow = 8, kKindBolt = 34, kKindShell = 104 };
enum : uint8_t { kHeldThrowAiming = 2, kHeldThrowShot = 10 };
enum : uint8_t { kVariantGatling = 2, kVariantEndless = 6 };
// The muzzle in the held weapon's frame.
constexpr Vec4 kMuzzle{0.0f, 57.4f, 232.98f, 1.0f};
// The player data package's shell model and texture.
enum : uint32_t { kShellModelEntry = 0x1c0, kShellTextureEntry = 0x1c4 };

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
uint32_t Mirror(const EmCommon* u) { return EmPlacementMirror(u, kFlags); }
void AttackVoice(EmCommon* u) { EmCommonVoiceEx(u, u->soundSet[kVoiceAttack], EM_SOUND_CATEGORY); }
void Sound(EmCommon* u, int number) { EmSoundRequest(u, EM_SOUND_CATEGORY, number, u->position); }
bool OrderPending(const EmCommon* u) { return u->orderKind != 0; }
bool InView(EmCommon* u) { return EmPlayerInView(u) != 0; }
// A missing hit record counts as no hit pending.
bool PlayerHitPending() {
  const EmHitRecord* hit = PlayerHitRecord();
  return hit && EmHitIsActive(hit);
}
bool FireToken(const EmCommon* u) { return EmSharedTest(u->sharedCounters, kSharedFire); }
float PlayerYaw(const EmCommon* u) { return EmPlayerYawAbs(u); }

// Rule 1: the aim point of the crossbow and the launcher.
Vec4 AimPoint(EmCommon* u) {
  // A point comes back in every case: raised above the unit itself without a player, the player's
  // part 2 when seen, and a spot 1300 above the player's position when not.
  ModelObject* p = g_PlayerUnit;
  if (!p) return EmRaised(u->position, 1300.0f);
  return EmSees(u) ? EmPartPosition(p, 2) : EmRaised(p->position, 1300.0f);
}

// Rule 2's blend into the pitch (blendWeight).
void BlendPitch(EmCommon* u, float pitch, float keep) { u->blendWeight = u->blendWeight * keep + pitch * (1.0f - keep); }

// Rule 3: the base motion and, on the layer, the up or down motion weighted by the pitch. The pose is
// started anew at its own frame every call, so its cycle ends where that frame wraps to 0: true then.
bool AimBlend(EmCommon* u, uint32_t base, uint32_t up, uint32_t down, uint32_t upKeys, uint32_t downKeys) {
  // Without the base motion there is nothing to play, and true lets a firing step that waits for
  // the pose's end move on instead of hanging.
  if (!EmPackMotion(u, base, &u->aimMotions[0])) return true;
  const bool haveUp = EmPackMotion(u, up, &u->aimMotions[1]);
  const bool haveDown = EmPackMotion(u, down, &u->aimMotions[2]);
  // An offset of 0 means the pose has no key table, as in the aiming steps; the shooting step of
  // the crossbow passes both offsets to get its events.
  const bool upKeyed = upKeys && EmPackKeys(u, upKeys, &u->aimKeys[0]);
  const bool downKeyed = downKeys && EmPackKeys(u, downKeys, &u->aimKeys[1]);
  const MotFrameTable* upTable = upKeyed ? &u->aimKeys[0] : nullptr;
  const MotFrameTable* downTable = downKeyed ? &u->aimKeys[1] : nullptr;
  // The key events of the pose come with the layer's table on the base motion.
  const MotFrameTable* keys = u->blendWeight < 0.0f ? upTable : downTable;
  // A missing up or down motion is replaced by the base motion, so the blend still has valid data
  // on both sides.
  EmCommonBlendMotions(keys, kFlags, u, &u->aimMotions[0], upTable, haveUp ? &u->aimMotions[1] : &u->aimMotions[0],
                       downTable, haveDown ? &u->aimMotions[2] : &u->aimMotions[0]);
  return u->blendFrame == 0;
}

// Rule 6: the frame tail of 33, 34 and 35; true when the enemy died into the damage routine.
bool FirearmTail(EmCommon* u) {
  // Runs after the step switch, even when the step has just chosen another move, so the headless
  // and death rules get their turn on that call as well.
  EmSetHandPose(u, EM_HAND_OPEN);
  EmHeadlessRule(u, false);
  return EmDeathRule(u);
}

// The held object made at the muzzle of the held weapon and launched; null when it could not be made.
ModelObject* MakeShot(EmCommon* u, ModelObject* weapon, const EmBlock& model, const EmBlock& texture, int kind,
                      const Vec4& velocity, Vec4* turned) {
  Vec4 muzzle;
  // The weapon's world matrix carries the muzzle point with its translation, while the velocity
  // below is turned as a direction. The velocity is therefore given in the weapon's own axes: z
  // for the crossbow, negative x for the launcher.
  MtxApplyPoint(&weapon->world, &kMuzzle, &muzzle);
  muzzle.w = 1.0f;
  ModelObject* shot = EmObjemPortGet().EmHeldObjectCreate(model, texture, &muzzle, &u->rotation, 0, kind);
  if (!shot) return nullptr;
  shot->flags |= 0x4000;
  MtxApplyVector(&weapon->world, &velocity, turned);
  turned->w = 0.0f;
  return shot;
}

// Bolt and shell share these sounds and effects and differ in the flight sound and the trail: 128
// and 32 for the bolt, 178 and 159 for the shell.
void ShotRecords(EmCommon* u, ModelObject* shot, int flight, int trail) {
  EmObjemPortGet().EmHeldObjectSetHitSound(shot, EM_SOUND_CATEGORY, 63, u->id);
  EmObjemPortGet().EmHeldObjectSetTumbleSound(shot, EM_SOUND_CATEGORY, 129, u->id);
  EmObjemPortGet().EmHeldObjectSetLandSound(shot, EM_SOUND_CATEGORY, 130, u->id);
  EmObjemPortGet().EmHeldObjectSetFlightSound(shot, EM_SOUND_CATEGORY, flight, u->id, 255);
  EmObjemPortGet().EmHeldObjectSetHitEffect(shot, 0, 24);
  EmObjemPortGet().EmHeldObjectSetTumbleEffect(shot, EM_EFFECT_BANK_ENEMY, 11);
  EmObjemPortGet().EmHeldObjectSetSplashEffect(shot, 1, 55);
  EmObjemPortGet().EmHeldObjectEffect(shot, EM_EFFECT_BANK_ENEMY, trail);
}

// The crossbow's bolt (event 0x1 of step 5).
void Bolt(EmCommon* u) {
  // The endless variant keeps its count, and the zero test stops the count from going below 0. The
  // count drops before the weapon and model tests, so a shot that makes no projectile still uses
  // up a bolt.
  if (u->variant != kVariantEndless && u->boltCount) --u->boltCount;
  u->heldThrowState = kHeldThrowShot;
  u->shotFired = 1;
  ModelObject* weapon = u->heldObject.Get();
  if (!weapon || !u->boltModel[0]) return;
  const Vec4 v{50.0f * MathRandSF(), 50.0f * MathRandF(), 1000.0f + 50.0f * MathRandSF(), 0.0f};
  Vec4 turned;
  if (ModelObject* bolt = MakeShot(u, weapon, u->boltModel[0], u->boltModel[1], kKindBolt, v, &turned)) {
    EmObjemPortGet().EmHeldObjectLaunchStraight(bolt, &turned, &EmAttackHitTable[kRowBolt]);
    ShotRecords(u, bolt, 128, 32);
    Sound(u, 127);
  }
  // Ends the effect that the reload step hangs on the weapon in the same group, once the last bolt
  // has gone.
  if (u->boltCount == 0) EmEffectKillGroup(u->effectGroups[3], weapon);
}

// The step-in point search (the jump-down markers): true when it switched the enemy to 23 or 26.
bool StepIn(EmCommon* u) { return EmCommonCheckJumpDown(u) != 0; }

// Steps 8 and 9 of the crossbow and 6 and 7 of the gun: the put-away motion, then the next action.
void PutAwayEnd(EmCommon* u) {
  // A true StepIn has already switched the move, so the chooser must not run after it. A pending
  // order skips the search and goes straight to the chooser.
  if (OrderPending(u) || !StepIn(u)) EmChooseAction(u);
}

// The machine gun's goal yaw: the yaw toward the player from joint 10, less 20 degrees.
float GunGoalYaw(EmCommon* u) {
  // Without a player the goal is the present yaw, so the unit does not turn. Otherwise a player 50
  // degrees round gives a goal 30 degrees round, and the burst closes the remaining 20.
  if (!g_PlayerUnit) return u->rotation.y;
  const Vec4 from = EmPartPosition(u, 10);
  return MathWrapAngle(u->rotation.y + MathYawStepTo(&from, &g_PlayerUnit->position, u->rotation.y, kPi) - kDeg20);
}

// One shot of the burst: the body twist turns the gun joints toward the player, the part matrices are
// rebuilt so the shot leaves along them, and the twist is put back. 1 on a hit on the player.
int GunShot(EmCommon* u) {
  const float twist = u->bodyTwist;
  EmSpineAim(u);
  ModelLinkPartMatrices(u);
  const int hit = EmCommonFireShot(u);
  u->bodyTwist = twist;
  return hit;
}

// The turn limits are scaled by 5000 over this distance. The floor keeps that factor at 1 or below
// and avoids a division by zero; at 10000 the 2 degree limit becomes 1 degree.
float GunDistance(const EmCommon* u) {
  const float d = g_PlayerUnit ? std::sqrt(EmDist2(u->position, g_PlayerUnit->position)) : 0.0f;
  return std::max(d, 5000.0f);
}

}  // namespace

// The sign is turned round, so a point above the joint gives a negative pitch, which picks the up
// pose in AimBlend. At 10 degrees above, the result is about -57; at 45 degrees it is -256 and is
// clamped to -255. The steep scale applies to level and downward aim alone.
float EmAimPitch(EmCommon* u, int joint, const Vec4& point, bool steep) {
  const Vec4 from = EmPartPosition(u, joint);
  const float dx = point.x - from.x, dy = point.y - from.y, dz = point.z - from.z;
  const float angle = -std::atan2(dy, std::sqrt(dx * dx + dz * dz));
  const float pitch = angle * (steep && angle >= 0.0f ? kPitchSteep : kPitchScale);
  return std::clamp(pitch, -255.0f, 255.0f);
}

// Decides whether a waiting unit may fire now. A set first-shot bit passes at once, ahead of the
// other tests. A refusal leaves the caller in its aiming step, so the question comes again on a
// later call.
bool EmFireGate(EmCommon* u, bool tokenTest) {
  if (u->placeFlags & kPlaceFirstShot) return true;
  if (PlayerHitPending() || (tokenTest && FireToken(u))) return false;
  if (EmRank() < 5 && !EmOnScreen(u)) return false;
  // Below rank 4, half of the tries fail and write a new delay of 30 to 59 into the caller's
  // stateTimer. The earlier refusals leave the timer at 0 and are tested again on the next call.
  if (EmRank() < 4 && MathRand() % 10 >= 5) {
    u->stateTimer = 30 + static_cast<int32_t>(MathRand() % 30);
    return false;
  }
  return true;
}

// ---- 33: crossbow ---------------------------------------------------------------------------------

void EmMoveCrossbow(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  u->aiFlags |= EM_AI_AIMING;
  const Vec4 aim = AimPoint(u);
  ModelObject* weapon = u->heldObject.Get();
  // Steps go in pairs: 0 and 1 raise, 2 and 3 aim, 4 and 5 shoot, 6 and 7 reload, 8 and 9 put
  // away.
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x4b0, 0x4b4, 10, Mirror(u));
      AttackVoice(u);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      EmTurnToPlayer(u, kPi8);
      const bool ended = EmMotionEnded(MotUpdate(u));
      // The raise may finish early on its key event; the update has already run, so the event
      // belongs to the current frame.
      if (!ended && !EmKeyEvent(u, kKeyRaise)) break;
      // An order or a lost weapon goes to putting away, an empty crossbow to the reload, and a
      // loaded one to aiming.
      u->routine[2] = OrderPending(u) || !weapon ? 8 : u->boltCount == 0 ? 6 : 2;
      break;
    }
    case 2:
      // The weight is set outright here, so the aim starts at the true pitch and the smoothing in
      // step 3 has to follow only later changes.
      u->blendWeight = EmAimPitch(u, 3, aim, false);
      u->blendFrames = 10, u->blendFrame = 0;
      u->stateTimer = 30 + static_cast<int32_t>(MathRand() % 30);
      u->routine[2] = 3;
      break;
    case 3:
      u->heldThrowState = kHeldThrowAiming;
      EmTurnToPlayer(u, kPi32);
      // Keeps nine tenths of the old weight: if the pitch jumps from 0 to 100, the weight goes 10,
      // 19, 27.1 and on toward it.
      BlendPitch(u, EmAimPitch(u, 3, aim, false), 0.9f);
      AimBlend(u, 0x4b8, 0x4cc, 0x4d8, 0, 0);
      MotUpdate(u);
      // The tests stand in order of weight: an order first, then an ally in the way, then a lost
      // view or weapon, and the delay and the fire gate last. Branches that call EmSetMove leave
      // the step alone.
      if (OrderPending(u)) {
        u->routine[2] = 8;
      } else if (EmAllyInLineOfFire(u)) {
        EmSetMove(u, kMoveReposition, static_cast<uint8_t>(MathRand() & 1u));
      } else if (!InView(u) || !weapon) {
        u->routine[2] = 8;
      } else if (u->stateTimer > 0) {
        --u->stateTimer;
      } else if (EmFireGate(u, true)) {
        // Firing needs the player within 11.25 degrees, or the weapon is put away. The first-shot
        // bit is cleared on the way to a shot, so it survives an attempt that fails here.
        if (PlayerYaw(u) < kPi16) {
          u->placeFlags &= ~kPlaceFirstShot;
          u->routine[2] = 4;
        } else {
          u->routine[2] = 8;
        }
      }
      break;
    case 4:
      AttackVoice(u);
      // From here stateTimer counts follow-up shots instead of a delay: none below rank 4, one
      // from rank 4 up.
      u->stateTimer = EmRank() < 4 ? 0 : 1;
      // Zero blend frames bring the shooting pose in without the 10 frame blend of the aim.
      u->blendFrames = 0, u->blendFrame = 0;
      u->routine[2] = 5;
      [[fallthrough]];
    case 5: {
      BlendPitch(u, EmAimPitch(u, 3, aim, false), 0.9f);
      const bool ended = AimBlend(u, 0x4bc, 0x4d0, 0x4dc, 0x4d4, 0x4e0);
      MotUpdate(u);
      if (EmKeyEvent(u, kKeyRaise)) u->heldThrowState = kHeldThrowAiming;
      if (EmKeyEvent(u, kKeyShot)) Bolt(u);
      if (!ended) break;
      if (!InView(u) || !u->heldObject.Get()) {
        u->routine[2] = 8;
      } else if (u->boltCount) {
        // With a follow-up left, the step stays at 5 and the pose plays again at once, unless the
        // shared fire test or a pending hit on the player sends it back to aiming.
        if (u->stateTimer > 0) {
          --u->stateTimer;
          if (FireToken(u) || PlayerHitPending()) u->routine[2] = 2;
        } else {
          u->routine[2] = 2;
        }
      } else if (!((MathRand() & 3u) && StepIn(u))) {
        // With no bolts left, three tries in four look for a step-in point. If one is found the
        // move has already changed; if not, the unit reloads when facing the player and puts the
        // weapon away otherwise.
        u->routine[2] = PlayerYaw(u) < kPi16 ? 6 : 8;
      }
      break;
    }
    case 6:
      EmMoveMotion(u, 0x4c4, 0x4c8, 10, Mirror(u));
      u->routine[2] = 7;
      [[fallthrough]];
    case 7: {
      const bool ended = EmMotionEnded(MotUpdate(u));
      // The bolts are refilled on the key event, not at the motion's end, so a reload broken off
      // before the event leaves the crossbow empty.
      if (EmKeyEvent(u, kKeyShot)) {
        u->boltCount = 2;
        if (u->heldKind == kHeldCrossbow && weapon)
          EmEffectSpawn(weapon, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 31, 0, u->effectGroups[3], weapon);
      }
      if (!ended) break;
      if (PlayerYaw(u) < kPi16)
        u->routine[2] = 2;
      else if (!StepIn(u))
        u->routine[2] = 8;
      break;
    }
    case 8:
      EmMoveMotion(u, 0x4e4, 0, 10, Mirror(u));
      u->routine[2] = 9;
      [[fallthrough]];
    default:
      if (EmMotionEnded(MotUpdate(u))) PutAwayEnd(u);
      break;
  }
  FirearmTail(u);
}

// ---- 34: launcher ---------------------------------------------------------------------------------

void EmMoveLauncher(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  u->aiFlags |= EM_AI_AIMING;
  EmHeadTrack(u);
  const Vec4 aim = AimPoint(u);
  ModelObject* weapon = u->heldObject.Get();
  // Steps 0 and 1 raise, 2 and 3 aim, 4 and 5 fire the one shell, and 6 and 7 drop the launcher. A
  // unit that has lost its weapon goes from the raise or the aim to step 6.
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x604, 0x608, 10, kFlags);
      AttackVoice(u);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      if (EmKeyEvent(u, kKeyRaise)) u->aiFlags |= EM_AI_POSTURE_8;
      EmTurnToPlayer(u, kPi32);
      if (!EmMotionEnded(MotUpdate(u))) break;
      if (OrderPending(u))
        EmChooseAction(u);
      else
        u->routine[2] = weapon ? 2 : 6;
      break;
    case 2:
      u->blendWeight = EmAimPitch(u, 3, aim, false);
      u->blendFrames = 10, u->blendFrame = 0;
      u->stateTimer = 30 + static_cast<int32_t>(MathRand() % 30);
      u->routine[2] = 3;
      break;
    case 3: {
      u->aiFlags |= EM_AI_POSTURE_8;
      u->heldThrowState = kHeldThrowAiming;
      EmTurnToPlayer(u, kPi32);
      BlendPitch(u, EmAimPitch(u, 3, aim, false), 0.9f);
      AimBlend(u, 0x60c, 0x618, 0x620, 0, 0);
      MotUpdate(u);
      // The first-shot bit lifts the ally, view, shared fire and pending hit tests. Orders, the
      // delay and the facing limit still apply.
      const bool first = u->placeFlags & kPlaceFirstShot;
      if (OrderPending(u)) {
        EmChooseAction(u);
      } else if (!weapon) {
        u->routine[2] = 6;
      } else if (!first && EmAllyInLineOfFire(u)) {
        EmSetMove(u, kMoveReposition, static_cast<uint8_t>(MathRand() & 1u));
      } else if (!first && !InView(u)) {
        EmChooseAction(u);
      } else if (u->stateTimer > 0) {
        --u->stateTimer;
      } else if (!first && (FireToken(u) || PlayerHitPending())) {
        // waits
      } else if (PlayerYaw(u) < kPi16) {
        u->placeFlags &= ~kPlaceFirstShot;
        u->routine[2] = 4;
      } else {
        EmChooseAction(u);
      }
      break;
    }
    case 4: {
      u->aiFlags |= EM_AI_POSTURE_8;
      AttackVoice(u);
      u->blendFrames = 0, u->blendFrame = 0;
      // The shell is the player data package's (its checked entries; absent: no projectile).
      EnemyBase* player = EmPlayer();
      // Without a player both blocks stay empty and no shell is made, yet the firing motion, and
      // with it the rest of the steps, goes on.
      const EmBlock model = player ? EmPackEntry(player, kShellModelEntry) : EmBlock{};
      const EmBlock texture = player ? EmPackEntry(player, kShellTextureEntry) : EmBlock{};
      if (weapon && model && texture) {
        Vec4 turned;
        // The shell leaves at 500 along the weapon's negative x axis and uses the same attack row
        // as the bolt.
        if (ModelObject* shell = MakeShot(u, weapon, model, texture, kKindShell, Vec4{-500.0f, 0, 0, 0}, &turned)) {
          EmObjemPortGet().EmHeldObjectLaunchRocket(shell, u, &turned, &EmAttackHitTable[kRowBolt]);
          ShotRecords(u, shell, 178, 159);
          Sound(u, 177);
        }
      }
      // A zero scale hides part 2 of the weapon, so the launcher looks spent after the shot.
      if (weapon)
        if (FrameObject* loaded = ModelGetPart(weapon, 2)) loaded->scale = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
      u->routine[2] = 5;
      [[fallthrough]];
    }
    case 5: {
      BlendPitch(u, EmAimPitch(u, 3, aim, false), 0.9f);
      const bool ended = AimBlend(u, 0x610, 0x61c, 0x624, 0, 0);
      MotUpdate(u);
      if (ended) u->routine[2] = 6;
      break;
    }
    case 6:
      EmMoveMotion(u, 0x628, 0x62c, 10, kFlags);
      u->routine[2] = 7;
      [[fallthrough]];
    default: {
      const bool ended = EmMotionEnded(MotUpdate(u));
      // The launcher leaves the hand on the key event, and the next action is chosen when the
      // motion ends.
      if (EmKeyEvent(u, kKeyShot)) u->DropHeldObject();
      if (ended) EmChooseAction(u);
      break;
    }
  }
  FirearmTail(u);
}

// ---- 35: machine gun ------------------------------------------------------------------------------

void EmMoveMachineGun(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  u->aiFlags |= EM_AI_AIMING;
  // Steps 0 and 1 raise, 2 and 3 aim, 4 and 5 repeat for the shots of a burst, and 6 and 7 put
  // away. stateTimer is first the delay before the burst and then the two-call beat of a shot;
  // stateCounter holds the repeats left.
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x660, 0x664, 10, kFlags);
      AttackVoice(u);
      Sound(u, 179);
      u->stateTimer = 15;
      u->blendWeight = 0.0f;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, GunGoalYaw(u), kDeg3));
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = OrderPending(u) ? 6 : 2;
      break;
    case 2:
      u->blendFrames = 10, u->blendFrame = 0;
      // Allows 50 repeats after the first shot, so a burst has at most 51 shots.
      u->stateCounter = 50;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3: {
      u->spinFlag = 1;
      u->heldThrowState = kHeldThrowAiming;
      const float d = GunDistance(u);
      u->rotation.y =
          MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, GunGoalYaw(u), kDeg2 * 5000.0f / d));
      // Ignores the player's height and settles toward 128, where the loss of a twentieth equals
      // the 6.4 added. From 0 it runs 6.4, 12.48, 18.26, which leans into the down pose until the
      // burst takes over with the real pitch.
      u->blendWeight = u->blendWeight * 0.95f + 6.4f;
      ModelAnchorSet(u, 21);
      AimBlend(u, 0x668, 0x670, 0x678, 0, 0);
      MotUpdate(u);
      if (OrderPending(u)) {
        u->routine[2] = 6;
      } else if (u->stateTimer > 0) {
        --u->stateTimer;
        // While the delay runs, the unit may break off into a swing attack.
        EmTrySwingAttack(u);
      } else if (EmFireGate(u, false)) {
        u->routine[2] = 4;
      }
      break;
    }
    case 4:
      // A value of 2 marks the call that fires. The next call counts to 0 and returns to step 4,
      // which gives a shot every second call.
      u->stateTimer = 2;
      u->blendFrames = 0, u->blendFrame = 0;
      u->routine[2] = 5;
      [[fallthrough]];
    case 5: {
      u->spinFlag = 1;
      const float d = GunDistance(u);
      if (g_PlayerUnit) {
        const Vec4 from = EmPartPosition(u, 10);
        // Turns straight at the player, without the 20 degree offset of the aiming goal, so the
        // burst sweeps in from the side. The limit is 1.3 degrees a call up to 5000 units and
        // shrinks beyond that.
        u->rotation.y = MathWrapAngle(
            u->rotation.y + MathYawStepTo(&from, &g_PlayerUnit->position, u->rotation.y, kBurstTurn * 5000.0f / d));
      }
      const Vec4 aim = g_PlayerUnit ? EmRaised(g_PlayerUnit->position, 1200.0f) : u->position;
      BlendPitch(u, EmAimPitch(u, 0, aim, true), 0.95f);
      ModelAnchorSet(u, 21);
      const bool ended = AimBlend(u, 0x66c, 0x674, 0x67c, 0, 0);
      MotUpdate(u);
      if (!ended) {
        // A hit on the player cuts the remaining repeats to 8 at most; std::min keeps a lower
        // count as it is.
        if (u->stateTimer == 2 && GunShot(u)) u->stateCounter = std::min(u->stateCounter, 8);
        if (--u->stateTimer <= 0) {
          // Once the player is more than 120 degrees round, at most 5 repeats remain.
          if (EmPlayerYawAbs(u) > kDeg120) u->stateCounter = std::min(u->stateCounter, 5);
          if (u->stateCounter > 0) {
            --u->stateCounter;
            u->routine[2] = 4;
          } else {
            // With no repeats left, the step stays at 5 without firing, since the timer no longer
            // reaches 2, until the pose ends.
            u->stateTimer = 0;
          }
        }
        break;
      }
      const Vec4 from = EmPartPosition(u, 10);
      // Another burst needs the player in view, no wall between joint 10 and the aim point, and a
      // facing within 45 degrees.
      if (!InView(u) || !EmWallsClear(from, aim, kSeeMask) || EmPlayerYawAbs(u) > kPi4) {
        u->routine[2] = 6;
        break;
      }
      const float dy = g_PlayerUnit ? g_PlayerUnit->position.y - u->position.y : 0.0f;
      const float flat = g_PlayerUnit ? std::sqrt(EmFlatDist2(u->position, g_PlayerUnit->position)) : 0.0f;
      // The slope to the player must also stay within 25 degrees: 1000 up over 2000 along is about
      // 26.6 degrees, so the gun is put away. A pass waits 60 calls and goes back to step 2, which
      // refills the repeats.
      if (std::fabs(std::atan2(dy, flat)) <= kDeg25) {
        u->stateTimer = 60;
        u->routine[2] = 2;
      } else {
        u->routine[2] = 6;
      }
      break;
    }
    case 6:
      EmMoveMotion(u, 0x4e4, 0, 10, kFlags);
      Sound(u, 180);
      u->routine[2] = 7;
      [[fallthrough]];
    default:
      if (EmMotionEnded(MotUpdate(u))) PutAwayEnd(u);
      break;
  }
  FirearmTail(u);
}

// ---- 96: wait to launch ---------------------------------------------------------------------------

void EmMoveWaitLaunch(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 10);
    u->bodyYaw = u->rotation.y;
    u->routine[2] = 1;
  }
  EmTurnToPlayer(u, kPi32);
  MotUpdate(u);
  // An order comes before the trigger, so a unit with both goes to state 19.
  if (OrderPending(u)) {
    EmSetMove(u, kMoveGoal);
  } else if (u->placeFlags & kPlaceFirstShot) {
    u->startKind = 0;
    EmSetMove(u, kMoveLauncher);
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
