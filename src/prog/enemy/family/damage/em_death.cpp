/*
 * Plays out two deaths one step per call and manages the prop on a member's neck. Both deaths keep
 * their step in routine[2] and count with the unit's state timers; they set vanished only after
 * the drawn flag is cleared and held or hanging objects are let go. routine[3] carries the
 * argument that picks the burst's effect. The neck prop lives in bodyLink: growing fills it,
 * losing it empties it, and the burst forces that loss before the unit is hidden. A head voice
 * takes over voiceHandles[1], so the callers here stop the old voices first.
 */
#include "prog/enemy/family/damage/em_death.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

enum : uint32_t { EM_STATE_DEAD = 8 };
enum : int { kBankWater = 1, kHeadVoiceBank = 137 };
// The head prop's blocks in the package (the joined prop's, or the second form's for style 1) and its
// motions.
enum : uint32_t {
  kEntryHeadModel = 0x89c, kEntryHeadTexture = 0x8a0, kEntryHeadModelB = 0x8ac, kEntryHeadTextureB = 0x8b0,
  kEntryHeadMotionA = 0x8a4, kEntryHeadMotionB = 0x8a8,
};
// In this room range, both ends included, the neck prop grows without its two further props.
enum : uint16_t { kRoomPlainPropFirst = 0x400, kRoomPlainPropLast = 0x404 };
enum : uint32_t { kPlaceRevived = 0x20 };
// The head prop hangs on the neck part of its grower; its two further props on the prop itself, in the
// slot's part. Variant and drawing model are the prop kinds' first (the blocks carry the shape).
enum : int { kHeadPropPart = 3, kHeadPropVariant = 0, kHeadPropModel = 0 };

EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }

void Release(UnitRef<ModelObject>& ref) {
  EmReleaseUnit(ref.Get());
  ref.Clear();
}

// The kind goes back to 0 even when the reference is already empty, so the two fields never
// disagree afterwards.
void RemoveHeld(UnitRef<ModelObject>& ref, uint8_t& kind) {
  if (ModelObject* o = ref.Get()) EmObjemPortGet().EmHeldObjectRemove(o);
  ref.Clear();
  kind = 0;
}

void Sound(EmCommon* u, int number) { EmSoundRequest(u, 8, number, u->position); }

// Runs once, on the first call of the dissolve. EmScoreKill may already have run when the hit was
// decided; its scoreDone mark keeps the kill from being reported twice.
void DissolveStart(EmCommon* u) {
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  EmScoreKill(u);
  EmRecordKill(u);
  EmUpdateDropItem(u);
  EmFlagClear(u, EM_STATE_AWAKE);
  const uint8_t v = u->variant;
  const bool lying = u->aiFlags & EM_AI_LYING_ALT;
  // Water is tested first and overrides the variant. Out of water, variant 22 and those above 26
  // get no effect, and a lying member gets a different number from a standing one.
  if (EmInWaterAtJoint(u, 0))
    EmEffectSpawn(u, -1, &u->position, nullptr, kBankWater, 53, 0, u->effectGroups[0], u);
  else if (v == 2 || (v >= 5 && v <= 9) || v == 11 || v == 12)
    EmEffectSpawn(u, -1, &u->position, nullptr, EM_EFFECT_BANK_ENEMY, lying ? 88 : 89, 0, u->effectGroups[0], u);
  else if (v != 22 && v <= 26)
    EmEffectSpawn(u, -1, &u->position, nullptr, EM_EFFECT_BANK_ENEMY, lying ? 0 : 25, 0, u->effectGroups[0], u);
  // 15 calls pass before the sinking starts and 53 before the last fade. The third count delays
  // the dead flag: 1 sets it on this same call, 60 holds it back for held kind 4.
  u->stateTimer = 15, u->stateCounter = 53, u->stateCounter2 = u->heldKind == 4 ? 60 : 1;
  Sound(u, 68);
  u->fadeLevel = 1.0f;
  u->routine[2] = 1;
}

// The argument 2 goes first, then the inactive and damage pose bits, then the distance to the
// camera: within 2000 units the effect is turned to face the eye. Only argument 0 also sets off
// shot 19 at the unit's position, with no shooter.
void BurstEffect(EmCommon* u) {
  const ModelPart* root = ModelGetJoint(u, 0);
  const Vec4 at = root ? root->jointWorld : u->position;
  const Vec4& eye = g_SystemWork->camera.eye;
  if (u->routine[3] == 2) {
    EmEffectSpawn(u, -1, &u->position, nullptr, EM_EFFECT_BANK_ENEMY, 155, 0, 0, u);
  } else if (u->aiFlags & (EM_AI_INACTIVE | EM_AI_DAMAGE_POSE)) {
    EmEffectSpawn(u, 0, &at, nullptr, EM_EFFECT_BANK_ENEMY, 42, 0, 0, u);
  } else if (EmDist2(eye, at) <= 2000.0f * 2000.0f) {
    const Vec4 facing{0.0f, MathYawTo(&u->position, &eye), 0.0f, 0.0f};
    EmEffectSpawn(u, -1, &u->position, &facing, EM_EFFECT_BANK_ENEMY, 71, 0, 0, u);
  } else {
    EmEffectSpawn(u, 0, &at, nullptr, EM_EFFECT_BANK_ENEMY, 48, 0, 0, u);
  }
  if (u->routine[3] == 0) EmShotPortGet().WepShoot(nullptr, &u->position, &u->position, 19, WEP_SHOT_NOT_COUNTED, 4500.0f);
}

