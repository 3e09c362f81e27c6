/*
 * Turns a struck enemy's hit record into a routine. EmCommonTakeHit looks for an alert event when
 * no hit is pending; otherwise it settles special links and rides, applies the damage, and calls
 * the chooser that EmReactionTable holds for the damage kind. The choosers run after the hit
 * points are lowered, so they read life or death from hp, then test posture flags, variant and
 * struck joint in a fixed order where the first match wins. Head destruction may raise hp again
 * for a revival, so a chooser has to stop once EmCommonMayRevive returns true.
 */
#include "prog/enemy/common/damage/em_intake.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/model/model_data.h"

namespace {

// Damage sub-states the choosers pick (main routine 2), and the death ones (3).
enum : uint8_t {
  kFlinch = 0, kHeadFlinch = 1, kMovingFlinch = 2, kLegHit = 3, kKnockDown = 4, kFallBack = 5, kFallClimb = 6,
  kStagger = 8, kCollapse = 9, kLyingHit = 10, kBurning = 11, kDropPartner = 12, kTurnArmoured = 14, kTurnCore = 15,
  kTurnVariant2 = 17, kBlownAway = 18, kStruck = 19,
};
enum : uint8_t { kDieLying = 1, kDieStanding = 2, kDieBlast = 5 };
// The move sub-states the intake reads.
enum : uint8_t { kMoveRideStand = 94, kMoveRide = 95, kMoveHunt = 16, kMoveReach = 51, kMoveCharge = 57 };
enum : uint8_t { kRideStepHit = 4, kRideStepDead = 6 };
enum : int { kRankHit = 9 };
enum : uint32_t { kStatusFirstHit = 34, kStatusArmHit = 46 };
// Placement flag 0x100000 marks a body that may revive (the set-up's flag of the same bit).
enum : uint32_t { kPlaceRevives = EM_PLACE_SETUP_CLEARED };
enum : uint16_t { kRoomNoBurst = 0x100, kRoomGuarded = 0x200, kRoomBlastKeep = 0x513 };
enum : uint8_t { kStartGuarded = 24, kStartGrabException = 25, kStartNoBlast = 57 };
enum : int { kAreaDamage = 1200, kArmouredAreaDamage = 200, kGuardFrames = 120 };
// Squared limits, compared with squared distances so no root is needed: 5000 away gives
// 25,000,000, below the 36,000,000 of kNear2, and so counts as near.
constexpr float kNear2 = 6000.0f * 6000.0f, kClose2 = 1000.0f * 1000.0f;

bool In(uint32_t k, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == k) return true;
  return false;
}
// Zero and negative hp both count as dead.
bool Alive(const EmCommon* u) { return u->hp > 0; }
bool Legs(int j) { return j == 19 || j == 20 || j == 23 || j == 24; }
bool OnTheMove(const EmCommon* u) { return u->aiFlags & EM_AI_ON_THE_MOVE; }
// A draw from 0 to 255. The remainders taken from it are slightly uneven: Byte() % 3 gives 0 for
// 86 of the 256 values, and 1 or 2 for 85 each.
uint32_t Byte() { return MathRand() & 0xFFu; }
// Only the state is cleared; kind, timer and position stay in the record, so code that runs after
// this can still read them.
void Consume(EmCommon* u) { u->hitRecord.state = 0; }

void Sound(EmCommon* u, int number, const Vec4& at) { EmSoundRequest(u, EM_SOUND_CATEGORY, number, at); }
// The sound of the hit: 131 for a head (or core) hit with a joined prop, 13 on armour, else the plain one.
void HitSound(EmCommon* u, int plain, const Vec4& at) {
  // The joined prop is tested before armour, so a head that has both sounds 131, not 13.
  const int j = EmReactHitJoint(u);
  const int n = ((j == EM_JOINT_HEAD || j == EM_JOINT_CORE) && EmHasHeadProp(u)) ? 131
                : EmIsArmouredPart(u, j)                                   ? 13
                                                                                : plain;
  Sound(u, n, at);
}
// Flinch gate F: not on armour; the armoured variants flinch one time in four.
bool Flinches(EmCommon* u) {
  if (EmIsArmouredPart(u, EmReactHitJoint(u))) return false;
  // The random number is drawn only for an armoured variant; any other enemy passes whenever the
  // struck part is not armour.
  return !EmArmoured(u) || (MathRand() & 3u) == 0;
}
// Armed skip: true when the hit is ignored (flinchSkip lowered); at 0 it is drawn again (2 to 4).
bool ArmedSkip(EmCommon* u) {
  // Enemies outside these three cases return here without touching flinchSkip, so the counter runs
  // only for those that can use it.
  if (!(u->heldKind == 4 || EmHasHeadProp(u) || EmHasMount(u))) return false;
  if (u->flinchSkip) {
    --u->flinchSkip;
    return true;
  }
  // The hit that finds the counter at 0 is let through and sets the next run: a draw of 7 gives 2
  // + 7 % 3 = 3, so the next three hits are ignored and the fourth counts again.
  u->flinchSkip = static_cast<uint8_t>(2 + Byte() % 3);
  return false;
}
void HeadKill(EmCommon* u) {
  EmHeadDestroy(u, 1, false);
  GameRankEvent(kRankHit);
}
void Kill(EmCommon* u) {
  EmRecordKill(u);
  EmUpdateDropItem(u);
  EmScoreKill(u);
}
// While burnOnHitTimer runs, a hit becomes the burning sub-state and true ends the chooser. The
// guard timer is set as well, so AlertReaction leaves the enemy alone until it is back at 0.
bool Burning(EmCommon* u) {
  if (!u->burnOnHitTimer) return false;
  u->areaGuardTimer = kGuardFrames;
  EmSetDamage(u, kBurning);
  return true;
}
bool InMove(const EmCommon* u, uint8_t sub) { return u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == sub; }
// Death takes precedence over rideHitTimer. A living rider whose timer still runs keeps its
// present step.
void RideStep(EmCommon* u) {
  if (!Alive(u))
    u->routine[2] = kRideStepDead;
  else if (!u->rideHitTimer)
    u->routine[2] = kRideStepHit;
}

