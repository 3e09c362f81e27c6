/*
 * Turns a hit record into a damage figure, a reaction, effects, a voice and a score. The record's
 * source is matched to one of the unit's own shapes, which gives the part and the distance that
 * the damage rule works from. EmCommonTakeDamage only returns the figure; the two deciders then
 * read hp and choose a reaction by writing the routine bytes. They test in a fixed order: mount or
 * head prop, special postures, living member, and last the ordinary death. The last write to the
 * routine bytes wins, so each path has to stop once it has picked.
 */
#include "prog/enemy/family/damage/em_take_damage.h"

#include <cmath>

#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/seam/em_game_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/enemy/family/sense/em_frame.h"

namespace {

// Squared, to be compared with the shape's stored distance without a root; the limit is 6000
// units.
constexpr float kNear2 = 6000.0f * 6000.0f;
enum : int { kPartHead = 5, kPartCore = 37 };
// Five attribute bits; a surface with any one of them passes the ledge test.
enum : uint32_t { kAttrLedge = 0x182810, kPlaceHeadArmour = 0x200 };
// Two separate numberings: the kDie values go to EmSetDying and the kDamage values to EmSetDamage.
enum : uint8_t {
  kDieKnocked = 1, kDieFall = 2, kDamageSurvive = 4, kDamagePosture5 = 5, kDamagePosture6 = 6, kDamageLedge = 7,
  kDamageSlump = 9, kDamageLying = 10, kDamageBurn = 11, kDamageCarrying = 12, kDamageStagger = 13,
};
enum : uint16_t { kRoomLedgeA = 0x502, kRoomLedgeB = 0x51B };

bool KindIn(uint32_t k, std::initializer_list<uint32_t> kinds) {
  for (uint32_t x : kinds)
    if (x == k) return true;
  return false;
}
// The kinds whose head hits never roll the big factor.
bool PlainHeadKind(uint32_t k) {
  return KindIn(k, {0, 14, 16, 31, 32, 42}) || (k >= 20 && k <= 26) || (k >= 34 && k <= 37);
}
// The added 1 keeps a positive hit from being cut to nothing: 100 at 0.5555556 gives 55 + 1 = 56,
// and 1 stays 1. Zero and negative values pass unchanged.
int Scaled(int c, float f) { return c > 0 ? static_cast<int>(static_cast<float>(c) * f) + 1 : c; }

// The shape the record names, when it is one of the unit's own.
const HitShape* OwnShape(const EmCommon* u) {
  // Walks the chain that starts at the unit's built-in shape and compares addresses, so a shape
  // with equal contents does not match.
  for (const HitShape* s = &u->hitShape; s; s = s->next)
    if (s == u->hitRecord.source) return s;
  return nullptr;
}

// Also used on a member that still has hp, which is why hp is forced to 0 here.
void Kill(EmCommon* u) {
  u->hp = 0;
  EmRecordKill(u);
  EmUpdateDropItem(u);
  EmScoreKill(u);
}

// The reactions of the posture bits shared by both handlers: 1 when one was picked.
bool PostureReaction(EmCommon* u) {
  // The first match wins, burning before a held partner before the postures. Both deciders call
  // this before they look at hp, so a member at 0 hp gets these sub-states just as a living one
  // does.
  if (u->burnOnHitTimer) {
    u->recoverTimer = 120;
    EmSetDamage(u, kDamageBurn);
  } else if (u->aiFlags & EM_AI_PARTNER_HELD) {
    EmSetDamage(u, kDamageCarrying);
  } else if (u->aiFlags & EM_AI_POSTURE_5) {
    EmSetDamage(u, kDamagePosture5);
  } else if (u->aiFlags & EM_AI_POSTURE_6) {
    EmSetDamage(u, kDamagePosture6);
  } else {
    return false;
  }
  return true;
}

// With a head prop or a mount every hit kills it.
void PropKill(EmCommon* u) {
  Kill(u);
  EmEffectSpawn(u, -1, &u->position, nullptr, EM_EFFECT_BANK_ENEMY, 86, 0, 0, u);
  // Does nothing for a member that has a mount but no prop, or for an armoured one.
  EmCommonLoseHeadProp(0, u, 0);
  // Lying goes first because the fall over a ledge would otherwise be tried from the ground. The
  // ledge is then tried before the postures, the reverse of the deciders' order for members
  // without a prop.
  if (u->aiFlags & EM_AI_LYING) {
    EmSetDying(u, kDieKnocked);
  } else if (!EmTryFallOver(u) && !PostureReaction(u)) {
    if (u->aiFlags & (EM_AI_POSTURE_4_SURVIVE | EM_AI_POSTURE_4))
      EmSetDamage(u, kDamageSurvive);
    else
      EmSetDying(u, kDieFall);
  }
}

// Postures 4 (survivable) and 4: 1 when the posture decided (a survivable one while alive does nothing).
bool PostureFour(EmCommon* u) {
  if (u->aiFlags & EM_AI_POSTURE_4_SURVIVE) {
    if (u->hp <= 0) EmSetDamage(u, kDamageSurvive);
    return true;
  }
  // Unlike the survivable posture, this one reacts even while hp is above 0.
  if (u->aiFlags & EM_AI_POSTURE_4) {
    EmSetDamage(u, kDamageSurvive);
    return true;
  }
  return false;
}

// A live member: while a reaction runs it keeps it (the stagger word cleared); lying gives damage
// sub-state 10; else the fall over a ledge, or the stagger (the handler of kinds 46 and 47 shows the
// hit first and slumps instead while the player's weapon is in its alternative mode).
void AliveReaction(EmCommon* u, bool showHit) {
  if (u->aiFlags & EM_AI_IN_DAMAGE) {
    u->staggerReserve = 0;
  } else if (u->aiFlags & EM_AI_LYING) {
    EmSetDamage(u, kDamageLying);
  } else if (!EmTryFallOver(u)) {
    if (showHit) EmCommonHitEffectsB(u, 0);
    EmSetDamage(u, showHit && EmPlayerPortGet().PlWeaponMode() == 1 ? kDamageSlump : kDamageStagger);
  }
}

bool Wet(EmCommon* u) { return EmInWaterAtJoint(u, 0); }
bool NearCamera(const EmCommon* u) { return EmDist2(u->position, g_SystemWork->camera.eye) <= 4000.0f * 4000.0f; }
void Show(EmCommon* u, int number) { EmSpawnHitEffect(u, EM_EFFECT_BANK_ENEMY, number, 0, 0, 0); }

// Blood by the room's effect pause: while shared value 11 runs the small splash, else the big one and
// the pause starts (45 frames).
void Bleed(EmCommon* u) {
  // Four looks by distance to the camera and water. A near, dry hit shows 54 and starts the pause;
  // another hit within it shows 55 and returns before the pause is set, so a stream of hits cannot
  // prolong it.
  const bool near = NearCamera(u), wet = Wet(u);
  if (EmSharedTest(u->sharedCounters, 11)) {
    Show(u, near ? (wet ? 64 : 55) : (wet ? 62 : 53));
    return;
  }
  Show(u, near ? (wet ? 63 : 54) : (wet ? 60 : 2));
  EmSharedSet(u->sharedCounters, 11, 45);
}

// The order of the tests decides: an armoured part or a prop ends the search before any blood is
// reached. The last argument tells the two public versions apart; with it set the core has its own
// effect and armoured parts always show a spark.
void HitEffectsOf(EmCommon* u, int close, bool armoured) {
  const uint32_t k = u->hitRecord.kind;
  const int part = EmCommonHitPart(u);
  const bool blast = KindIn(k, {7, 8, 33}) && close;
  if (KindIn(k, {25, 31, 32})) return;
  if (armoured && part == kPartCore) {
    Show(u, blast ? 39 : 38);
    return;
  }
  if (EmIsArmouredPart(u, part)) {
    // Without the flag some kinds show nothing on armour, but the return below still holds, so
    // they draw no blood either.
    if (armoured || !(KindIn(k, {0, 20, 23, 42}) || (k >= 34 && k <= 37))) Show(u, blast ? 101 : 100);
    return;
  }
  if (!armoured && part == kPartHead && EmHasMountOrProp(u)) {
    Show(u, 38);
    return;
  }
  if (KindIn(k, {0, 20, 42}) || (k >= 34 && k <= 37)) return;
  if (blast) return Bleed(u);
  if (KindIn(k, {1, 2, 3, 4, 17, 28, 38, 43})) return Show(u, Wet(u) ? 59 : 1);
  if (KindIn(k, {9, 10, 40})) {
    Show(u, 135);
    // Parts count from 1 and joints from 0: part 5 becomes joint 4. Part 0, when no shape matched,
    // becomes -1.
    EmEffectSpawn(u, part > 0 ? part - 1 : -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 136, 0, 0, u);
    return;
  }
  if (KindIn(k, {11, 12, 27, 29, 39})) {
    Show(u, Wet(u) ? 61 : 12);
    // One hit in four adds a second effect.
    if ((MathRand() & 3u) == 0) Show(u, 13);
    return;
  }
  if (KindIn(k, {16, 26})) return Show(u, 41);
  Bleed(u);
}

}  // namespace