// Each reference is emptied right after its object is detached, so a second call finds nothing to
// do.
void DetachProps(EmCommon* u) {
  if (ModelObject* prop = u->bodyLink.object.Get()) EmObjectPortGet().ObjDetach(prop);
  u->bodyLink.object.Clear();
  for (auto& part : u->bodyLinkProps) {
    if (ModelObject* p = part.Get()) EmObjectPortGet().ObjDetach(p);
    part.Clear();
  }
}

}  // namespace

void EmCommonDieDissolve(EnemyBase* base) {
  EmCommon* u = Common(base);
  u->aiFlags |= EM_AI_REVIVING;  // the dying bit of this routine
  if (u->routine[2] == 0) DissolveStart(u);
  // Stands ahead of the returns below, so it counts on through every phase. Held kind 4 gets its
  // dead flag on call 60; the others get it on call 1.
  if (u->stateCounter2 > 0 && --u->stateCounter2 == 0) EmFlagSet(u, EM_STATE_DEAD);
  if (u->stateTimer > 0) {
    --u->stateTimer;
  } else {
    // Starts on call 16. From 1.0 the 33rd step would pass below 0.1 and is held there, so the
    // fade is at its floor by call 48, while the sinking goes on.
    u->fadeLevel = u->fadeLevel - 0.028f < 0.1f ? 0.1f : u->fadeLevel - 0.028f;
    u->position.y -= 6.0f;
  }
  if (u->stateCounter > 0) {
    --u->stateCounter;
    return;
  }
  if (u->vanished) return;
  // Reached from call 54 on. Repeated float subtraction need not land exactly on 0, so the end is
  // tested against 0.05: from 1.0, nine steps leave about 0.1 and the tenth finishes, on call 63.
  u->factors[1] -= 0.1f;
  if (u->factors[1] > 0.05f) return;  // ten steps of 0.1
  u->factors[1] = 0.0f;
  RemoveHeld(u->heldObject, u->heldKind);
  RemoveHeld(u->heldObject2, u->heldKind2);
  Release(u->hangingPropA.object);
  u->flags &= ~EM_FLAG_DRAWN;
  u->aiFlags |= EM_AI_INACTIVE;
  u->vanished = 1;
}

// Call 1 settles the kill, call 2 shows the burst, call 4 removes the body and call 94 sets
// vanished. The body is still drawn for two calls under the effect, which hides its removal.
void EmCommonDieBurst(EnemyBase* base) {
  EmCommon* u = Common(base);
  switch (u->routine[2]) {
    case 0:
      EmScoreKill(u);
      u->heldThrowState = 0;
      RemoveHeld(u->heldObject, u->heldKind);
      if (EnemyBase* mount = u->bodyLink2.Get()) EmTypePortGet().Em25Reset(mount);
      u->hp = 0;
      EmCommonStopVoices(u);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      EmRecordKill(u);
      EmUpdateDropItem(u);
      // Variant 6 is left out of the kill count, though its kill is still scored and recorded.
      if (u->variant != 6) EmCountKill();
      EmFlagClear(u, EM_STATE_AWAKE);
      EmFlagSet(u, EM_STATE_DEAD);
      EmDropItem(u);
      u->stateTimer = 1, u->stateCounter = 3;
      Sound(u, 150);
      Sound(u, 8);
      u->routine[2] = 1;
      break;
    case 1:
      if (u->stateTimer > 0 && --u->stateTimer == 0) BurstEffect(u);
      if (u->stateCounter > 0 && --u->stateCounter == 0) {
        EmCommonStopVoices(u);
        // Mode 2 takes the prop off even from an armoured member; any other mode would leave it in
        // place there.
        EmCommonLoseHeadProp(2, u, 1);
        EmFreeCompanion(u);
        Release(u->hangingPropA.object);
        Release(u->hangingPropB.object);
        u->aiFlags |= EM_AI_INACTIVE;
        u->flags &= ~EM_FLAG_DRAWN;
        // stateTimer is used again, now as the wait between hiding the body and setting vanished.
        u->stateTimer = 90;
        u->routine[2] = 2;
      }
      break;
    default:
      if (u->stateTimer > 0 && --u->stateTimer == 0) u->vanished = 1;
      break;
  }
}