// The grab-state exception of a head kill: a grabbing, headless enemy stays in its grab where bursts
// are allowed (room 0x100 and start kind 25 take `other`), sometimes with a grace of 90 frames.
void HeadKillOutcome(EmCommon* u, uint8_t other) {
  // The draw knocks the enemy down about one time in three; where bursts are not allowed the
  // result is a knock-down whatever was drawn.
  if (Byte() % 3 == 0 || !EmHeadBurstAllowed(u)) {
    EmSetDamage(u, kKnockDown);
    return;
  }
  const bool grabbing = InMove(u, kMoveHunt) || InMove(u, kMoveReach) || InMove(u, kMoveCharge);
  if (!(grabbing && EmHeadless(u) && u->heldKind != 4)) {
    EmSetDamage(u, kCollapse);
    return;
  }
  if (EmRoom() == kRoomNoBurst || u->startKind == kStartGrabException) {
    EmSetDamage(u, other);
    return;
  }
  // One draw in sixteen (5, 21, 37 and so on) gives the grace. hp goes to 1 because Alive has to
  // hold during it; on the other draws hp and the routine are left as they are.
  if ((Byte() & 15u) == 5) u->headlessGraceTimer = 90, u->hp = 1;
}

// A live enemy in an uninterruptible state takes no reaction, a lying one the lying hit; the lying
// timer starts again. True when one of them held.
bool LyingPosture(EmCommon* u) {
  // EM_AI_IN_DAMAGE outranks EM_AI_LYING: with both set only the timer is reset and no new
  // sub-state is written, so the running one is not restarted.
  if (!(u->aiFlags & (EM_AI_IN_DAMAGE | EM_AI_LYING))) return false;
  u->lyingTimer = 0;
  if (!(u->aiFlags & EM_AI_IN_DAMAGE)) EmSetDamage(u, kLyingHit);
  return true;
}

// The alert-event reaction; true when it reacted (the intake stops).
bool AlertReaction(EmCommon* u) {
  Vec4 at;
  const int32_t kind = AlertEventFind(&g_AlertEventPool, u->position, &at);
  // The cast turns a negative result into a large unsigned number, which matches none of the four
  // kinds.
  if (!In(static_cast<uint32_t>(kind), {1, 4, 5, 7})) return false;
  if ((EmRoom() == kRoomGuarded && u->startKind == kStartGuarded) || u->areaGuardTimer) return false;
  // Set before any damage, since the test above refuses to react while it is nonzero; without it
  // an event that lasts would hurt the enemy again on each call.
  u->areaGuardTimer = kGuardFrames;
  EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 30, 0, u->effectGroups[0], u);
  // A rider stays in its ride: it takes the damage and changes only the ride step, so none of the
  // posture reactions below may run for it.
  if (u->usedObject.Get()) {
    EmApplyDamage(u, kAreaDamage, 0);
    RideStep(u);
    return true;
  }
  if (InMove(u, kMoveRideStand) && (u->aiFlags & EM_AI_IN_DAMAGE)) return true;
  const uint32_t f = u->aiFlags;
  // Writes the sub-state whether or not the damage killed, so the chosen damage routine also
  // receives enemies that are already dead.
  const auto area = [u](uint8_t sub) {
    EmApplyDamage(u, kAreaDamage, 0);
    EmSetDamage(u, sub);
  };
  if (f & EM_AI_PARTNER_HELD) return area(kDropPartner), true;
  if (f & EM_AI_POSTURE_5) return area(kFallBack), true;
  if (f & EM_AI_POSTURE_6) return area(kFallClimb), true;
  if (f & EM_AI_POSTURE_4_SURVIVE) {
    // The result of EmApplyDamage is compared with 0 to tell death. A survivor in this posture
    // keeps its routine, but true is still returned because the event has been dealt with.
    if (EmApplyDamage(u, kAreaDamage, 0) <= 0) EmSetDamage(u, kKnockDown);
    return true;
  }
  if (f & EM_AI_POSTURE_4) return area(kKnockDown), true;
  if (EmArmoured(u) || u->variant == 2) {
    // These enemies take 200 where the others take 1200. Only a fatal result sets them burning;
    // survivors turn instead.
    if (EmApplyDamage(u, kArmouredAreaDamage, 0) <= 0) {
      EmSetDamage(u, kBurning, 1);
    } else if (u->variant == 2) {
      EmSetDamage(u, kTurnVariant2);
    } else {
      // No hit brought a position here, so the player's is written to the record before the turn
      // sub-state is set.
      if (g_PlayerUnit) u->hitRecord.position = g_PlayerUnit->position;
      EmSetDamage(u, kTurnArmoured);
    }
    return true;
  }
  if (f & EM_AI_LYING) {
    if (EmApplyDamage(u, kAreaDamage, 0) <= 0) {
      EmSetDying(u, kDieLying);
    } else {
      u->lyingTimer = 0;
      EmSetDamage(u, kLyingHit);
    }
    return true;
  }
  // An enemy in none of the postures above is set burning with no damage applied at this point.
  EmSetDamage(u, kBurning, 1);
  return true;
}

}  // namespace