// Clearing routine[2] makes the new sub-state start at its first step; the argument waits in
// routine[3] for that sub-state to read.
void EmSetDamage(EmCommon* u, uint8_t sub, uint8_t argument) {
  u->routine[0] = EM_ROUTINE_DAMAGE, u->routine[1] = sub, u->routine[2] = 0, u->routine[3] = argument;
}

void EmSetDying(EmCommon* u, uint8_t sub, uint8_t argument) {
  u->routine[0] = EM_ROUTINE_DYING, u->routine[1] = sub, u->routine[2] = 0, u->routine[3] = argument;
}

// Returns 0 when the record names none of the unit's shapes, and the damage rule then treats the
// hit as one on no special part.
int EmCommonHitPart(const EmCommon* u) {
  const HitShape* s = OwnShape(u);
  return s ? s->joint : 0;
}

// An unmatched record gives 0, which EmCommonHitNear counts as near.
float EmCommonHitDistance2(const EmCommon* u) {
  const HitShape* s = OwnShape(u);
  return s ? s->lastDistance[0] : 0.0f;
}

bool EmCommonHitNear(const EmCommon* u) { return EmCommonHitDistance2(u) < kNear2; }

int EmCommonTakeDamage(EmCommon* u) {
  const uint32_t k = u->hitRecord.kind;
  const bool near = EmCommonHitNear(u);
  // Kinds above 48 skip the damage lookup and start from a flat 100, which the rule below still
  // scales.
  return EmCommonDamageRule(u, k > 48 ? 100 : EmGetDamage(u, k, near ? 1 : 0), k, EmCommonHitPart(u), near);
}

