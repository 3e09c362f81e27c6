/*
 * Picks the blow, shot or throw a member starts. EmCommonDecideAttack runs the checks in a fixed
 * order and stops at the first that answers 1, because that check has already written the new
 * routine through EmSetMove. A check goes from cheap gates (held kind, cooldown, shared values)
 * through reach and angle to the wall test. A check that answers 0 lets the next one try within
 * the same call.
 */
#include "prog/enemy/family/decide/em_attack.h"

#include <cmath>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kDeg22_5 = 0.3926991f, kDeg25 = 0.43633232f, kDeg45 = 0.7853982f, kDeg60 = 1.0471976f;
// The status2 value is a bit mask, while the other two are flag numbers for StatFlagTest, so they
// cannot be swapped.
enum : uint32_t { kStatus2NoAttacks = 0x200000u, kStatusNoHeldAttacks = 68, kStatusPartnerSwing = 72 };
enum : uint16_t { kRoomNoThrows = 0x100, kRoomStairs = 0x11C, kRoomHeldBarred = 0x21B };
// kSeeMask contains kWallMask plus one more bit, so the line of a shot is tested against more than
// that of a blow.
enum : uint32_t { kWallMask = 0x4000, kSeeMask = 0x404000, kPlaceFarThrow = 0x10000, kPlaceAware = 0x40 };
// The placement flags under which held kind 7 swings rather than lunges.
enum : uint32_t { kPlaceNoLunge = 0x80000 | 0x1000 | 0x200 | 0x100 };
// Sub-states of main routine 1. Value 38 serves both the first guard bash and the swing, so
// routine[1] alone does not tell them apart.
enum : uint8_t {
  kMoveGuardBashA = 38, kMoveGuardBashB = 39, kMoveSwing = 38, kMoveLunge = 40, kMoveStab = 41, kMoveChop = 42,
  kMoveHeavy = 47, kMoveHeavyGore = 49, kMoveShoot = 35, kMoveThrowLit = 33, kMoveThrowSpear = 34,
  kMoveRangedThrow = 36, kMoveThrowFuse = 37,
};

bool TokensFree(const EmCommon* u) { return !EmSharedTest(u->sharedCounters, 6); }

// No mount, no head prop, not headless, no cooldown and the attack token free.
bool CommonGuards(const EmCommon* u) {
  // The token is demanded here even of a member with ignoreAttackToken; that flag only gets it
  // past the gate in EmCommonDecideAttack.
  return !EmHasMountOrProp(u) && !EmHeadless(u) && u->attackCooldown == 0 && TokensFree(u);
}

// A null unit counts as not clear, so callers may pass the player or partner pointer untested.
bool ClearAbove(const EmCommon* u, const ModelObject* other, uint32_t mask) {
  return other && EmWallsClearAbove(u, other, 1500.0f, mask);
}

// The player in sight within 45 degrees, within the height and the radius (the second radius while he
// has turned away), and on screen below rank 4.
bool PlayerReach(EmCommon* u, float height, float radius, float turnedRadius) {
  if (!EmSees(u) || u->yawToPursuit[1] > kDeg45 || std::fabs(EmPlayerHeightDiff(u)) > height) return false;
  // The larger radius wins, so turning away can only lengthen the reach: with 2000 and 4500 a
  // member at 3000 strikes only a player who has turned away.
  const float r = EmPlayerTurnedAway(u) ? std::fmax(radius, turnedRadius) : radius;
  if (u->playerDist2 > r * r) return false;
  return EmRank() >= 4 || EmOnScreen(u);
}

// The partner gets no longer radius for turning away and no on-screen rule. The distance is flat,
// so height is limited separately.
bool PartnerReach(EmCommon* u, float height, float radius) {
  const ModelObject* partner = g_PartnerUnit;
  return partner && EmSeesPartner(u) && u->yawToPartner[1] <= kDeg45 &&
         std::fabs(partner->position.y - u->position.y) <= height && u->partnerFlatDist2 <= radius * radius;
}