bool EmSenseTrace(EmCommon* u) {
  const ModelObject* player = g_PlayerUnit;
  if (u->orderKind || !player) return false;
  // Sight or nearness is enough. The distance is squared, so an unseen player 2500 away (6,250,000
  // against 9,000,000) is still noticed, and one at exactly 3000 passes too.
  if (!EmSees(u) && u->playerDist2 > 3000.0f * 3000.0f) return false;
  u->lastSeenPoint = player->position;
  return true;
}

namespace {

void FirstHit(EmCommon* u) {
  // The status flag makes this a one-time record: later hits, on this enemy or another, leave the
  // stored point alone while the flag stays set.
  if (StatFlagTest(kStatusFirstHit)) return;
  StatFlagSet(kStatusFirstHit);
  float* p = g_SystemWork->lastShotPoint;
  p[0] = u->position.x, p[1] = u->position.y, p[2] = u->position.z, p[3] = u->position.w;
  g_SystemWork->explosiveShot = 0;  // the record's flag byte
}

// The posture reactions shared by the ranged and blast choosers: 1 when one decided. weak: a dead
// enemy hit on the head takes the head kill.
bool LowPosture(EmCommon* u, bool headKill, int close) {
  const uint32_t f = u->aiFlags;
  // Returns false only for variant 22 without a head kill. That enemy shows the effects but takes
  // no sub-state, and LowPosture still reports the hit as decided.
  const auto effectsOrKill = [&]() {
    if (headKill) {
      HeadKill(u);
      return true;
    }
    EmDamageEffects(u, close);
    return u->variant != 22;
  };
  if (f & (EM_AI_POSTURE_5 | EM_AI_POSTURE_6 | EM_AI_POSTURE_8)) {
    if (!effectsOrKill()) return true;
    EmSetDamage(u, (f & EM_AI_POSTURE_5) ? kKnockDown : (f & EM_AI_POSTURE_6) ? kFallClimb : kStagger);
    return true;
  }
  if (f & EM_AI_POSTURE_4_SURVIVE) {
    EmDamageEffects(u, 0);
    // The effects show on every hit, but a living enemy in this posture is not interrupted.
    if (!Alive(u)) EmSetDamage(u, kKnockDown);
    return true;
  }
  if (f & EM_AI_POSTURE_4) {
    if (headKill)
      HeadKill(u);
    else
      EmDamageEffects(u, close);
    EmSetDamage(u, kKnockDown);
    return true;
  }
  return false;
}

}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------------------

int EmReactHitJoint(const EmCommon* u) {
  // Part 0 becomes the body, so a missing part gives 2 and not 0. EmReactBlast depends on this
  // when it passes j - 1 as a part index.
  const int j = EmCommonHitPart(u);
  return j ? j : EM_JOINT_BODY;
}

bool EmHeadBurstAllowed(const EmCommon* u) { return EmCommonRoomRule(u) != 0; }

void EmDamageEffects(EmCommon* u, int close) {
  if (EmArmoured(u))
    EmCommonHitEffects(u, close);
  else
    EmCommonHitEffectsB(u, close);
}

// ---- EmCommonTakeHit ---------------------------------------------------------------------------------