// The steps build on one another, so their order matters: style, variant, part, then the limits.
// With style 1 and variant 2, 100 becomes 56 and then 38 before the part is looked at.
int EmCommonDamageRule(EmCommon* u, int c, uint32_t k, int part, bool near) {
  if (u->familyStyle == 1) c = Scaled(c, 0.5555556f);
  if (u->familyStyle == 2) c = Scaled(c, 0.45454544f);
  if (u->variant == 2) c = Scaled(c, 0.6666667f);
  const bool armoured = EmIsArmouredPart(u, part) != 0;
  if (EmArmoured(u)) {
    // Kinds 13 and 18 ignore armour. For the others 100 becomes 4 on an armoured part, 200 on the
    // core and 13 elsewhere; the head rule is never reached.
    if (k != 13 && k != 18) {
      if (armoured)
        c = c > 0 ? c / 32 + 1 : c;
      else if (part == kPartCore)
        c *= 2;
      else
        c = c > 0 ? c / 8 + 1 : c;
    }
  } else if (armoured) {
    if (k != 13 && k != 18 && c > 0) c = c / 4 + 1;
  } else if (part == kPartHead) {
    // The rolls replace the factor and do not multiply it, so several lucky rolls still give 10. A
    // plain 100 becomes 120, or 240 with a mount or prop; the highest factor is 20.
    float g = (k == 9 || k == 10) ? 5.0f : 1.2f;
    if (!PlainHeadKind(k) && MathRand() % 12 == 6) g = 10.0f;
    // Values 6, 7 and 8 of nine pass, one chance in three.
    if (g_SystemWork->game.difficultyMode == 2 && EmFirepowerLevel() > 5 && MathRand() % 9 > 5) g = 10.0f;
    if (KindIn(k, {7, 8, 33}) && near && MathRand() % 3 == 1) g = 10.0f;
    if (EmHasMountOrProp(u)) g *= 2.0f;
    // Comes after the doubling on purpose of order: held kind 4 and variant 2 fall back to 1.2
    // whatever was rolled.
    if (u->heldKind == 4 || u->variant == 2) g = 1.2f;
    c = static_cast<int>(static_cast<float>(c) * g);
  } else if (EmHasMountOrProp(u)) {
    c = Scaled(c, 0.6666f);
  }
  if (u->variant == 6) c = 0;
  // Held kind 4 halves kind 11 and limits other hits to 1000, with kinds 13, 15, 18 and 46 exempt.
  // This follows the part factors, so a head hit cannot pass the limit.
  if (u->heldKind == 4) {
    if (k == 11)
      c /= 2;
    else if (!KindIn(k, {13, 15, 18, 46}) && c > 1000)
      c = 1000;
  } else if (u->variant == 2 && k == 11) {
    c /= 2;
  }
  return c > EM_DAMAGE_KILL ? EM_DAMAGE_KILL : c;
}