// Ranks 0 and 1, unless holding already: half the time the attack becomes a 30-frame hold.
bool HoldBack(EmCommon* u) {
  // Draws 5 to 9 lead to the hold. A member already holding skips the draw and attacks, so it
  // cannot be held back twice in a row.
  if (EmRank() > 1 || EmInMove(u, EM_MOVE_HOLD) || MathRand() % 10 < 5) return false;
  u->attackCooldown = 30;
  EmSetMove(u, EM_MOVE_HOLD);
  return true;
}

// Answers 1 so that a check can end on it. With tokens false the rank counters are left alone, as
// for the blow at the partner in EmTryHeld4Attack.
int Attack(EmCommon* u, uint8_t sub, bool tokens = true) {
  EmSetMove(u, sub);
  if (tokens) EmCommonRankCounters();
  return 1;
}

// Measured from the unit's present rotation, not from the stored yaw that PlayerReach uses.
bool PlayerWithin(const EmCommon* u, float halfAngle) {
  return g_PlayerUnit && std::fabs(MathYawDelta(&u->position, &g_PlayerUnit->position, u->rotation.y)) <= halfAngle;
}

// A blade of held kind 1 or 6.
int Blade(EmCommon* u, uint8_t kind, uint8_t sub) {
  if (u->heldKind != kind || !EmHolds(u) || !CommonGuards(u) || !PlayerReach(u, 1500.0f, 2000.0f, 4500.0f) ||
      !ClearAbove(u, g_PlayerUnit, kWallMask))
    return 0;
  return HoldBack(u) ? 1 : Attack(u, sub);
}

// Held kinds 8 and 12: a throw from a clear spot, or a step aside first when a member stands in line.
int ThrowHeld(EmCommon* u, uint8_t kind, uint8_t sub) {
  if (u->heldKind != kind || !EmHolds(u)) return 0;
  // Answering 0 after the drop lets EmCommonDecideAttack go on to the later checks in the same
  // call.
  if (u->placeFlags & kPlaceAware) {
    u->DropHeldObject();
    return 0;
  }
  if (EmRoom() == kRoomNoThrows || EmHasMountOrProp(u) || EmHeadless(u) || !EmPlayerInView(u)) return 0;
  if (!u->ignoreAttackToken && !(u->aiFlags & EM_AI_HUNTING)) return 0;
  // Tested before the distance, so a blocked thrower steps aside even when the player is beyond
  // 30000.
  if (EmAllyInLineOfFire(u)) {
    EmSetMove(u, EM_MOVE_REPOSITION, static_cast<uint8_t>(MathRand() & 1u));
    return 1;
  }
  if (u->playerDist2 > 30000.0f * 30000.0f) return 0;
  EmSetMove(u, sub);
  return 1;
}

// From rank 4 on, neither an ally in the line nor being off screen stops the throw.
bool ThrowClearOfAllies(EmCommon* u) { return EmRank() >= 4 || (!EmAllyInLineOfFire(u) && EmOnScreen(u)); }

}  // namespace

// Spreads the throws over 16 frames: set number 19 has the low bits 3 and gets frames 3, 19, 35
// and so on. Set numbers 16 apart share a slot.
bool EmCommonThrowSlot(const EmCommon* u) {
  return (g_SystemWork->game.frameCounter & 0xFu) == (u->setNumber & 0xFu);
}