void EmCommonTakeHit(EmCommon* u) {
  EmHitRecord& hit = u->hitRecord;
  const bool pending = hit.state & EM_HIT_PENDING;
  // Events are looked up only for a drawn, living enemy with no pending hit and a record timer of
  // 0, so the time set by an earlier hit also holds off an event.
  if (!pending && (u->flags & EM_FLAG_DRAWN) && hit.timer == 0 && Alive(u) && AlertReaction(u)) return;
  if (!pending) return;
  // Done before the early returns below, so that every pending hit frees the device, whichever
  // branch handles it.
  if ((u->aiFlags & EM_AI_DEVICE_IN_USE) && u->deviceObject.Get()) {
    EmObjectPortGet().ObjLadderRelease(u->deviceObject.Get());
    u->deviceObject.Clear();
  }
  const uint32_t kind = hit.kind;
  // Either link makes the hit fatal without a damage calculation. A bound unit loses its head
  // unless the kind is one of the five listed, which show nothing; a script-linked one loses it
  // only when struck there and otherwise shows plain effects. No death routine is chosen here,
  // only hp is set to 0.
  if (u->boundUnit.Get() || u->scriptLink.Get()) {
    const bool bound = u->boundUnit.Get() != nullptr;
    Consume(u);
    if (!Alive(u)) return;
    if (bound ? !In(kind, {14, 23, 25, 31, 32}) : EmReactHitJoint(u) == EM_JOINT_HEAD)
      EmHeadDestroy(u, 0, false);
    else if (!bound)
      EmDamageEffects(u, 0);
    u->hp = 0;
    GameRankEvent(kRankHit);
    return;
  }
  // In this state the hit shows its effects and is consumed, but costs no hit points.
  if (InMove(u, kMoveRideStand) && (u->aiFlags & EM_AI_IN_DAMAGE)) {
    EmDamageEffects(u, 0);
    FirstHit(u);
    Consume(u);
    return;
  }
  const int damage = EmCommonTakeDamage(u);
  EmApplyDamageEx(u, damage, 0, 0);
  // The reserve falls by the damage and stops at 0: 100 less 30 leaves 70, while a hit of 150
  // leaves 0 and not -50.
  u->staggerReserve = static_cast<int16_t>(u->staggerReserve > damage ? u->staggerReserve - damage : 0);
  // A rider keeps its move routine, so the hit goes through the ride step and must not reach a
  // chooser, which would replace the routine.
  if (InMove(u, kMoveRide)) {
    Consume(u);
    EmDamageEffects(u, 0);
    RideStep(u);
    return;
  }
  if (u->variant == 6) {
    if (In(kind, {14, 20, 22, 23, 25, 31, 32, 42})) return;  // left pending: the record's timer clears it
    u->hp = 0;
    Kill(u);
    EmSetDying(u, kDieStanding);
    return;
  }
  if (!Alive(u)) EmCommonLoseHeadProp(0, u, 0);
  if (kind < EM_DAMAGE_KINDS) {
    // With held kind 4, kinds 9 and 10 go to row 5, EmReactBlast. Only the row changes: hit.kind
    // still reads 9 or 10 there, so the blast is not strong and the timer is set with 5.
    const uint32_t k = ((kind == 9 || kind == 10) && u->heldKind == 4) ? 5 : kind;
    EmReactionTable[k](u);
  }
  // Has to follow the chooser, because EmReactShot, which handles kind 16, has just set the timer
  // to 1.
  if (kind == 16) hit.timer = 17;
  // Traced while orderKind still has its value, since EmSenseTrace refuses an enemy under orders;
  // the order is dropped only further down.
  const bool traced = EmSenseTrace(u);
  if (traced) {
    u->aiFlags &= ~EM_AI_RETURNING;
    u->StartHunting();
  }
  // Raises the timer to at least 300 and does not shorten a longer one.
  if (u->recentHitTimer < 300) u->recentHitTimer = 300;
  if (In(u->orderKind, {6, 7, 8, 10, 11, 12, 13, 15})) {
    if (!EmArmoured(u)) {
      u->StartHunting();
      u->orderKind = 0;
    } else if (traced) {
      u->StartHunting();
    }
  }
  if (In(u->behaviourKind, {0, 2, 6, 7})) u->huntedOnce = 1;
  // A hit on the joint that goes with held kind 9 shortens the fuse to 3. The joint is 9, or 15
  // when the placement is mirrored, and the listed kinds do not set it off.
  if (!In(kind, {0, 16, 20, 21, 23, 24, 25, 26, 31, 32, 34, 35, 36, 37, 42}) && u->heldKind == 9 &&
      EmReactHitJoint(u) == ((u->placeFlags & EM_PLACE_MIRRORED) ? 15 : 9)) {
    u->fuseTimer = 3;
    GameRankEvent(kRankHit);
  }
  FirstHit(u);
  Consume(u);
}

// ---- The choosers -------------------------------------------------------------------------------------