// Needs a living unit. The revivable bit is traded for the revived one before anything can fail,
// so the trade stands even if no prop is made.
void EmCommonGrowHeadProp(EmCommon* u) {
  if (u->hp <= 0) return;
  u->placeFlags = (u->placeFlags & ~EM_PLACE_REVIVABLE) | kPlaceRevived;
  EmEffectSpawn(u, -1, &u->position, nullptr, EM_EFFECT_BANK_ENEMY, u->familyStyle == 1 ? 91 : 8, 0, 0, u);
  // A linked mount takes the place of the prop, and the sound and the attack cooldown below are
  // skipped as well.
  if (EmCommonLinkMount(u)) return;
  const bool second = u->familyStyle == 1;
  const EmBlock model = EmPackNeed(u, second ? kEntryHeadModelB : kEntryHeadModel);
  const EmBlock texture = EmPackNeed(u, second ? kEntryHeadTextureB : kEntryHeadTexture);
  if (model && texture) {
    const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{0.0f, 0.0f, 0.0f, 0.0f};
    if (ModelObject* prop = EmObjectPortGet().ObjCreateEnemyProp(model, texture, u, u, kHeadPropPart, kHeadPropVariant, kHeadPropModel, &zero, &still)) {
      u->bodyLink.object.Set(prop);
      EmPackMotion(u, kEntryHeadMotionA, &u->propMotions[0]);
      EmPackMotion(u, kEntryHeadMotionB, &u->propMotions[1]);
      const MotionData* motions[OBJ_ENEMY_PROP_MOTIONS];
      // Entries 7 and 8 play the second motion and the others the first. The pointers lead into
      // the unit's own propMotions, so that storage has to stay valid while a prop plays from it.
      for (uint32_t i = 0; i < OBJ_ENEMY_PROP_MOTIONS; ++i) motions[i] = &u->propMotions[i == 7 || i == 8 ? 1 : 0];
      EmObjectPortGet().ObjEnemyPropSetMotions(prop, motions);
      EmEffectSpawn(prop, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 14, 0, u->effectGroups[4], prop);
      const uint16_t room = EmRoom();
      if ((room < kRoomPlainPropFirst || room > kRoomPlainPropLast) && !second)
        for (int slot : {0, 2})
          if (ModelObject* part = EmObjectPortGet().ObjCreateEnemyProp(model, texture, u, prop, slot, kHeadPropVariant, kHeadPropModel, &zero, &still)) {
            u->bodyLinkProps[slot].Set(part);
            EmObjectPortGet().ObjEnemyPropSetMotions(part, motions);
            // The further props start halfway through their motion, out of step with the main one:
            // a motion of 60 frames starts at 30.
            if (part->motion.frameCount > 0) part->motion.position = part->motion.frameCount * 0.5f;
          }
    }
  }
  Sound(u, 138);
  u->attackCooldown = 45;
}

// Does nothing without a prop. Mode 0 is the visible loss, with a voice and an effect; other modes
// just detach. Mode 0 then detaches too when gore is on or dropFlag is 1, and otherwise lets the
// prop fall.
void EmCommonLoseHeadProp(int mode, EmCommon* u, int dropFlag) {
  ModelObject* prop = u->bodyLink.object.Get();
  if (!prop || (mode != 2 && EmArmoured(u))) return;
  // Ends the effect that EmCommonGrowHeadProp started on the prop, found by the same group and
  // owner, so it has to come before the prop is given up.
  EmEffectPortGet().EffKill(0, u->effectGroups[4], prop);
  EmCommonStopVoices(u);
  if (mode != 0) {
    DetachProps(u);
    return;
  }
  EmCommonRestartHeadVoice(u);
  // The effect takes its place from a joint of the prop or of the neck, so it is spawned while the
  // prop is still linked.
  if (u->familyStyle == 1) {
    const ModelPart* p = ModelGetJoint(prop, 9);
    EmEffectSpawn(prop, 9, p ? &p->jointWorld : &prop->position, nullptr, EM_EFFECT_BANK_ENEMY, 128, 0, 0, prop);
  } else {
    const ModelPart* p = ModelGetJoint(u, 3);
    EmEffectSpawn(u, 3, p ? &p->jointWorld : &u->position, nullptr, EM_EFFECT_BANK_ENEMY, 39, 0, 0, u);
  }
  if (EmGoreOn() || dropFlag == 1) {
    DetachProps(u);
    return;
  }
  EmObjectPortGet().ObjEnemyPropFall(prop);
  u->bodyLink.object.Clear();
}

void EmDetachProp(EmCommon* u) { DetachProps(u); }

void EmCommonStopVoices(EmCommon* u) {
  for (uint32_t& h : u->voiceHandles) EmSoundStop(h);
}

void EmCommonRestartHeadVoice(EmCommon* u) {
  // Overwrites the handle without stopping its sound; call EmCommonStopVoices first or the old
  // voice can no longer be stopped through it.
  u->voiceHandles[1] = EmSoundRequest(u, kHeadVoiceBank, 20 + static_cast<int>(MathRand() % 20), u->position);
  u->idleVoiceTimer = 120 + static_cast<int32_t>(MathRand() % 120);
}