int EmCommonDecideAttack(int flag, EmCommon* u) {
  if (!flag && EmTryBackOff(u)) return 1;
  if (u->attackDelay || (!u->ignoreAttackToken && !TokensFree(u)) || (g_SystemWork->game.status2 & kStatus2NoAttacks))
    return 0;
  if (EmCommonCheckMountAttack(u)) return 1;
  // The mount attack above is all a mounted member gets. An armoured one may go on with a head
  // prop. Variant 22 leaves here; EmChooseAction gives it its own move.
  if (EmHasMount(u) || (EmHasHeadProp(u) && !EmArmoured(u)) || u->variant == 22) return 0;
  // The order sets the preference: held kind 6 tries its close blow before the leap attack, whose
  // range starts at 3000 or 4500.
  if (EmTrySwingAttackB(u) || EmTrySwingAttack(u) || EmTryHeld1Attack(u) || EmTryHeld6Attack(u) ||
      EmTryPropSwing(u) || EmTryPropThrow(u) || EmTryHeld8Attack(u) ||
      EmTryHeld12Attack(u) || EmTryShoot(u) || EmTryLeapAttack(u) || EmTryRushAttack(u))
    return 1;
  if (EmRoom() == kRoomHeldBarred && StatFlagTest(kStatusNoHeldAttacks)) return 0;
  return EmTryHeld4Attack(u) || EmTryGrabPlayer(u) || EmTryGrabPartner(u) ? 1 : 0;
}

int EmTrySwingAttackB(EmCommon* u) {
  if (!CommonGuards(u) || !u->em60Object.Get()) return 0;
  // Only the unit being chased is tested; the other is not struck even when it stands nearer.
  const bool reach = EmChasesPartner(u) ? PartnerReach(u, 1500.0f, 2000.0f) && ClearAbove(u, g_PartnerUnit, kWallMask)
                                       : PlayerReach(u, 1500.0f, 2000.0f, 4300.0f) && ClearAbove(u, g_PlayerUnit, kWallMask);
  if (!reach) return 0;
  if (HoldBack(u)) return 1;
  // Only held kind 11 has both bashes, half the time each.
  return Attack(u, u->heldKind == 11 && (MathRand() & 1u) ? kMoveGuardBashA : kMoveGuardBashB);
}

int EmTrySwingAttack(EmCommon* u) {
  if (EmHeadless(u) || EmHasMountOrProp(u)) return 0;
  const uint8_t k = u->heldKind;
  const bool swingKind = k == 2 || k == 3 || k == 5 || k == 7 || k == 10 || k == 11 || k == 15 || k == 16;
  const bool bareSwinger = u->variant == 2 || u->variant == 24;
  // A swing kind must really be in hand. Variants 2 and 24 swing without one, but only while their
  // held kind is not on the list.
  if (swingKind ? !EmHolds(u) : !bareSwinger) return 0;
  if (u->attackCooldown || !TokensFree(u)) return 0;
  // The lunge lengthens the reach to the player from 1700 to 2500; against the partner it changes
  // only the move.
  const bool lunge = k == 7 && !(u->placeFlags & kPlaceNoLunge) && EmRoom() != kRoomStairs;
  bool reach;
  if (EmChasesPartner(u)) {
    // Without this flag only the two bare swinging variants strike at the partner.
    if (!bareSwinger && !StatFlagTest(kStatusPartnerSwing)) return 0;
    reach = PartnerReach(u, 1500.0f, 1500.0f) && ClearAbove(u, g_PartnerUnit, kWallMask);
  } else {
    reach = PlayerReach(u, 1500.0f, lunge ? 2500.0f : 1700.0f, 4000.0f) && ClearAbove(u, g_PlayerUnit, kWallMask);
  }
  if (!reach) return 0;
  if (HoldBack(u)) return 1;
  return Attack(u, lunge ? kMoveLunge : kMoveSwing);
}

int EmTryHeld1Attack(EmCommon* u) { return Blade(u, 1, kMoveStab); }
int EmTryHeld6Attack(EmCommon* u) { return Blade(u, 6, kMoveChop); }

int EmTryHeld4Attack(EmCommon* u) {
  if (u->heldKind != 4 || !EmHolds(u) || !CommonGuards(u)) return 0;
  if (EmChasesPartner(u)) {
    if (!PartnerReach(u, 500.0f, 1500.0f) || !ClearAbove(u, g_PartnerUnit, 0)) return 0;
    return Attack(u, kMoveHeavy, false);
  }
  // HoldBack is not asked, so the low ranks do not hesitate with held kind 4.
  if (!PlayerReach(u, 500.0f, 1500.0f, 4000.0f) || !ClearAbove(u, g_PlayerUnit, 0)) return 0;
  // Draws 0 to 69 of 100 give the gore move; with gore off no number is drawn.
  const bool gore = EmGoreOn() && MathRand() % 100 < 70;
  return Attack(u, gore ? kMoveHeavyGore : kMoveHeavy);
}