void EmReactShot(EmCommon* u) {
  EmHitRecord& hit = u->hitRecord;
  hit.timer = 1;
  HitSound(u, 12, u->position);
  if (Burning(u)) return;
  const int j = EmReactHitJoint(u);
  const uint32_t kind = hit.kind;
  // Head kills need a dead enemy, because the damage was taken off before the chooser ran. Kind 16
  // does not burst a head in this chooser.
  const bool headKill = !Alive(u) && j == EM_JOINT_HEAD && kind != 16;
  const uint32_t f = u->aiFlags;
  // The postures of the last frame.
  if (f & (EM_AI_PARTNER_HELD | EM_AI_POSTURE_5 | EM_AI_POSTURE_6)) {
    if (headKill) {
      HeadKill(u);
    } else {
      EmDamageEffects(u, 0);
      if (!(f & EM_AI_PARTNER_HELD) && u->variant == 22) return;
      // The skip is asked before Flinches, so an ignored hit uses up one count of flinchSkip and
      // makes no flinch draw.
      if (ArmedSkip(u)) return;
    }
    if (Flinches(u))
      EmSetDamage(u, (f & EM_AI_PARTNER_HELD) ? kDropPartner : (f & EM_AI_POSTURE_5) ? kFallBack : kFallClimb);
    return;
  }
  if (f & EM_AI_POSTURE_4_SURVIVE) {
    EmDamageEffects(u, 0);
    if (!Alive(u)) EmSetDamage(u, kKnockDown);
    return;
  }
  if (f & EM_AI_POSTURE_4) {
    if (headKill)
      HeadKill(u);
    else
      EmDamageEffects(u, 0);
    if (Flinches(u)) EmSetDamage(u, kKnockDown);
    return;
  }
  if (f & EM_AI_POSTURE_8) {
    if (headKill) {
      HeadKill(u);
      if (Flinches(u)) EmSetDamage(u, kStagger);
      return;
    }
    EmDamageEffects(u, 0);
    if (u->variant == 22 || ArmedSkip(u)) return;
    if (Flinches(u)) EmSetDamage(u, kStagger);
    return;
  }
  // Asked before Kill: a revival puts hp back to 3000, and going on would count a kill and choose
  // a death for a body about to rise.
  if (EmCommonMayRevive(u)) return;
  if (Alive(u)) {
    // An enemy already in an uninterruptible state shows the effects only; a new sub-state would
    // restart its animation.
    if (f & EM_AI_IN_DAMAGE) {
      u->lyingTimer = 0;
      EmDamageEffects(u, 0);
      return;
    }
    if (f & EM_AI_LYING) {
      u->lyingTimer = 0;
      EmDamageEffects(u, 0);
      if (Flinches(u)) EmSetDamage(u, kLyingHit);
      return;
    }
    EmDamageEffects(u, 0);
    if (EmTryFallOver(u)) return;
    if (u->variant == 6) return EmSetDamage(u, kFlinch);
    if (u->variant == 2) {
      // For variant 2, kinds 9 and 10 always flinch the head and turn the enemy on about half of
      // the other hits (a draw of 47 gives 7, which turns it). Other kinds act only on the head,
      // about one time in ten.
      if (kind != 9 && kind != 10) {
        if (j == EM_JOINT_HEAD && Byte() % 10 == 0) EmSetDamage(u, kHeadFlinch);
      } else if (j == EM_JOINT_HEAD) {
        EmSetDamage(u, kHeadFlinch);
      } else if (Byte() % 10 >= 5) {
        EmSetDamage(u, kTurnVariant2);
      }
      return;
    }
    if (j == EM_JOINT_HEAD && !u->em60Object.Get()) {
      // Held kind 4 alone spends a skip here; a prop or a mount does not hold back a head hit.
      if (u->heldKind == 4 && ArmedSkip(u)) return;
      if (!Flinches(u)) return;
      if (!EmHasHeadProp(u)) return EmSetDamage(u, kHeadFlinch);
      // With a head prop and family style 1 the head flinch is replaced by the plain one, on three
      // draws in four.
      if (u->familyStyle == 1) {
        if ((Byte() & 3u) != 0) EmSetDamage(u, kFlinch);
        return;
      }
      return EmSetDamage(u, kHeadFlinch);
    }
    if (j == EM_JOINT_CORE) return EmSetDamage(u, kTurnCore);
    if (!OnTheMove(u)) {
      // For kind 16, unless playerKind is 4, about a third of the hits on a standing enemy are
      // dropped before the usual gates are asked.
      if (kind == 16 && g_SystemWork->game.playerKind != 4 && (Byte() % 3 == 0 || !Flinches(u))) return;
      if (EmArmoured(u) || ArmedSkip(u) || u->variant == 22) return;
      if (Flinches(u)) EmSetDamage(u, kFlinch);
      return;
    }
    if (ArmedSkip(u)) return;
    if (Flinches(u)) EmSetDamage(u, Legs(j) ? kLegHit : kMovingFlinch);
    return;
  }
  // Recorded once the revival has been refused and before the choice of death, so every branch
  // below is already counted as a kill.
  Kill(u);
  if (u->variant == 2 || EmArmoured(u) || u->variant == 22) {
    EmDamageEffects(u, 0);
    return EmSetDying(u, kDieStanding);
  }
  if (f & EM_AI_LYING) {
    if (j == EM_JOINT_HEAD && kind != 16)
      HeadKill(u);
    else
      EmDamageEffects(u, 0);
    return EmSetDying(u, kDieLying);
  }
  // A dead enemy shot in the leg while moving gets a damage sub-state, not a dying one, and this
  // is tested before the fall and the head.
  if (OnTheMove(u) && Legs(j)) return EmSetDamage(u, kLegHit);
  if (EmTryFallOver(u)) return EmDamageEffects(u, 0);
  if (j == EM_JOINT_HEAD && kind != 16) {
    EmHeadDestroy(u, 0, false);
    GameRankEvent(kRankHit);
    return HeadKillOutcome(u, kCollapse);
  }
  // Joints 8 and 14 knock the dead enemy down on about two draws in three and set a status flag;
  // otherwise it dies standing like a body hit.
  if ((j == 8 || j == 14) && Byte() % 3 != 0) {
    StatFlagSet(kStatusArmHit);
    return EmSetDamage(u, kKnockDown);
  }
  EmDamageEffects(u, 0);
  EmSetDying(u, kDieStanding);
}

