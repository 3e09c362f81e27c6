/*
 * Runs a common-family unit each frame and holds its set-up, its return to the starting state, its
 * orders and its routine tables. Move is the driver: it takes hits, wipes the per-frame flags,
 * refreshes target and timers, dispatches on routine[0], and then handles pose, collision, shadow,
 * sounds and extra hit shapes. routine[1] selects the entry within a main routine, and the state
 * changes made here zero the two bytes after it. Set-up has to succeed before the rest of the unit
 * is usable; on failure it asks for removal, which Move carries out in the same frame.
 */
#include "prog/enemy/common/em_common.h"

#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <new>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/chain/chain_presets.h"
#include "prog/enemy/common/damage/em_flinch.h"
#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/common/damage/em_knockdown.h"
#include "prog/enemy/common/death/em_die.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/em_common_start.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/script.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/read.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

// Must be assigned before a unit runs EmCommonInit, which otherwise marks that unit for removal.
EmSetupHook EmCommonSetupHook = nullptr;

namespace {

// Status word 2 bits Move reads.
constexpr uint32_t kStatus2HoldCooldown = 0x8000u;   // attack cooldowns held at 5 or more
constexpr uint32_t kStatus2ClearCooldown = 0x2000u;  // every attack cooldown cleared
constexpr uint32_t kStatus2PropsRun = 0x4000000u;    // carried props keep running while paused
// The set-up flag word's bit that clears the placement flag 0x100000.
constexpr uint32_t kSetupClearsPlacement = 0x200u;

enum : uint16_t { kRoomAware = 0x206, kRoomNoAnchor = 0x301, kRoomNoDropSet0 = 0x100, kRoomNoDropAware = 0x208 };
enum : uint8_t { kSetNoAnchor = 18 };
enum : int { kShadowStep = 8 };

}  // namespace

// Reports once per unit, since a bad state would otherwise print on every frame. The const_cast
// lets callers that hold a const unit still set that marker.
void EmCommonReportBadState(const EmCommon* u, const char* what) {
  if (u->reportedBadState) return;
  const_cast<EmCommon*>(u)->reportedBadState = 1;
  char text[96];
  std::snprintf(text, sizeof text, "%s (routine %u, %u, %u, %u): nothing runs", what, u->routine[0], u->routine[1],
                u->routine[2], u->routine[3]);
  char unit[32];
  std::snprintf(unit, sizeof unit, "character 0x%02x", u->id);
  std::fprintf(stderr, "enemy: %s: %s\n", unit, text);
}

const ShadowPoint EM_SHADOW_POINTS[EM_SHADOW_POINT_COUNT] = {
    {21, 0, 0, 255, 300.0f}, {19, 0, 0, 255, 450.0f}, {18, 0, 0, 255, 700.0f},
    {25, 0, 0, 255, 300.0f}, {23, 0, 0, 255, 450.0f}, {22, 0, 0, 255, 700.0f}};

namespace {

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }

// Releases the unit behind the reference and then empties it, so a second call finds nothing. An
// empty reference is fine because EmReleaseUnit ignores null.
template <class T>
void ReleaseRef(UnitRef<T>& ref) {
  EmReleaseUnit(ref.Get());
  ref.Clear();
}

// The dropped object put down: its motion, a standing body, the landing dust.
void PutDown(EmCommon* u) {
  ModelObject* object = u->droppedObject.Get();
  // The reference is emptied before anything else, so the object is put down once even if the
  // destructor calls this again later.
  u->droppedObject.Clear();
  if (!object) return;
  if (u->droppedObjectMotion) MotSet(object, &object->motion, u->droppedObjectMotion, nullptr, 0, 0, 0);
  HitBodyInit(&object->body, 0.0f, 150.0f, -300.0f, 300.0f, 300.0f, 300, 150.0f, 1, 0x2000, 10);
  // The object gives up its background test and gains the push and no-step bits; its other body
  // flags are kept.
  object->body.flags = static_cast<uint16_t>((object->body.flags & ~HIT_BODY_BACKGROUND) | HIT_BODY_PUSH |
                                             EM_BODY_NO_STEP);
  for (int i = 0; i < 3; ++i) EmEffectSpawn(object, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 22, 0, 0, object);
}

// Zeroing the handle keeps a later call from stopping a sound that has since been given the same
// number.
void StopSound(uint32_t& handle) {
  if (handle) SndSeStop(handle);
  handle = 0;
}

// What the destructor and the vanish let go of.
void LetGo(EmCommon* u) {
  ReleaseRef(u->heldObject);
  ReleaseRef(u->heldObject2);
  u->heldKind = u->heldKind2 = 0;
  ReleaseRef(u->carriedProp.object);
  ReleaseRef(u->carriedProp2.object);
  ReleaseRef(u->em60Object);
  PutDown(u);
  StopSound(u->kind4Sound);
  StopSound(u->loopSound);
  ReleaseRef(u->hangingPropA.object);
  ReleaseRef(u->hangingPropB.object);
  ReleaseRef(u->bodyLink.object);
  // Unlike the other links, this unit is not released: it only has its script reset and lives on
  // without the connection.
  if (EnemyBase* link2 = u->bodyLink2.Get()) link2->ScriptReset();
  u->bodyLink2.Clear();
  for (auto& prop : u->bodyLinkProps) ReleaseRef(prop);
}