int EmTryShoot(EmCommon* u) {
  const ModelObject* player = g_PlayerUnit;
  if (u->variant != 2 || !player || !EmPlayerInView(u) || u->playerDist2 > 30000.0f * 30000.0f ||
      !PlayerWithin(u, kDeg45))
    return 0;
  const Vec4 to{player->position.x - u->position.x, player->position.y - u->position.y,
                player->position.z - u->position.z, 0.0f};
  if (MathPitch(&to) > kDeg25) return 0;
  const ModelPart* gun = ModelGetJoint(u, 10);
  // Without joint 10 the line starts at the unit's own position.
  const Vec4 from = gun ? gun->jointWorld : u->position;
  if (!EmWallsClear(from, EmRaised(player->position, 1200.0f), kSeeMask)) return 0;
  EmSetMove(u, kMoveShoot);
  return 1;
}

int EmTryHeld8Attack(EmCommon* u) { return ThrowHeld(u, 8, kMoveThrowLit); }
int EmTryHeld12Attack(EmCommon* u) { return ThrowHeld(u, 12, kMoveThrowSpear); }

int EmTryLeapAttack(EmCommon* u) {
  const uint8_t k = u->heldKind;
  if (!(k == 2 || k == 3 || k == 5 || k == 6) || !EmHolds(u) || EmHasMountOrProp(u) || EmHeadless(u) ||
      EmRoom() == kRoomNoThrows)
    return 0;
  // ignoreAttackToken waives the frame slot only; shared values 6 and 8 must be free for everyone.
  if ((!u->ignoreAttackToken && !EmCommonThrowSlot(u)) || !TokensFree(u) || EmSharedTest(u->sharedCounters, 8)) return 0;
  if (!ThrowClearOfAllies(u) || !PlayerWithin(u, kDeg45)) return 0;
  const float d2 = u->playerDist2;
  // The flag widens the band from 4500-7000 to 3000-10000, loosens the facing angle and drops the
  // coin toss. At 8000 only a flagged member can start this move.
  if (u->placeFlags & kPlaceFarThrow) {
    if (d2 < 3000.0f * 3000.0f || d2 > 10000.0f * 10000.0f || !EmPlayerFaces(u, kDeg60)) return 0;
  } else {
    if (d2 < 4500.0f * 4500.0f || d2 > 7000.0f * 7000.0f || !EmPlayerFaces(u, kDeg22_5) || !(MathRand() & 1u)) return 0;
  }
  if (!ClearAbove(u, g_PlayerUnit, kWallMask)) return 0;
  return Attack(u, kMoveRangedThrow);
}

int EmTryRushAttack(EmCommon* u) {
  if (EmHasMountOrProp(u) || EmHeadless(u) || !EmFuseBurns(u) || !EmHolds(u) || !(u->placeFlags & kPlaceFarThrow)) return 0;
  if ((!u->ignoreAttackToken && !EmCommonThrowSlot(u)) || !TokensFree(u) || EmSharedTest(u->sharedCounters, 8)) return 0;
  if (!ThrowClearOfAllies(u) || !PlayerWithin(u, kDeg45)) return 0;
  // Same pattern as the leap attack, with a band of 3500 to 15000 and no coin toss.
  if (u->playerDist2 < 3500.0f * 3500.0f || u->playerDist2 > 15000.0f * 15000.0f || !EmPlayerFaces(u, kDeg60)) return 0;
  if (!ClearAbove(u, g_PlayerUnit, kWallMask)) return 0;
  return Attack(u, kMoveThrowFuse);
}