void EmReactRanged(EmCommon* u) {
  EmHitRecord& hit = u->hitRecord;
  const bool near = EmCommonHitDistance2(u) < kNear2;
  hit.timer = 1;
  HitSound(u, near ? 122 : 12, u->position);
  if (Burning(u)) return;
  if (u->aiFlags & EM_AI_PARTNER_HELD) return EmSetDamage(u, kDropPartner);
  const int j = EmReactHitJoint(u);
  // Placed before the revival test, so a dead enemy in one of these low postures is not offered a
  // revival.
  if (LowPosture(u, !Alive(u) && j == EM_JOINT_HEAD, near ? 1 : 0)) return;
  if (EmCommonMayRevive(u)) return;
  if (Alive(u)) {
    EmDamageEffects(u, near ? 1 : 0);
    if (LyingPosture(u)) return;
    if (u->em60Object.Get()) return EmSetDamage(u, kFlinch);
    if (EmTryFallOver(u)) return;
    if (j == EM_JOINT_CORE) return EmSetDamage(u, kTurnCore);
    if (u->variant == 2 && near) {
      if (j == EM_JOINT_HEAD) return EmSetDamage(u, kHeadFlinch);
      if (Byte() % 10 > 4) return EmSetDamage(u, kTurnVariant2);
    }
    if (u->variant == 2 || EmArmoured(u)) return;
    // Distance decides the strength: a far hit only flinches, by movement and joint, while a near
    // one knocks down every enemy that gets this far except variant 22.
    if (!near) {
      if (u->variant == 22) return;
      return EmSetDamage(u, OnTheMove(u) ? (Legs(j) ? kLegHit : kMovingFlinch) : kFlinch);
    }
    if (u->variant != 22) return EmSetDamage(u, kKnockDown);
    if (j == EM_JOINT_HEAD || Byte() % 10 > 4) EmSetDamage(u, kFlinch);
    return;
  }
  Kill(u);
  if (u->variant == 2 || EmArmoured(u) || u->variant == 22) {
    EmDamageEffects(u, near ? 1 : 0);
    return EmSetDying(u, kDieStanding);
  }
  if (u->aiFlags & EM_AI_LYING) {
    if (near && j == EM_JOINT_HEAD)
      HeadKill(u);
    else
      EmDamageEffects(u, near ? 1 : 0);
    return EmSetDying(u, kDieLying);
  }
  // The head bursts here only from near; a far fatal head hit goes on to the fall or knock-down
  // like any other.
  if (near && j == EM_JOINT_HEAD) {
    EmHeadDestroy(u, 0, false);
    GameRankEvent(kRankHit);
    return HeadKillOutcome(u, kKnockDown);
  }
  EmDamageEffects(u, near ? 1 : 0);
  if (EmTryFallOver(u)) return;
  EmSetDamage(u, kKnockDown);
}

void EmReactBlast(EmCommon* u) {
  EmHitRecord& hit = u->hitRecord;
  const uint32_t kind = hit.kind;
  const bool strong = In(kind, {13, 18, 19, 41, 45});
  // The strong kinds set the record's timer with 30, the others with 5.
  EmHitSetTimer(&hit, 0, strong ? 30 : 5);
  // Kind 45 kills outright, before posture, armour, revival or hp are looked at.
  if (kind == 45) {
    u->hp = 0;
    return EmSetDying(u, kDieBlast, 2);
  }
  const int j = EmReactHitJoint(u);
  HitSound(u, kind == 28 ? 129 : 12, EmPartPosition(u, j - 1));
  const bool bigBlast = In(kind, {13, 18, 19, 41});
  // Held kind 9 makes any of these blasts fatal, whatever hp is left.
  if (u->heldKind == 9 && bigBlast) {
    u->hp = 0;
    return EmSetDying(u, kDieBlast);
  }
  if (Burning(u)) return;
  if (u->aiFlags & EM_AI_PARTNER_HELD) {
    EmDamageEffects(u, 0);
    return EmSetDamage(u, kDropPartner);
  }
  if (LowPosture(u, !Alive(u) && j == EM_JOINT_HEAD && !strong, 0)) return;
  if (Alive(u)) {
    if (!strong && EmCommonMayRevive(u)) return;
    EmDamageEffects(u, 0);
    if (LyingPosture(u)) return;
    if (j == EM_JOINT_CORE) return EmSetDamage(u, kTurnCore);
    if (EmArmoured(u)) return EmSetDamage(u, kTurnArmoured);
    if (u->variant == 2) return EmSetDamage(u, j == EM_JOINT_HEAD ? kHeadFlinch : kTurnVariant2);
    if (u->variant == 22) {
      if (j != EM_JOINT_HEAD && Byte() % 10 <= 4) return;
      return EmSetDamage(u, kFlinch);
    }
    // Only kind 28 is graded by joint below; every other blast knocks a living enemy down.
    if (kind != 28) return EmSetDamage(u, kKnockDown);
    if (Legs(j)) return EmSetDamage(u, kFlinch);
    if (j != EM_JOINT_HEAD || u->em60Object.Get()) return EmSetDamage(u, kKnockDown);
    if (EmHasHeadProp(u) && u->familyStyle == 1) {
      if ((Byte() & 3u) != 0) EmSetDamage(u, kKnockDown);
      return;
    }
    return EmSetDamage(u, kHeadFlinch);
  }
  // A strong blast gives no chance of revival.
  if (!strong && EmCommonMayRevive(u)) return;
  Kill(u);
  if (u->variant == 2 || EmArmoured(u)) {
    EmDamageEffects(u, 0);
    return EmSetDying(u, kDieStanding);
  }
  const bool close = EmCommonHitDistance2(u) < kClose2;
  const bool blastable = u->heldKind != 4 && u->startKind != kStartNoBlast;
  // Tearing the body apart takes a hit within 1000 and kind 13, 19 or 41. Kind 18 is strong too
  // but ends in the knock-down below.
  if (close && blastable && EmRoom() != kRoomNoBurst && u->variant != 26 && In(kind, {13, 19, 41}))
    return EmSetDying(u, kDieBlast, 1);
  if (j == EM_JOINT_HEAD && !strong)
    HeadKill(u);
  else
    EmDamageEffects(u, 0);
  // In this room kind 13 gives the blast death at any distance, after the effects or head kill
  // above have run.
  if (EmRoom() == kRoomBlastKeep && blastable && u->variant != 2 && !EmArmoured(u) && u->variant != 26 && kind == 13)
    return EmSetDying(u, kDieBlast, 1);
  EmSetDamage(u, kKnockDown);
}