int EmIsArmouredPart(const EmCommon* u, int part) {
  // The head armour of the placement counts only for styles 1 and 2, and only while no head prop
  // is there.
  if ((u->placeFlags & kPlaceHeadArmour) && (u->familyStyle == 1 || u->familyStyle == 2) && part == kPartHead &&
      !EmHasHeadProp(u))
    return 1;
  switch (u->variant) {
    case 10: return part == 3 || part == 9 || part == 15 || part == 20 || part == 24;
    // Everything but the core is armoured, including part 0, so a hit with no matching shape is
    // reduced as well.
    case 13: return part != kPartCore;
    case 24: return part == 2 || part == 8 || part == 14 || part == 20 || part == 24;
    default: return 0;
  }
}

void EmCommonDecideDamage(EmCommon* u) {
  // These members keep their current routine whatever hp says; EmCommonDecideDie has no such
  // exemption.
  if (EmArmoured(u) || u->startKind == 25 || u->usedObject.Get() || u->em60Object.Get()) return;
  if (EmHasMountOrProp(u)) return PropKill(u);
  if (PostureReaction(u) || PostureFour(u)) return;
  if (u->hp > 0) return AliveReaction(u, false);
  Kill(u);
  if (u->aiFlags & EM_AI_LYING)
    EmSetDying(u, kDieKnocked);
  else if (!EmTryFallOver(u))
    EmSetDying(u, kDieFall);
}

void EmCommonDecideDie(EmCommon* u) {
  if (EmHasMountOrProp(u)) return PropKill(u);
  if (PostureReaction(u) || PostureFour(u)) return;
  if (u->hp > 0) return AliveReaction(u, true);
  Kill(u);
  if (u->aiFlags & EM_AI_LYING) {
    EmSetDying(u, kDieKnocked);
  } else if (!EmTryFallOver(u)) {
    EmSetDying(u, kDieFall);
    EmCommonHitEffectsB(u, 0);
    if (!EmTryFallOver(u)) EmSetDamage(u, kDamageSlump);
  }
}