float FlatDistance(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Counts down to 0 and stays there, so an unsigned timer cannot wrap around.
template <class T>
void Lower(T& timer) {
  if (timer > 0) --timer;
}


// ---- Move's steps -------------------------------------------------------------------------------

void Timers(EmCommon* u) {
  const SystemWorkGame& g = g_SystemWork->game;
  Lower(u->attackCooldown);
  const bool playerMoving = g_PlayerUnit && g_PlayerUnit->routine[0] == 1;
  // The floor is applied after the countdown, so a held cooldown goes from 5 to 4 and back to 5 in
  // one frame and never runs out. The clear bit is tested next and wins if both status bits are
  // set.
  if ((playerMoving || (g.status2 & kStatus2HoldCooldown)) && u->attackCooldown < 5) u->attackCooldown = 5;
  if (g.status2 & kStatus2ClearCooldown) u->attackCooldown = 0;
  // The pursuit timer runs faster at high rank, and stops at 0 (below, the pursuit test never passes).
  int32_t step = 1 + (g.rank > 6 ? 1 : 0) + (g.rank >= 10 ? 1 : 0);
  // Rank 6 or below takes 1 a frame, ranks 7 to 9 take 2, and 10 or more take 3. Comparing before
  // subtracting makes a timer of 2 with a step of 3 end at 0 instead of going negative.
  u->pursuitTimer = u->pursuitTimer > step ? u->pursuitTimer - step : 0;
  Lower(u->recentHitTimer);
  Lower(u->areaGuardTimer);
  u->unseenFrames = (u->aiFlags & EM_AI_SEES_PLAYER) ? 0 : u->unseenFrames + 1;
  Lower(u->grabCooldown);
  Lower(u->heldThrowState);
  Lower(u->ignoreAttackToken);
  Lower(u->burnOnHitTimer);
  Lower(u->splashTimer);
  Lower(u->attackDelay);
  Lower(u->fuseSoundGap);
  Lower(u->rideHitTimer);
  // The exposed bit is cleared only on the frame the count reaches 0. A unit whose count is
  // already 0, such as variant 6 after set-up, keeps the bit.
  if (u->exposeFrames && --u->exposeFrames == 0) u->body.flags &= static_cast<uint16_t>(~EM_BODY_EXPOSED);
  Lower(u->headlessGraceTimer);
  // This pause runs down only while the player is seen, so losing sight freezes it.
  if (u->aiFlags & EM_AI_SEES_PLAYER) Lower(u->throwPause);
  Lower(u->linkTimer);
  u->perFrameFlag = 0;
  Lower(u->turnCooldown);
  Lower(u->engineQuiet);
}

void Collide(EmCommon* u) {
  // The distance moved is taken before collision and again afterwards; the comparison of the two
  // tells whether the unit was held back.
  const float d0 = FlatDistance(u->prevPosition, u->position);
  const bool motionBit = u->motion.current.events & EM_MOTION_EVENT_NO_BACKGROUND;
  if (motionBit || (u->aiFlags & (EM_AI_NO_BACKGROUND | EM_AI_POSTURE_6 | EM_AI_BG_MASKED | EM_AI_POSTURE_4_SURVIVE)))
    u->body.flags |= EM_BODY_NO_STEP;
  else
    u->body.flags &= static_cast<uint16_t>(~EM_BODY_NO_STEP);
  // The background bit is remembered because the next lines may switch it off for this step only.
  // It is put back after the checks, so the temporary mask does not leak into later frames.
  const uint16_t background = u->body.flags & HIT_BODY_BACKGROUND;
  if (motionBit || (u->aiFlags & (EM_AI_NO_BACKGROUND | EM_AI_POSTURE_6)))
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  UnitPushApart(u);
  HitBodyStep(&u->body);
  if (u->aiFlags & EM_AI_BG_MASKED)
    HitBodyCheckBgMask(&HitSysSat, u, EM_BG_MASK);
  else
    HitBodyCheckBg(&HitSysSat, u, 0);
  u->body.flags = static_cast<uint16_t>((u->body.flags & ~HIT_BODY_BACKGROUND) | background);
  const float d1 = FlatDistance(u->prevPosition, u->position);
  // A frame counts as blocked when collision took away more than half of the movement: moving 20
  // and keeping 8 is blocked, as 10 > 8, while keeping 12 is not. A unit standing still compares 0
  // with 0 and is not blocked.
  if (d0 * 0.5f > d1) {
    ++u->blockedFrames;
  } else {
    // However long the unit was stuck, the first free frame cuts the count to 60 and then to 59,
    // so 60 free frames are enough to bring it back to 0.
    if (u->blockedFrames > 60) u->blockedFrames = 60;
    if (u->blockedFrames) --u->blockedFrames;
  }
}

void ShadowFade(EmCommon* u) {
  bool hidden = (u->aiFlags & EM_AI_SHADOW_HIDERS) || !u->floor;
  // The test on hidden also guards the call, because a missing floor has already set it. A normal
  // with y below 0.8 means a slope steeper than about 37 degrees.
  if (!hidden && HitNormalAt(u->floor).y < 0.8f) hidden = true;
  if (g_SystemWork->camera.eye.y < u->position.y) hidden = true;
  // The clamp is tested before the step: from 0, 255 is reached in the 32nd frame.
  if (hidden)
    u->shadowFade = u->shadowFade >= 255 - kShadowStep ? 255 : static_cast<uint8_t>(u->shadowFade + kShadowStep);
  else
    u->shadowFade = u->shadowFade <= kShadowStep ? 0 : static_cast<uint8_t>(u->shadowFade - kShadowStep);
  u->shadowCaster.position = u->position;
  u->shadowCaster.darkness = u->shadowFade;
}

// Maps a start kind to the normal sub-state it belongs to. The output is written only when the
// result is true, so callers must test that first.
bool KeptInState(uint8_t startKind, uint8_t* state) {
  switch (startKind) {
    case 5: case 6: case 26: *state = 7; return true;
    case 7: case 8: case 9: *state = 8; return true;
    default: return false;
  }
}

void HeldKind4(EmCommon* u) {
  ModelObject* held = u->heldObject.Get();
  // The part's z switches between 0 and 10 on alternate frames, which makes it shake whether or
  // not the tool is running.
  if (held && u->heldKind == 4)
    if (ModelPart* part = ModelGetJoint(held, 1)) part->position.z = (g_SystemWork->game.frameCounter & 1u) ? 0.0f : 10.0f;
  if (held && u->heldKind == 4 && (u->aiFlags & EM_AI_TOOL_RUNNING) && u->hp > 0 && g_SystemWork->game.playerHp > 0) {
    // While the tool runs, the sound is requested again every 60 frames: one request sets 60, 59
    // frames count it down to 1, and the next frame asks again.
    if (u->burnSoundTimer <= 1) {
      u->burnSoundTimer = 60;
      u->kind4Sound = SndSeRequest(6, 77, &u->position.x, 0, 0, &u->flags);
    } else {
      --u->burnSoundTimer;
    }
  } else {
    StopSound(u->kind4Sound);
  }
}

void Wading(EmCommon* u) {
  if ((u->aiFlags & EM_AI_INACTIVE) || !EmInWaterAtJoint(u, 4)) return;
  // The still ripple comes on every 9th frame in water, moving or not. The wake below counts only
  // frames that moved more than 15 units on the flat, and comes on every 6th of those.
  if (++u->rippleCounter >= 9) {
    u->rippleCounter = 0;
    EmEffectSpawn(u, -1, &u->position, nullptr, 1, 48, 0, u->effectGroups[0], u);
  }
  if (FlatDistance(u->prevPosition, u->position) > 15.0f) {
    if (++u->wadeCounter >= 6) {
      u->wadeCounter = 0;
      EmEffectSpawn(u, -1, &u->position, nullptr, 1, 49, 0, u->effectGroups[0], u);
    }
    if (g_SystemWork->game.frameCounter % 4 == 0) SndSeRequest(6, 17, &u->position.x, 0, 0, &u->flags);
  }
}

void Fuse(EmCommon* u) {
  ModelObject* held = u->heldObject.Get();
  if (u->heldKind != 9 || u->fuseTimer == 0 || !held || u->hp <= 0) return;
  // Zero means that no fuse is burning. Values of 1000 or more do not count down, yet the beep on
  // every 6th frame still sounds for them.
  if (u->fuseTimer < 1000) --u->fuseTimer;
  if (++u->fuseBeeps % 6 == 0) SndSeRequest(8, 149, &u->position.x, u->id, 0, &u->flags);
  if (u->fuseTimer != 0) return;
  // The held object is removed while its pointer is still valid, and only then is the reference
  // emptied.
  EmObjemPortGet().EmHeldObjectRemove(held);
  u->heldObject.Clear();
  u->heldKind = 0;
  u->hp = 0;
  // Switches straight to death sub-state 5 with its steps at 0. This runs after the main routine,
  // so the burst itself starts on the next frame.
  u->routine[0] = EM_ROUTINE_DYING, u->routine[1] = 5, u->routine[2] = u->routine[3] = 0;
  u->hitRecord.timer = 0;
  EmShotPortGet().WepShoot(nullptr, &u->position, &u->position, 19, WEP_SHOT_NOT_COUNTED, 6000.0f);
}

// The joined unit's joint taken into the space of the enemy's joint 4, as shape 10's offset.
bool FollowJoint(EmCommon* u, ModelObject* link, int joint) {
  if (!link || !link->parts) return false;
  const ModelPart* source = ModelGetJoint(link, joint);
  const ModelPart* own = ModelGetJoint(u, 4);
  if (!source || !own) return false;
  // Undoing the enemy joint's world matrix turns the other joint's world position into a local
  // offset, so the shape stays on the linked unit while it remains attached to joint 4.
  Mtx44 inverse;
  MtxInverseAffine(&own->world, &inverse);
  Vec4 local;
  MtxApplyPoint(&inverse, &source->jointWorld, &local);
  HitShape& s = u->extraShapes[9];
  s.offset[0] = local.x, s.offset[1] = local.y, s.offset[2] = local.z;
  s.kind |= HIT_SHAPE_ACTIVE;
  return true;
}

void Shape10(EmCommon* u) {
  // These two variants have a fixed tenth shape from SetupShapes, which must not be moved or
  // switched off here.
  if (u->variant == 10 || u->variant == 13) return;
  HitShape& s = u->extraShapes[9];
  // The shape starts each frame switched off and is turned on only by a link that resolves. If
  // both links do, the second one's offset replaces the first's.
  s.kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
  FollowJoint(u, u->bodyLink.object.Get(), u->familyStyle == 1 ? 9 : 21);
  FollowJoint(u, u->bodyLink2.Get(), 2);
}

void Em60Shapes(EmCommon* u) {
  const auto on = [](HitShape& s, bool active) {
    if (active)
      s.kind |= HIT_SHAPE_ACTIVE;
    else
      s.kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
  };
  // While this object is attached, only one side's pair of shapes is active: 3 and 7 normally, 4
  // and 8 when mirrored. With no object all four are on.
  if (EnemyBase* em60 = u->em60Object.Get()) {
    const bool mirrored = u->placeFlags & EM_PLACE_MIRRORED;
    on(u->extraShapes[3], !mirrored);
    on(u->extraShapes[7], !mirrored);
    on(u->extraShapes[4], mirrored);
    on(u->extraShapes[8], mirrored);
    // The reference is dropped without releasing the object, and the next frame takes the other
    // branch and restores all four shapes.
    if (em60->hp <= 0) u->em60Object.Clear();
  } else {
    for (int i : {3, 4, 7, 8}) on(u->extraShapes[i], true);
  }
}

// Runs the routine of the main routine byte; a byte outside the tables runs nothing (reported once).
void RunMain(EmCommon* u) {
  switch (u->routine[0]) {
    case EM_ROUTINE_INIT: EmCommonInit(u); break;
    case EM_ROUTINE_NORMAL: EmCommonRoutineMove(u); break;
    case EM_ROUTINE_DAMAGE: EmCommonRoutineDamage(u); break;
    case EM_ROUTINE_DYING: EmCommonRoutineDie(u); break;
    case EM_ROUTINE_MOTION_ONLY: MotUpdate(u); break;
    // Nothing is done here because Move tests for this value right after the dispatch and releases
    // the unit itself.
    case EM_ROUTINE_REMOVE: break;
    default: EmCommonReportBadState(u, "a main routine outside 0 to 4 and 255"); break;
  }
}

// The first shape and the ten further shapes (variants 10 and 13 have their own forms of some).
void SetupShapes(EmCommon* u) {
  const uint8_t v = u->variant;
  const bool heavy = v == 10 || v == 13;
  const bool stout = v == 7 || v == 8 || v == 9 || v == 11 || v == 12;
  if (heavy)
    HitShapeInit(u, 0, 300, 50, 150, 110, 3, 5);
  else
    HitShapeInit(u, 0, 0, 0, 160, 110, 5, 1);
  HitShape* s = u->extraShapes;
  // Variant 8, for example, gets 180 and 200 here instead of 150 and 170. Both sides use the same
  // values, so the paired shapes stay alike.
  const float leg = stout ? 180.0f : 150.0f, thigh = stout ? 200.0f : 170.0f;
  HitShapeAdd(u, &s[0], 0, -30, 0, 210, 290, 2, 1);
  HitShapeAdd(u, &s[1], -20, -400, 0, leg, 400, 20, 1);
  HitShapeAdd(u, &s[2], 20, -400, 0, leg, 400, 24, 1);
  HitShapeAdd(u, &s[3], heavy ? -300.0f : -350.0f, 0, 0, 100, heavy ? 250.0f : 350.0f, 9, 3);
  HitShapeAdd(u, &s[4], heavy ? 50.0f : 0.0f, 0, 0, 100, heavy ? 250.0f : 350.0f, 15, 3);
  HitShapeAdd(u, &s[5], -20, -300, 0, thigh, 300, 19, 1);
  HitShapeAdd(u, &s[6], 20, -300, 0, thigh, 300, 23, 1);
  HitShapeAdd(u, &s[7], -300, 0, 0, 120, 300, 8, 3);
  HitShapeAdd(u, &s[8], 0, 0, 0, 120, 300, 14, 3);
  if (heavy)
    HitShapeAdd(u, &s[9], 0, 50, 0, 200, 0, 37, 1);
  else
    HitShapeAdd(u, &s[9], 0, 0, 0, 300, 0, 5, 0);
}

// Start kinds listed here make set-up mark the item drop as already done.
bool NoDropStartKind(uint8_t k) {
  switch (k) {
    case 2: case 3: case 4: case 24: case 25: case 28: case 39: case 40: case 41: case 44: case 45: case 49: case 52:
      return true;
    default: return false;
  }
}

// The check and routine of the current move sub-state, once.
void RunMovePair(EmCommon* u) {
  // Does nothing unless the unit is in its normal routine, so it can follow EmCommonMoveStart
  // whatever main routine that left.
  if (u->routine[0] == EM_ROUTINE_NORMAL) EmCommonRoutineMove(u);
}

// Value and target are set together; otherwise the blend in Move would pull the size back towards
// the old target.
void SetScale(EmCommon* u, float s) {
  u->scale = Vec4{s, s, s, 1.0f};
  u->scaleTarget = u->scale;
}

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------------

const std::array<EmRoutine, EM_DAMAGE_STATES> EmDamageRoutineTable = {
    EmDamageFlinch,      EmDamageHeadFlinch, EmDamageMovingFlinch, EmDamageLegHit,     EmDamageKnockDown,
    EmDamageFallBack,    EmDamageFallClimb,  EmDamageOverRailing,  EmDamageStagger,    EmDamageCollapse,
    EmDamageLyingHit,    EmDamageBurning,    EmDamageDropPartner,  EmDamageDazed,      EmDamageTurnArmoured,
    EmDamageTurnCore,    EmDamageThrown,     EmDamageTurnVariant2, EmDamageBlownAway,  EmDamageStruck,
    EmDamageFinisher,    EmDamageKillingGrab,
};
// The position in this list is the sub-state number held in routine[1]. Too few entries would
// leave null pointers at the end, which the range check in EmCommonRoutineDie would not catch.
const std::array<EmRoutine, EM_DIE_STATES> EmDieRoutineTable = {
    EmDieCorpse, EmDieLying, EmDieStanding, EmCommonDieDissolve, EmDieCollapse, EmCommonDieBurst,
};

// Stores two bytes for each joint, low byte first. Joints 5 to 10 swap with 11 to 16 and 18 to 21
// with 22 to 25, while the others map to themselves. Joint 19 gives 23, stored as 23 and 0 at
// positions 38 and 39, and joint 23 leads back to 19, so mirroring twice returns the start.
const std::array<uint8_t, 2 * EM_MIRROR_JOINTS> EmMirrorJointTable = [] {
  std::array<uint8_t, 2 * EM_MIRROR_JOINTS> t{};
  for (uint32_t j = 0; j < EM_MIRROR_JOINTS; ++j) {
    uint32_t m = j;
    if (j >= 5 && j <= 10)
      m = j + 6;
    else if (j >= 11 && j <= 16)
      m = j - 6;
    else if (j >= 18 && j <= 21)
      m = j + 4;
    else if (j >= 22 && j <= 25)
      m = j - 4;
    t[2 * j] = static_cast<uint8_t>(m & 0xFF);
    t[2 * j + 1] = static_cast<uint8_t>(m >> 8);
  }
  return t;
}();

// Joins the two bytes again. A joint beyond the table is returned as its own mirror, so callers
// need no range check.
uint16_t EmMirrorJoint(uint32_t joint) {
  if (joint >= EM_MIRROR_JOINTS) return static_cast<uint16_t>(joint);
  return static_cast<uint16_t>(EmMirrorJointTable[2 * joint] | (EmMirrorJointTable[2 * joint + 1] << 8));
}

// The pool is found by asking each one whether it holds the unit. Null, a unit that is no longer
// live and a unit in neither pool are all left alone.
void EmReleaseUnit(BaseObject* unit) {
  if (!unit || !UnitIsLive(unit)) return;
  if (g_EnemyPool.Holds(unit))
    g_EnemyPool.Release(unit);
  else if (g_RoomObjectPool && g_RoomObjectPool->Holds(unit))
    g_RoomObjectPool->Release(unit);
}

// ---- Names and scales -----------------------------------------------------------------------------

const char* EmBodyModelName(uint32_t bodyIndex) {
  static const char* const kBodies[22] = {"em1000", "em1100", "em1200",  "em1300",  "em1400",  "em1500",
                                          "em1600", "em1800", "em1900",  "em1a00",  "em1b00",  "em1c00",
                                          "em1d00", "em1e00", "em1e00a", "em1e00b", "em1e00c", "em1f00",
                                          "em2000", "em2000a", "em1000", "em4400"};
  // The remainder keeps any index inside the list: 22 wraps to entry 0. Entries 0 and 20 name the
  // same model.
  return kBodies[bodyIndex % 22u];
}

bool EmModelFile(const char* name, char* out, uint32_t size) {
  if (!name || std::strlen(name) < 4) return false;
  // The folder is the first four characters of the name, so em1e00a becomes
  // XFile\Em\em1e\em1e00a.pmd, which is why shorter names are refused. A path cut off by the
  // buffer size also returns false.
  const int n = std::snprintf(out, size, "XFile\\Em\\%.4s\\%s.pmd", name, name);
  return n > 0 && static_cast<uint32_t>(n) < size;
}

float EmBaseScale(uint8_t setNumber, float r) {
  // Only the low four bits count, so set number 20 is treated as 4; with r at 0.5 that gives
  // 1.015. Case 7 ignores r.
  switch (setNumber & 0xF) {
    case 0: case 4: case 9: case 11: return 1.01f + 0.01f * r;
    case 7: return 1.1f;
    default: return 1.03f + 0.01f * r;
  }
}

float EmVariantScale(uint8_t variant, float base, bool resetOnly) {
  if (variant == 6) return 1.05f;
  // On a reset every variant but 6 takes the base scale: variant 10 gets 1.25 at set-up and the
  // plain base when sent home.
  if (resetOnly) return base;
  switch (variant) {
    case 10: case 13: case 2: return 1.25f;
    case 22: return 1.3f;
    case 24: return 1.2f;
    case 11: case 12: return 1.0f;
    default: return base;
  }
}

// ---- The class ----------------------------------------------------------------------------------------

EmCommon::EmCommon() {
  shadowCaster.points = EM_SHADOW_POINTS;
  shadowCaster.pointCount = EM_SHADOW_POINT_COUNT;
  shadowCaster.darkness = 0;
  // This points into the object itself, so a unit must stay at the address where it was
  // constructed; a byte copy would still refer to the old one's caster.
  shadow = &shadowCaster;
}

EmCommon::~EmCommon() { LetGo(this); }

// Builds the unit in memory the caller provides, which must be large enough and aligned for
// EmCommon. The destructor has to be run without freeing that memory separately through delete.
EmCommon* EmCommonConstruct(void* slot) { return slot ? new (slot) EmCommon() : nullptr; }

void EmCommon::DropHeldObject() { EmCommonDropHeld(this); }

int EmCommon::IsHunting() const {
  return hp > 0 && EmFlagTest(this, EM_STATE_AWAKE) && variant != 6 && (aiFlags & EM_AI_HUNTING) ? 1 : 0;
}

// Ignored for a unit that is dead, not awake or of variant 6, the same conditions under which
// IsHunting answers 0. Searching is cleared because hunting replaces it.
void EmCommon::StartHunting() {
  if (hp <= 0 || !EmFlagTest(this, EM_STATE_AWAKE) || variant == 6) return;
  aiFlags = (aiFlags | EM_AI_HUNTING) & ~EM_AI_SEARCHING;
  unseenFrames = 0;
  huntedOnce = 1;
}

// Ends both hunting and searching but leaves huntedOnce set, so the unit still counts as having
// hunted before.
void EmCommon::StopHunting() {
  if (hp <= 0 || !EmFlagTest(this, EM_STATE_AWAKE) || variant == 6) return;
  aiFlags &= ~(EM_AI_HUNTING | EM_AI_SEARCHING);
  unseenFrames = 0;
}

namespace {
// The point 50 above the floor under it (as given when there is no floor).
Vec4 OnFloor(const Vec4& p) {
  Vec4 q{p.x, p.y, p.z, 1.0f};
  const float y = HitGetFloorY(&HitSysSat, &q, nullptr, 600.0f, 100000.0f, 0);
  if (y != kHitNoFloor) q.y = y + 50.0f;
  return q;
}

void StartTravel(EmCommon* u, uint32_t extra) {
  u->aiFlags |= EM_AI_TRAVELLING | extra;
  // Travelling suspends the hunt, except for units placed as always aware, which keep it during
  // the order.
  if (!(u->placeFlags & EM_PLACE_ALWAYS_AWARE)) u->aiFlags &= ~EM_AI_HUNTING;
  u->aiFlags &= ~EM_AI_SEARCHING;
}
}  // namespace

void EmCommon::OrderGoTo(const Vec4* point, uint32_t kind) {
  if (!point || (aiFlags & EM_AI_PARTNER_HELD)) return;
  orderKind = kind;
  // The two points can differ in height: with a floor at 0 and a given y of 300, orderPoint gets y
  // 50 and goalPoint keeps 300.
  orderPoint = OnFloor(*point);
  goalPoint = Vec4{point->x, point->y, point->z, 1.0f};  // the given height, not the floor's
  StartTravel(this, 0);
}

void EmCommon::OrderGoToObject(ModelObject* unit, int flag, const Vec4* point) {
  if (aiFlags & EM_AI_PARTNER_HELD) return;
  if (!point && !unit) return;
  orderKind = flag ? 3 : 4;
  // An explicit point takes priority over the unit's position, so the unit may be null when a
  // point is given. Both points then use the floor height, unlike in OrderGoTo.
  orderPoint = OnFloor(point ? *point : unit->position);
  goalPoint = orderPoint;
  orderUnit.Set(unit);
  StartTravel(this, EM_AI_LINK_TRACKING);
}

void EmCommon::SetSpecialMotion(const MotionData* m, const MotFrameTable* keys) {
  specialMotion[0] = m;
  specialKeys[0] = keys;
}

// Replaces all four motion slots, so a null argument clears whatever an earlier script left there.
// Only the pointers are stored, so the motion data must outlive their use.
void EmCommon::SetScriptMotions(const MotionData* m1, const MotionData* m2, const MotionData* m3,
                                const MotionData* m4) {
  specialMotion[0] = m1, specialMotion[1] = m2, specialMotion[2] = m3, specialMotion[3] = m4;
}

void EmCommon::SetScriptRide(const MotionData* m1, const MotionData* m2, ModelObject* link, int32_t side) {
  specialMotion[0] = m1, specialMotion[1] = m2;
  scriptLink.Set(link);
  stateWord = side;
}

void EmCommon::RideObject(ModelObject* turret, const MotionData* m1, const MotionData* m2, const MotionData* m3,
                          const MotionData* m4) {
  // A null object is refused before anything is written, so the current routine carries on
  // unchanged.
  if (!turret) return;
  SetScriptMotions(m1, m2, m3, m4);
  usedObject.Set(turret);
  turretFire = 1;
  flags |= EM_FLAG_RIDING;
  routine[0] = EM_ROUTINE_NORMAL, routine[1] = 95, routine[2] = routine[3] = 0;
}

void EmCommon::StartScriptMove(int32_t a, int32_t b) {
  scriptArgs[0] = a, scriptArgs[1] = b;
  routine[0] = EM_ROUTINE_NORMAL, routine[1] = 101, routine[2] = routine[3] = 0;
}

// Enters the same sub-state as StartScriptMove but sets the motions and leaves scriptArgs as they
// were, while that one does the reverse.
void EmCommon::PlayScriptPair(const MotionData* a, const MotionData* b) {
  specialMotion[0] = a, specialMotion[1] = b;
  routine[0] = EM_ROUTINE_NORMAL, routine[1] = 101, routine[2] = routine[3] = 0;
}

// ---- Move ----------------------------------------------------------------------------------------

void EmCommon::Move() {
  // Hits are taken before the dispatch so that a reaction can start in this same frame. A unit
  // still in its init routine is skipped because it has not been set up.
  if (routine[0] != EM_ROUTINE_INIT) EmCommonTakeHit(this);
  // Flags outside the keep mask last one frame. They are dropped here and must be set again by the
  // steps below, so code that reads them later relies on this order.
  aiFlags &= EM_AI_PER_FRAME_KEEP;
  EmFlagClear(this, EM_STATE_AIRBORNE);
  hitShape.kind |= HIT_SHAPE_ACTIVE;
  // Once the head is destroyed, the first shape stays active only while something is joined to the
  // body. It is switched on just above every frame, so a new link brings it back at once.
  if ((aiFlags & EM_AI_HEAD_DESTROYED) && !bodyLink.object.Get() && !bodyLink2.Get())
    hitShape.kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
  EmCommonUpdateTarget(this);
  aiFlags &= ~EM_AI_AFTER_TRACKING;
  searchCounter = (aiFlags & EM_AI_SEARCHING) ? static_cast<uint16_t>(searchCounter + 1) : 0;
  Timers(this);
  RunMain(this);
  // This must come directly after the dispatch: the steps below would otherwise work on a unit
  // that has been released.
  if (routine[0] == EM_ROUTINE_REMOVE) {
    g_EnemyPool.ReleaseNow(this);  // destroys this unit: nothing more of it is touched
    return;
  }
  if (motion.current.events & EM_MOTION_EVENT_LYING) {
    aiFlags |= EM_AI_DAMAGE_POSE | EM_AI_LYING;
    EmFlagSet(this, EM_STATE_AIRBORNE);
  }
  if (aiFlags & EM_AI_SCALE_ONE) {
    scale = Vec4{1.0f, 1.0f, 1.0f, scale.w};
  } else {
    // Closes a tenth of the gap each frame: from 1.0 towards 1.25 it reaches 1.025 and then
    // 1.0475. The other branch snaps to 1 without touching the target, so the blend resumes from
    // there later.
    scale.x = scale.x * 0.9f + scaleTarget.x * 0.1f;
    scale.y = scale.y * 0.9f + scaleTarget.y * 0.1f;
    scale.z = scale.z * 0.9f + scaleTarget.z * 0.1f;
  }
  EmCommonLimbsUpdate(this);
  // An inactive unit skips posing and collision. Collide comes last because it measures and
  // corrects the movement since prevPosition, and a step that moved the unit afterwards would
  // escape it.
  if (!(aiFlags & EM_AI_INACTIVE)) {
    EmHeadAim(this);
    EmSpineAim(this);
    EmBodySizeStep(this);
    ModelLinkPartMatrices(this);
    EmDeathSquashStep(this);
    EmCommonHeadSway(this);
    ModelAnchorApply(this);
    ModelFixRootOffset(this);
    Collide(this);
  }
  ShadowFade(this);
  uint8_t keptIn = 0;
  if (KeptInState(startKind, &keptIn) && !(routine[0] == EM_ROUTINE_NORMAL && routine[1] == keptIn))
    EmEffectKillGroup(effectGroups[2], this);
  HeldKind4(this);
  if (variant == 6) ChainPresetMove27(this, &chain);
  if (variant == 22) {
    ChainUpdateB(this, &chain);
    flags &= EM_FLAG_CHAIN_KEEP;
  }
  // The carried object belongs to normal sub-state 9, so leaving that state for any reason, a hit
  // included, puts it down here.
  if (droppedObject.Held() && !(routine[0] == EM_ROUTINE_NORMAL && routine[1] == 9)) PutDown(this);
  EmCommonShowHeldCount(this);
  if (reviveDelay && --reviveDelay == 0) EmCommonGrowHeadProp(this);
  Wading(this);
  if (bodyLink2.Get() && hp > 0) {
    // Spawns once and then counts down from 29, which makes one effect every 30 frames while the
    // second body link is held and the unit lives.
    if (smokeTimer == 0) {
      smokeTimer = 29;
      EmEffectSpawn(this, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 51, 0, effectGroups[0], this);
    } else {
      --smokeTimer;
    }
  }
  EmCommonFootCue(this);
  Fuse(this);
  Shape10(this);
  Em60Shapes(this);
  EmCommonSpinSound(this);
  // Checked every frame, so in this room an always-aware unit that stops hunting starts again at
  // once, subject to the tests inside StartHunting.
  if ((placeFlags & EM_PLACE_ALWAYS_AWARE) && !(aiFlags & EM_AI_HUNTING) &&
      g_SystemWork->game.currentRoom == kRoomAware)
    StartHunting();
  // The carried prop keeps running while paused when the room asks for it (status word 2's bit).
  if (ModelObject* prop = carriedProp.object.Get())
    prop->SetPauseRun((g_SystemWork->game.status2 & kStatus2PropsRun) ? 1 : 0);
}

// ---- The main routines -----------------------------------------------------------------------------

void EmCommonInit(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (!EmCommonSetupHook) {
    u->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  // Runs ahead of everything else, so the resources, variant and set number read below must be in
  // place when it returns.
  EmCommonSetupHook(u);
  if (const EmBlock effects = EmPackSlot(u, EM_EFFECT_SLOT)) EmEffectDataRegister(effects, EM_EFFECT_BANK_ENEMY);
  if (!EmCommonSetupModel(u)) {
    u->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  const SystemWorkGame& g = g_SystemWork->game;
  SetScale(u, EmVariantScale(u->variant, EmBaseScale(u->setNumber, MathRandSF()), false));
  u->mirrorTable = EmMirrorJointTable.data();
  if (u->variant == 6) ChainPresetInit27(u, &u->chain, false);
  if (u->variant == 22) EmCommonChainInit(u, &u->chain);
  u->soundSlots = EmSoundHelperGet();
  u->sharedCounters = EmSharedGet();
  // The home values are saved before EmCommonMoveStart can change the unit, because ResetToHome
  // goes back to them.
  u->homePosition = u->position;
  u->homeYaw = u->rotation.y;
  // One set number in one room is anchored at the world origin; for the others the anchor is the
  // place where they start.
  u->anchorPosition = (g.currentRoom == kRoomNoAnchor && u->setNumber == kSetNoAnchor) ? Vec4{0.0f, 0.0f, 0.0f, 1.0f}
                                                                                      : u->homePosition;
  u->homeStartKind = u->startKind;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  u->unitClass = EM_UNIT_CLASS_COMMON;
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 400.0f, 250.0f, 250, 800.0f, 1, 0x2000, 10);
  if (u->variant == 6) {
    u->body.flags |= EM_BODY_EXPOSED;
    EmFlagSet(u, EM_STATE_BIT_11);
    EmFlagSet(u, EM_STATE_BIT_1);
    u->hp = 1;
  }
  SetupShapes(u);
  // Gives the unit five consecutive effect group numbers. They are the same for every unit, which
  // is why the calls that kill a group also pass the owner.
  for (int i = 0; i < 5; ++i) u->effectGroups[i] = static_cast<uint8_t>(EM_EFFECT_GROUP_FIRST + i);
  if (g.currentRoom == kRoomNoDropSet0 && u->setNumber == 0) u->flags |= EM_FLAG_DROP_DONE;
  EmCommonMoveStart(u);
  if (NoDropStartKind(u->startKind) || u->variant == 6 ||
      (g.currentRoom == kRoomNoDropAware && (u->placeFlags & EM_PLACE_ALWAYS_AWARE)))
    u->flags |= EM_FLAG_DROP_DONE;
  if (g_SystemWork->roomFlags2 & kSetupClearsPlacement) u->placeFlags &= ~EM_PLACE_SETUP_CLEARED;
  // Start kinds 2 to 4 go without the distance test; the culling bit is set for every kind.
  u->motion.stateFlags |= (u->startKind >= 2 && u->startKind <= 4) ? EM_MOTION_CULLED
                                                                     : (EM_MOTION_CULLED | EM_MOTION_DISTANCE_TEST);
  u->plainLink = 1;
  // The motion is advanced and the starting routine run once within set-up, so the unit does not
  // spend its first frame without either.
  MotUpdate(u);
  RunMovePair(u);
}

bool EmCommonSetupModel(EmCommon* u) {
  const EmBlock& body = u->resources[EM_RES_BODY];
  const EmBlock& texture = u->resources[EM_RES_BODY_TEXTURE];
  // Only a missing body block, a missing texture or refused model data makes set-up fail. The
  // attached model files and the extra parts of variant 6 are optional and do not affect the
  // result.
  if (!body || !texture || !ModelSetData(u, body.data, body.length, texture.data, texture.length)) return false;
  char file[sizeof(EmPiece::file)];
  if (EmModelFile(EmBodyModelName(u->bodyIndex), file, sizeof file))
    ModelPmdAttach(file, u, nullptr, MODEL_PMD_CLASS_ROOM);
  if (u->variant == 6) {
    const EmBlock& model = u->resources[EM_RES_V6_EXTRA_MODEL];
    const EmBlock& tex = u->resources[EM_RES_V6_EXTRA_TEXTURE];
    if (model && tex)
      if (ModelData* node = ModelDataCreate(g_DataPool, model.data, model.length, tex.data, tex.length)) {
        ModelAddData(u, node);
        ModelPmdAttach("XFile\\Em\\em18\\em1804.pmd", u, node, MODEL_PMD_CLASS_ROOM);
      }
    EmSetLanternModel(u, 0);
    EmShowVariant6Extra(u, 0);
  }
  EmSetHead(u, 0);
  EmSetHandPose(u, EM_HAND_OPEN);
  // The reference is emptied without PutDown, so nothing is placed in the world during set-up.
  u->droppedObject.Clear();
  EmAttachCarriedProps(u);
  EmCommonEquip(u);
  EmAttachEm60(u);
  EmAttachKind4Gear(u);
  return true;
}

void EmCommon::ResetToHome() {
  if (behaviourKind == 6 || behaviourKind == 7) placeFlags |= EM_PLACE_REVIVABLE;
  factors[1] = 1.0f;
  flags = (flags & ~EM_FLAG_DROP_DONE) | EM_FLAG_DRAWN;
  body.flags = static_cast<uint16_t>((body.flags & ~EM_BODY_NO_STEP) | HIT_BODY_ON);
  EmSetHead(this, 0);
  SetScale(this, EmVariantScale(variant, EmBaseScale(setNumber, MathRandSF()), true));
  if (ModelPart* part = ModelGetJoint(this, 27)) part->scale = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  // The previous position is moved as well; otherwise the next Collide would take the jump home as
  // one long step.
  position = prevPosition = homePosition;
  rotation = Vec4{0.0f, homeYaw, 0.0f, 0.0f};
  hp = hpMax;
  anchorPosition = homePosition;
  startKind = homeStartKind;
  // Flags the nodes of slots 1 to 8, passing over empty ones; slot 0 is left out.
  for (int slot = 1; slot <= 8; ++slot)
    if (accessory[slot].node) accessory[slot].node->flags |= MODEL_DATA_FLAG8;
  EmCommonEquip(this);
  EmAttachEm60(this);
  // Returns every model node to full colour, undoing any tint left from before the reset.
  for (ModelData* node = dataList; node; node = node->nextNode) node->colour[0] = node->colour[1] = node->colour[2] = 255;
  EmCommonMoveStart(this);
  hitShape.kind |= HIT_SHAPE_ACTIVE;
  MotUpdate(this);
  RunMovePair(this);
  ModelLinkPartMatrices(this);
  // All three stored joint positions are made equal once the matrices are rebuilt, so anything
  // that compares them sees no movement from the jump.
  for (ModelPart* p = parts; p; p = p->nextPart) p->jointPrev = p->jointOlder = p->jointWorld;
}

void EmCommonRoutineDamage(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  u->aiFlags |= EM_AI_IN_DAMAGE;
  // The sub-state indexes the table directly, so this check keeps a bad byte from calling through
  // memory beyond it. The unit then stays as it is and runs no damage routine.
  if (u->routine[1] >= EM_DAMAGE_STATES) {
    EmCommonReportBadState(u, "a damage sub-state outside 0 to 21");
    return;
  }
  EmDamageRoutineTable[u->routine[1]](u);
}

void EmCommonRoutineDie(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  // Culling is switched off and the route planner reset on every dying frame, before the sub-state
  // is checked, so both hold even for a bad one.
  u->motion.stateFlags &= ~EM_MOTION_CULLED;
  u->route.planner = 0;
  u->aiFlags |= EM_AI_IN_DAMAGE;
  if (u->routine[1] >= EM_DIE_STATES) {
    EmCommonReportBadState(u, "a death sub-state outside 0 to 5");
    return;
  }
  EmDieRoutineTable[u->routine[1]](u);
}

// The ranges leave gaps on purpose for the caller to respect: 0x119 is off inside an enabled
// range, 0x50C to 0x510 are off, and everything from 0x511 upwards is on.
bool RoomEnemyEffectOn(uint16_t room) {
  return (room >= 0x10C && room <= 0x11E && room != 0x119) || (room >= 0x300 && room <= 0x4FF) ||
         (room >= 0x508 && room <= 0x50B) || room >= 0x511;
}