void EmReactStrike(EmCommon* u) {
  EmHitRecord& hit = u->hitRecord;
  EmHitSetTimer(&hit, 0, 8);
  const int j = EmReactHitJoint(u);
  Sound(u, ((j == EM_JOINT_HEAD || j == EM_JOINT_CORE) && EmHasHeadProp(u)) ? 131 : 12, u->position);
  // Kind 37 throws the enemy away before the strike effect, the burning test and the postures, so
  // none of them can stop it.
  if (hit.kind == 37) return EmSetDamage(u, kBlownAway);
  EmStrikeEffect(u);
  if (Burning(u)) return;
  const uint32_t f = u->aiFlags;
  const bool alive = Alive(u);
  const bool kind5 = g_SystemWork->game.playerKind == 5;
  if (f & EM_AI_PARTNER_HELD) return EmSetDamage(u, kDropPartner);
  if (f & EM_AI_POSTURE_5) {
    // A living variant 22 is not moved from this posture by a strike; a dead one falls like the
    // others.
    if (!(alive && u->variant == 22)) EmSetDamage(u, kFallBack);
    return;
  }
  if (f & EM_AI_POSTURE_6) {
    if (!(alive && u->variant == 22)) EmSetDamage(u, kFallClimb);
    return;
  }
  if (f & EM_AI_POSTURE_4_SURVIVE) {
    if (!alive) EmSetDamage(u, kKnockDown);
    return;
  }
  if (f & EM_AI_POSTURE_4) return EmSetDamage(u, kKnockDown);
  if (f & EM_AI_POSTURE_8) return kind5 ? EmSetDamage(u, kStruck) : EmSetDamage(u, kKnockDown, 1);
  if (alive) {
    if (LyingPosture(u)) return;
    if (hit.kind == 36) return EmSetDamage(u, kFlinch);
    return kind5 ? EmSetDamage(u, kStruck) : EmSetDamage(u, kKnockDown, 1);
  }
  // A fatal strike tries the head whichever joint was struck. The result is not needed, since the
  // body falls either way.
  EmHeadDestroy(u, 0, false);
  if (OnTheMove(u) && Legs(j)) return EmSetDamage(u, kLegHit);
  EmSetDamage(u, kKnockDown, 1);
}

// Every kind starts as a shot and the loops then replace single rows, so a kind that no loop
// names, such as 9 or 16, stays with EmReactShot. The highest index written is 48, so
// EM_DAMAGE_KINDS must be at least 49.
const std::array<EmReactChooser, EM_DAMAGE_KINDS> EmReactionTable = [] {
  std::array<EmReactChooser, EM_DAMAGE_KINDS> t{};
  t.fill(EmReactShot);
  for (uint32_t k : {0, 20, 34, 35, 36, 37}) t[k] = EmReactStrike;
  for (uint32_t k : {7, 8, 33}) t[k] = EmReactRanged;
  for (uint32_t k : {5, 6, 13, 15, 18, 19, 28, 41, 44, 45, 48}) t[k] = EmReactBlast;
  for (uint32_t k : {23, 42}) t[k] = EmCommonDecideDamage;
  for (uint32_t k : {46, 47}) t[k] = EmCommonDecideDie;
  return t;
}();