// Returns 1 once the ledge sub-state is set, and callers must then choose nothing else. The first
// group of start kinds falls without any probing and loses all hp; the probed fall further down
// leaves hp alone, so a living member can go over too.
int EmTryFallOver(EmCommon* u) {
  switch (u->startKind) {
    case 39: case 40: case 41: case 45: case 55: case 44: case 49: {
      const uint8_t k = u->startKind;
      // A quarter turn left or right at random; start kind 55 keeps its own heading.
      const float side = k == 55 ? 0.0f : (MathRand() & 1u) ? kMathHalfPi : -kMathHalfPi;
      u->chosenYaw = MathWrapAngle(u->rotation.y + side);
      u->hp = 0;
      if (k == 39 || k == 40 || k == 41) EmRecordKill(u);
      u->flags |= EM_FLAG_DROP_DONE;
      // routine[2] is read while the arguments are worked out, before EmSetDamage clears it, so it
      // still holds the step that was interrupted.
      EmSetDamage(u, kDamageLedge, (k == 44 || k == 49) && u->routine[2] >= 4 ? 2 : 1);
      return 1;
    }
    default: break;
  }
  // Held kind 4 gets past this one time in three.
  if (u->heldKind == 4 && MathRand() % 3 != 0) return 0;
  if (u->variant == 2 || EmArmoured(u) || u->variant == 22) return 0;
  if ((EmRoom() == kRoomLedgeA && (u->placeFlags & EM_PLACE_STYLE_22)) || EmRoom() == kRoomLedgeB) return 0;
  // At ranks 7 to 9 the rolls 76 to 99 refuse the fall, 24 in 100; from rank 10 on it is always
  // refused.
  if (EmRank() > 6 && MathRand() % 100 > 75) return 0;
  if (EmRank() >= 10) return 0;
  // Tried in this order, and the first that passes both tests wins, so the back is used only when
  // the other three fail.
  static const float kProbe[4][2] = {{0, 800}, {800, 0}, {-800, 0}, {0, -800}};
  const Vec4 from = EmRaised(u->position, 500.0f);
  for (int i = 0; i < 4; ++i) {
    const Vec4 to = EmFramePoint(u, kProbe[i][0], 500.0f, kProbe[i][1]);
    Vec4 hit, normal;
    if (!(HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, 0) & kAttrLedge)) continue;
    const float toward = MathYawTo(&u->position, &to);
    // The line hit alone is not enough; the wall probe has to find the same attributes in that
    // direction.
    if (!EmCommonWallProbe(u, kAttrLedge, toward)) continue;
    // On the last probe the unit is turned away from the ledge and gets argument 0: a ledge at yaw
    // 0 gives a chosen yaw of pi. The other probes face the ledge and pass 1.
    u->chosenYaw = i == 3 ? MathWrapAngle(toward + kMathPi) : toward;
    EmSetDamage(u, kDamageLedge, i == 3 ? 0 : 1);
    return 1;
  }
  return 0;
}

void EmCommonHitEffects(EmCommon* u, int close) { HitEffectsOf(u, close, true); }
void EmCommonHitEffectsB(EmCommon* u, int close) { HitEffectsOf(u, close, false); }

void EmCommonHitVoice(EmCommon* u, int painVoice, int dyingVoice) {
  if (u->hp > 0) {
    if (!EmHeadless(u)) EmCommonVoice(u, painVoice);
    return;
  }
  if (!EmHeadless(u)) EmCommonVoice(u, dyingVoice);
  // Only a dead member with a mount or prop and no armour goes on to the head voice; the stop
  // comes first because the restart overwrites a handle.
  if (!EmHasMountOrProp(u) || EmArmoured(u)) return;
  EmCommonStopVoices(u);
  EmCommonRestartHeadVoice(u);
}

int EmCommonScoreClass(const EmCommon* u) {
  // The placement flag outranks the variant: variant 6 normally gives 4, but 2 with the flag.
  // Variants not named below give 0.
  if (u->placeFlags & EM_PLACE_STYLE_22) return 2;
  const uint8_t v = u->variant;
  if (v == 2) return 8;
  if (v == 5 || v == 6 || v == 8) return 4;
  if (v == 7 || v == 9) return 3;
  if (v == 10 || v == 13) return 5;
  if (v == 11 || v == 12) return 1;
  if ((v >= 14 && v <= 21) || (v >= 23 && v <= 25)) return 6;
  if (v == 22) return 2;
  return 0;
}

void EmScoreKill(EmCommon* u) {
  // Kill and both death routines call this for the same unit, so the mark lets only the first call
  // report.
  if (u->scoreDone) return;
  u->scoreDone = 1;
  EmGamePortGet().RaidKill(EmCommonScoreClass(u), 0);
}