// ---- Head destruction and the revival ------------------------------------------------------------------

namespace {
bool HeadExcluded(const EmCommon* u) {
  if (In(u->variant, {6, 10, 13, 2, 26}) || EmRoom() == kRoomNoBurst || u->heldKind == 4) return true;
  if ((u->placeFlags & EM_PLACE_HEAD_ARMOUR) && (u->familyStyle == 1 || u->familyStyle == 2)) return true;
  // A headless enemy has nothing left to burst, unless a head prop is still joined.
  return EmHeadless(u) && !EmHasHeadProp(u);
}
bool RevivalRoom(const EmCommon* u) {
  // A fixed limit of two, on top of the limit by rank that EmCommonMayRevive has already tested.
  return (u->placeFlags & kPlaceRevives) && !EmHasHeadProp(u) &&
         EmSharedGetCount(u->sharedCounters, EM_SHARED_REVIVALS) < 2;
}
void PlainCry(EmCommon* u) {
  // The voices are stopped before sound 7 is requested, so that the stop does not cut off the new
  // cry.
  EmCommonStopVoices(u);
  Sound(u, 7, u->position);
  EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 160, 0, u->effectGroups[0], u);
}
// Steps 4 to 13 of a head destruction (revival: the revival path of kind 2).
void DestroyHead(EmCommon* u, int kind, bool revival) {
  EmCommonStopVoices(u);
  Sound(u, 7, u->position);
  u->aiFlags |= EM_AI_HEAD_DESTROYED;
  if (revival) {
    // The revival path counts itself in the shared counter, waits 1, 31 or 61 (a draw of 200
    // leaves 2, so 1 + 60) and restores hp. Kill is left out, so no kill is recorded and no drop
    // or score given.
    u->sharedCounted = 1;
    EmSharedAdd(u->sharedCounters, EM_SHARED_REVIVALS, 1);
    u->reviveDelay = 1 + 30 * (Byte() % 3);
    u->hp = 3000;
  } else {
    Kill(u);
  }
  EmSetHead(u, 1);
  const auto effect = [u](int n) {
    EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, n, 0, u->effectGroups[0], u);
  };
  if (kind == 3) {
    effect(120);
  } else if (EmSharedTest(u->sharedCounters, EM_SHARED_BURST_PAUSE)) {
    // Only the full burst, effect 3, starts the shared pause. While the pause tests true, other
    // heads that burst show effect 52, and kind 3 neither reads nor starts it.
    effect(52);
  } else {
    EmSharedSet(u->sharedCounters, EM_SHARED_BURST_PAUSE, 45);
    effect(3);
  }
  effect(6);
  EmEffectPortGet().EffKill(0, u->effectGroups[1], u);
  // Slot 0 is left out; slots without a node are skipped.
  for (int slot = 1; slot <= 7; ++slot)
    if (ModelData* node = u->accessory[slot].node) node->flags &= ~MODEL_DATA_FLAG8;
  EmThrowCarriedProp(u);
  EmThrowSecondProp(u);
  u->DropHeldObject();
  // The launch needs the object, so the reference is cleared only afterwards.
  if (EnemyBase* guard = u->em60Object.Get()) EmObjemPortGet().Em60Launch(guard, nullptr, 20.0f);
  u->em60Object.Clear();
}
}  // namespace

bool EmHeadDestroy(EmCommon* u, int kind, bool quiet) {
  // Only kinds 0 and 1 ask whether a burst is allowed. A refusal gives the plain cry even when
  // quiet is set, as quiet holds back only the damage effects below.
  if ((kind == 0 || kind == 1) && !EmHeadBurstAllowed(u)) {
    PlainCry(u);
    return false;
  }
  const bool revival = kind == 2 && RevivalRoom(u);
  // A revival passes without the gore setting, but not past HeadExcluded.
  if (HeadExcluded(u) || !(EmGoreOn() || revival)) {
    if (!quiet) EmDamageEffects(u, 0);
    return false;
  }
  DestroyHead(u, kind, revival);
  return true;
}

bool EmCommonMayRevive(EmCommon* u) {
  if (!(u->placeFlags & kPlaceRevives) || Alive(u) || EmHeadless(u)) return false;
  // From rank 2 on two revivals may start, below that one: at rank 1 with one already counted the
  // body stays dead.
  const uint16_t limit = EmRank() >= 2 ? 2 : 1;
  if (EmSharedGetCount(u->sharedCounters, EM_SHARED_REVIVALS) >= limit) return false;
  // Variant 8 skips the draw and always goes on; the others pass about half the time, with a
  // remainder of 0 to 4.
  if (u->variant != 8 && Byte() % 10 >= 5) return false;
  return EmHeadDestroy(u, 2, false);
}

// Makes the same decisions as EmHeadDestroy with kind 0 and quiet false, but the caller is not
// told whether the head went.
void EmHeadBurstByStrike(EmCommon* u) {
  if (!EmHeadBurstAllowed(u)) return PlainCry(u);
  if (HeadExcluded(u) || !EmGoreOn()) return EmDamageEffects(u, 0);
  DestroyHead(u, 0, false);
}
