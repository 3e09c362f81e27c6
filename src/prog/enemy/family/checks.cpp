/*
 * Decides, frame by frame, whether an enemy may start a roam leg, a seizure, an attack, a dodge or
 * a climb. Most functions are a chain of refusals, cheap state tests first and collision lines
 * late, and the ones that succeed usually set the move themselves with EmSetMove and return 1. The
 * grab tests confirm a seizure by a box in the enemy's frame and wall probes. Status flags and the
 * shared counters are common to the enemies, so one enemy's success holds others back. Several
 * checks change the unit as they go, so they are no pure queries.
 */
#include "prog/enemy/family/checks.h"

#include <cmath>

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kQuarter = kPi / 4.0f;

// Status flags the checks read.
enum : uint32_t {
  kStatNoSeizeA = 20, kStatNoSeizeB = 60, kStatPartnerHeld = 47, kStatPartnerHeldB = 66, kStatNoSeizeC = 72,
  kStatPlayerHeld = 48, kStatAlarm = 34, kStatNoClimb = 68,
};
enum : uint8_t {
  kSubSeizePartner = 51, kSubCarryId4 = 53, kSubCarry = 58, kSubMountAttack = 32, kSubSpecialArmour = 89,
  kSubSpecialClose = 43, kSubSpecialNear = 44, kSubSpecialFar = 45, kSubDodge = 22, kSubClimb = 60, kSubJump = 67,
};
enum : uint32_t {
  kPlaceNoGrabHeadless = 0x100000, kPlaceNoDrop = 0x400, kPlaceAimGait = 0x200, kWallMask = 0x4000,
  kClimbAttribute = 0x20, kVaultMask = 0x142010, kVaultDown = 0x40000,
};
enum : uint8_t { kPartnerNoCarry = 2, kPartnerCarriedId4 = 4 };
enum : int { kPlayerRunMain = 0, kPlayerRunSub = 3, kPlayerReadySub = 6 };

SystemWorkGame& Game() { return g_SystemWork->game; }
EmSharedHelper* Shared(const EmCommon* u) { return u->sharedCounters; }

bool HitIdle(const EnemyBase* u) { return !EmHitIsActive(&u->hitRecord); }

// The player (or partner) inside the seizing box of the enemy's frame: x -400 to 400 exclusive, y -500
// to 500, z 0 to 900.
bool InSeizeBox(const EmCommon* u, const ModelObject* victim) {
  // Tested in the enemy's own frame, so the box turns with it and covers only what lies ahead.
  const Vec4 p = EmToFrame(u, victim->position);
  return p.x > -400.0f && p.x < 400.0f && p.y >= -500.0f && p.y <= 500.0f && p.z >= 0.0f && p.z <= 900.0f;
}

// The two side probes on the second system, in a frame at the enemy turned toward the victim.
bool SideProbesClear(const EmCommon* u, const ModelObject* victim) {
  // Uses the direction to the victim, not the enemy's facing, since the way between the two has to
  // be wide enough.
  const float yaw = MathYawTo(&u->position, &victim->position);
  const float s = std::sin(yaw), c = std::cos(yaw);
  const auto at = [&](float x, float y, float z) {
    // Z runs along the yaw and x across it. At a yaw of 90 degrees, (300, 500, 500) becomes the
    // enemy's position plus (500, 500, -300).
    return Vec4{u->position.x + x * c + z * s, u->position.y + y, u->position.z - x * s + z * c, 1.0f};
  };
  return EmWallsClear(at(300, 500, 0), at(300, 500, 500)) &&
         EmWallsClear(at(-300, 500, 0), at(-300, 500, 500));
}

// The victim within pi/4 of the enemy's facing.
bool InFront(const EmCommon* u, const ModelObject* other) {
  return std::fabs(MathYawDelta(&u->position, &other->position, u->rotation.y)) <= kQuarter;
}

// heldKind alone is not enough: it counts only while the held object still resolves.
uint8_t HeldKind(const EmCommon* u) { return u->heldObject.Get() ? u->heldKind : 0; }

// A main-system hit of the frame line with its normal and attribute word.
uint32_t WallAhead(const EmCommon* u, float x, float y, float z0, float z1, Vec4* normal) {
  const Vec4 a = EmFramePoint(u, x, y, z0), b = EmFramePoint(u, x, y, z1);
  Vec4 point;
  return HitCheckLine(EmMainSystem(), &a, &b, &point, normal, 0, 0);
}

void FaceWall(EmCommon* u, const Vec4& normal) {
  // The normal points out of the wall, so its reverse is the facing: a normal of (0, 0, -1) gives
  // yaw 0, straight along +z.
  u->rotation.y = std::atan2(-normal.x, -normal.z);
  // Rebuilt at once because the caller goes on to take points in the enemy's turned frame.
  u->CalcMatrix();
}

bool PlayerRuns(const ModelObject* p) { return p->routine[0] == kPlayerRunMain && p->routine[1] == kPlayerRunSub; }

}  // namespace

// ---- Shared --------------------------------------------------------------------------------------------

void EmVibrate(uint32_t pattern) {
  // With no vibration table loaded the request is dropped.
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, pattern, 1);
}
void EmVibrateStop() { PadVibrateStop(1); }

// The cast to EnemyBase is made only when the enemy pool holds the unit; otherwise the result is
// null. Checks that need only the position read g_PlayerUnit directly.
EnemyBase* EmPlayer() { return g_PlayerUnit && g_EnemyPool.Holds(g_PlayerUnit) ? static_cast<EnemyBase*>(g_PlayerUnit) : nullptr; }
EnemyBase* EmPartner() {
  return g_PartnerUnit && g_EnemyPool.Holds(g_PartnerUnit) ? static_cast<EnemyBase*>(g_PartnerUnit) : nullptr;
}

// ---- Roaming ------------------------------------------------------------------------------------------

int EmCommonPickEmiRoamPoint(EmCommon*) {
  // Two passes without a list: the first counts the roam markers, the second walks to the drawn
  // one. With three matches and n = 1, the first match lowers n to 0 and the second is returned.
  const uint32_t count = EmiPointCount();
  int matching = 0;
  EmiPoint p;
  for (uint32_t i = 0; i < count; ++i)
    if (EmiPointGet(i, &p) && p.kind == EM_MARKER_ROAM_KIND && p.subKind == EM_MARKER_ROAM_SUBKIND) ++matching;
  if (matching == 0) return -1;
  int n = static_cast<int>(MathRand() % static_cast<uint32_t>(matching));
  // n-- stands last in the condition, so only matching markers count it down.
  for (uint32_t i = 0; i < count; ++i)
    if (EmiPointGet(i, &p) && p.kind == EM_MARKER_ROAM_KIND && p.subKind == EM_MARKER_ROAM_SUBKIND && n-- == 0)
      return static_cast<int>(i);
  return -1;
}

int EmCommonPickRoamTarget(EmCommon* u) {
  const int marker = EmCommonPickEmiRoamPoint(u);
  // Markers win over the route. Both kinds of index share one int, which works because a route
  // index is handed out only when no roam marker exists.
  if (marker >= 0) return marker;
  const int routes = RouteCount();
  if (routes <= 0) return -1;
  int index = static_cast<int>(MathRand() % static_cast<uint32_t>(routes));
  // One pick in four goes to the route point nearest the player, which draws roaming enemies his
  // way.
  if (MathRand() % 4 == 0 && g_PlayerUnit) index = static_cast<int>(RouteNearestPointOf(&g_PlayerUnit->position));
  return index;
}

Vec4 EmCommonRoamTargetPos(int index) {
  EmiPoint p;
  // The index is read as a marker first and as a route point only if it is not a roam marker. An
  // index that fits neither gives the zero vector.
  if (index >= 0 && static_cast<uint32_t>(index) < EmiPointCount() && EmiPointGet(static_cast<uint32_t>(index), &p) &&
      p.kind == EM_MARKER_ROAM_KIND && p.subKind == EM_MARKER_ROAM_SUBKIND)
    return p.position;
  Vec4 out{};
  if (index >= 0 && index < RouteCount()) RoutePointGet(index, &out);
  return out;
}

int EmCommonKeepRoamTarget(EmCommon* u, int index) {
  if (index >= 0) {
    const Vec4 at = EmCommonRoamTargetPos(index);
    // A target is kept while it is more than 1500 away and the unit has not been blocked for more
    // than 30 frames. Arriving or getting stuck both lead to a new pick.
    if (EmFlatDist2(u->position, at) > 1500.0f * 1500.0f && u->blockedFrames <= 30) return index;
  }
  return EmCommonPickRoamTarget(u);
}

int EmCommonUpdateRoamTarget(EmCommon* u) {
  u->roamIndex = EmCommonKeepRoamTarget(u, u->roamIndex);
  if (u->roamIndex < 0) return 0;
  const Vec4 goal = EmCommonRoamTargetPos(u->roamIndex);
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  // Without a next route point the unit heads straight for the goal.
  if (!RouteNextPoint(agent, &goal, &u->moveTarget, 0, nullptr)) u->moveTarget = goal;
  // Yaw and distance are measured to the next point on the way, not to the final goal. Slot 0
  // keeps the sign, slot 1 the size.
  u->yawToTarget[0] = MathYawDelta(&u->position, &u->moveTarget, u->rotation.y);
  u->yawToTarget[1] = std::fabs(u->yawToTarget[0]);
  u->targetDist2 = EmFlatDist2(u->position, u->moveTarget);
  return 1;
}

// ---- Seizing --------------------------------------------------------------------------------------------

int EmTryGrabPartner(EmCommon* u) {
  EnemyBase* partner = EmPartner();
  // Kind 4 is the running tool, which has catches of its own.
  if (!partner || u->bodyLink2.Get() || HeldKind(u) == 4 || StatFlagTest(kStatNoSeizeA) || StatFlagTest(kStatNoSeizeB))
    return 0;
  if (u->em60Object.Get() || u->variant == 2 || u->variant == 10 || u->variant == 13 || u->variant == 24) return 0;
  if (StatFlagTest(kStatPartnerHeld) || StatFlagTest(kStatNoSeizeC) || EmSharedTest(Shared(u), EM_SHARED_SPECIAL))
    return 0;
  if (u->attackCooldown != 0 || partner->hp <= 0 || !(u->aiFlags & EM_AI_SEES_PARTNER)) return 0;
  // 1210000 is 1100 squared; the distance is kept squared to spare a root.
  if (std::fabs(partner->position.y - u->position.y) > 300.0f || u->partnerFlatDist2 > 1210000.0f) return 0;
  if (!EmMainClear(EmRaised(u->position, 1500), EmRaised(partner->position, 1500))) return 0;
  // Only starts the move. The held flags are set in EmGrabTestPartner, once the partner really is
  // in reach.
  EmSetMove(u, kSubSeizePartner, 1);
  return 1;
}

int EmGrabTestPlayer(EmCommon* u) {
  EnemyBase* player = EmPlayer();
  // A player whose hit record is active cannot be seized, which keeps two hits from overlapping.
  if (!player || !HitIdle(player) || Game().playerHp <= 0) return 0;
  if (u->hp <= 0 || !(u->flags & EM_FLAG_DRAWN) || !(u->aiFlags & EM_AI_SEES_PLAYER)) return 0;
  if (u->grabCooldown > EM_GRAB_COUNTDOWN_MAX || StatFlagTest(kStatPlayerHeld)) return 0;
  if ((u->aiFlags & EM_AI_HEAD_DESTROYED) && (u->placeFlags & kPlaceNoGrabHeadless)) return 0;
  if (!InSeizeBox(u, player)) return 0;
  if (!EmWallsClear(EmRaised(u->position, 500), EmRaised(player->position, 500))) return 0;
  // Checked after the direct line: a gap that lets one line through may still be too narrow for
  // the seizure.
  if (!SideProbesClear(u, player)) return 0;
  // Both records get a timer once all tests have passed. No move is set here, so the caller has to
  // start the catch when it gets 1.
  EmHitSetTimer(&player->hitRecord, 0, 2);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EmVibrate(7);
  EmSharedSet(Shared(u), EM_SHARED_SPECIAL, 30);
  EmSharedSet(Shared(u), EM_SHARED_SPECIAL_B, 120);
  return 1;
}

int EmGrabTestPartner(EmCommon* u) {
  EnemyBase* partner = EmPartner();
  if (!partner || partner->id == kPartnerNoCarry || !HitIdle(partner) || partner->hp <= 0 || u->hp <= 0) return 0;
  if (!(u->flags & EM_FLAG_DRAWN) || !(u->aiFlags & EM_AI_SEES_PARTNER)) return 0;
  if (StatFlagTest(kStatPartnerHeld) || StatFlagTest(kStatNoSeizeC) || StatFlagTest(kStatNoSeizeA) ||
      StatFlagTest(kStatNoSeizeB) || (u->aiFlags & EM_AI_HEAD_DESTROYED))
    return 0;
  if (!InSeizeBox(u, partner)) return 0;
  EmHitSetTimer(&partner->hitRecord, 0, 2);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  const Vec4 a = EmRaised(u->position, 500), b = EmRaised(partner->position, 500);
  if (!EmMainClear(a, b) || !EmWallsClear(a, b) || !SideProbesClear(u, partner))
    return 0;
  // From here on EmTryGrabPartner and this test refuse other enemies, as both read the first flag.
  StatFlagSet(kStatPartnerHeld);
  StatFlagSet(kStatPartnerHeldB);
  u->orderKind = 0;
  // Id 4 has a carry move of its own and does not get the EM_AI_PARTNER_HELD flag.
  if (partner->id == kPartnerCarriedId4) {
    EmSetMove(u, kSubCarryId4);
  } else {
    u->aiFlags |= EM_AI_PARTNER_HELD;
    EmSetMove(u, kSubCarry);
  }
  return 1;
}

int EmCommonHeldStrike(EmCommon* u) {
  ModelObject* held = u->heldObject.Get();
  // The strike exists only on frames where the motion raises its blow event.
  if (!held || !(u->motion.current.events & 0x1)) return 0;
  EmAttackParam attack{500.0f, 0, 9999, EM_ATTACK_KILL, 0, 0};
  struct Segment {
    float z0;
    bool raised;
  };
  // Three lines in the held object's frame, all ending at z -1000: from 500 in front, from the
  // origin, and from -200 with the start moved to 500 above the enemy's position. The first line
  // that hits decides.
  const Segment segments[3] = {{500.0f, false}, {0.0f, false}, {-200.0f, true}};
  for (int i = 0; i < 3; ++i) {
    Vec4 from = EmFramePoint(held, 0.0f, 0.0f, segments[i].z0);
    if (segments[i].raised) from.y = u->position.y + 500.0f;
    const Vec4 to = EmFramePoint(held, 0.0f, 0.0f, -1000.0f);
    const int hit = EmAttackAlong(&attack, from, to, 0);
    if (hit & 1) {
      // Health is written as 1, not 0, so the player is still alive when a catch follows;
      // EmMoveToolCatch goes to its kill step as soon as health is 0.
      Game().playerHp = 1;
      if (EnemyBase* p = EmPlayer()) EmHitSetTimer(&p->hitRecord, 0, 128);
      EmHitSetTimer(&u->hitRecord, 0, 128);
      EmVibrate(i == 2 ? 13 : 7);
      return 1;
    }
    // The player bit is tested first, so he takes precedence when one line meets both. A partner
    // hit returns 0, since 1 stands for the player.
    if (hit & 2) {
      if (EnemyBase* partner = EmPartner()) EmApplyDamage(partner, 9999, 0);
      return 0;
    }
  }
  return 0;
}

int EmCommonSwingHitPartner(EmCommon* u) {
  EnemyBase* partner = EmPartner();
  if (!partner || partner->hp < 1 || !HitIdle(partner) || u->swingHitDone || Game().costume == 2) return 0;
  const Vec4 p = EmToFrame(u, partner->position);
  if (p.x < -500.0f || p.x > 500.0f || p.z < 0.0f || p.z > 3500.0f || p.y < -500.0f || p.y > 1500.0f) return 0;
  // Limits a swing to one hit on the partner. Nothing here clears it, so the move has to do that
  // when a new swing begins.
  u->swingHitDone = 1;
  SndSeRequest(EM_SOUND_CATEGORY, 143, &partner->position.x, u->id, 0, &partner->flags);
  EmSharedSet(Shared(u), EM_SHARED_BACK_OFF, 30);
  EmEffectSpawn(partner, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 40, 0, 0, partner);
  // The blow has no damage and serves to find the shape that was touched. Sound and effect have
  // already been played, so they come even if no shape is found.
  const EmAttackParam touch{300.0f, 0, 0, 0, 0, 0};
  const Vec4 from = EmRaised(partner->position, 1300);
  if (HitShape* shape = EmAttackTestPartner(&touch, &u->position, &from))
    EmHitSet(&partner->hitRecord, 0, 10, 24, &u->position, static_cast<int32_t>(shape->lastDistance[0]), shape);
  return 1;
}

// ---- Attacks and reactions ------------------------------------------------------------------------------

void EmCommonRankCounters() {
  const uint8_t rank = Game().rank;
  EmSharedHelper* shared = EmSharedGet();
  if (rank <= 3) {
    EmSharedSet(shared, EM_SHARED_SPECIAL, 60);
    EmSharedSet(shared, EM_SHARED_SPECIAL_B, 120);
  } else if (rank <= 9 && (Game().currentRoom >> 8) <= 2) {
    EmSharedSet(shared, EM_SHARED_SPECIAL, 30);
    EmSharedSet(shared, EM_SHARED_SPECIAL_B, 120);
  }
}

int EmCommonCheckMountAttack(EmCommon* u) {
  if (u->variant == 10 || u->variant == 13) return 0;
  EnemyBase* mount = u->bodyLink2.Get();
  ModelObject* prop = u->bodyLink.object.Get();
  if ((!mount && !prop) || u->attackCooldown != 0 || EmSharedTest(Shared(u), EM_SHARED_SPECIAL)) return 0;
  // A prop or mount that is present has to be ready as well; with both present, both must pass.
  if ((prop && !EmObjectPortGet().ObjEnemyPropFlagA(prop)) || (mount && !EmTypePortGet().Em25IsExposed(mount))) return 0;
  // A mount takes precedence over the prop in choosing the reach, which applies to the player
  // only. A partner target has a fixed 1500.
  const float reach = mount ? (u->mountCounter > 0 ? 1300.0f : 3500.0f) : (u->familyStyle == 1 ? 2000.0f : 3000.0f);
  EnemyBase* partner = EmPartner();
  if (u->aiFlags & EM_AI_PARTNER_TARGET) {
    if (!partner || !(u->aiFlags & EM_AI_SEES_PARTNER) || u->partnerFlatDist2 > 1500.0f * 1500.0f) return 0;
    if (std::fabs(partner->position.y - u->position.y) > 1500.0f || u->yawToPartner[1] > kQuarter) return 0;
    if (!EmWallsClear(EmRaised(u->position, 1500), EmRaised(partner->position, 1500), kWallMask)) return 0;
  } else {
    const ModelObject* player = g_PlayerUnit;
    if (!player || !(u->aiFlags & EM_AI_SEES_PLAYER) || u->playerDist2 > reach * reach) return 0;
    if (std::fabs(player->position.y - u->position.y) > 1500.0f || u->yawToPursuit[1] > kQuarter) return 0;
    if (!EmWallsClear(EmRaised(u->position, 1500), EmRaised(player->position, 1500))) return 0;
  }
  EmSetMove(u, kSubMountAttack);
  // Called once the move is set, so that the next enemy finds EM_SHARED_SPECIAL running and waits.
  EmCommonRankCounters();
  return 1;
}

int EmTryPropSwing(EmCommon* u) {
  if ((u->variant != 10 && u->variant != 13) || !(u->aiFlags & EM_AI_HUNTING) || u->attackCooldown != 0) return 0;
  if (EmSharedTest(Shared(u), EM_SHARED_SPECIAL) || !(u->aiFlags & EM_AI_SEES_PLAYER)) return 0;
  if (u->yawToPursuit[1] > kQuarter || std::fabs(u->pursuitPoint.y - u->position.y) > 1500.0f) return 0;
  if (EmFlatDist2(u->position, u->pursuitPoint) > 1400.0f * 1400.0f) return 0;
  if (!EmWallsClear(EmRaised(u->position, 1500), EmRaised(u->pursuitPoint, 1500), kWallMask)) return 0;
  // A part in state 4 changes the attack, and that one leaves the shared counters untouched.
  if (u->partStates[0] == 4 || u->partStates[1] == 4) {
    EmSetMove(u, kSubSpecialArmour);
  } else {
    EmSetMove(u, kSubSpecialClose);
    EmCommonRankCounters();
  }
  return 1;
}

int EmTryPropThrow(EmCommon* u) {
  if ((u->variant != 10 && u->variant != 13) || !(u->aiFlags & EM_AI_HUNTING)) return 0;
  if (u->attackCooldown != 0 || u->throwPause != 0 || EmSharedTest(Shared(u), EM_SHARED_SPECIAL)) return 0;
  if ((u->aiFlags & EM_AI_PARTNER_TARGET) && EmPartner()) return 0;
  const ModelObject* player = g_PlayerUnit;
  if (!player || std::fabs(player->position.y - u->position.y) > 1500.0f) return 0;
  // Too near for a throw under 3500, too far over 15000; the near limit leaves close range to
  // EmTryPropSwing.
  if (u->playerDist2 < 3500.0f * 3500.0f || u->playerDist2 > 15000.0f * 15000.0f) return 0;
  // One try in four is given up unless the alarm flag is set. The pause of 150 then blocks further
  // tries, so the draw is not simply repeated on the next frame.
  if (MathRand() % 4 == 0 && !StatFlagTest(kStatAlarm)) {
    u->throwPause = 150;
    return 0;
  }
  if (!EmMainClear(EmRaised(u->position, 1500), EmRaised(player->position, 1500))) return 0;
  // Beyond 5000 the far throw is certain. Nearer it is an even draw: at 4000 the draws 5 to 9 of
  // ten give the far one. The 3000 limit is already met here, as nothing under 3500 gets this far.
  const bool far = u->playerDist2 > 5000.0f * 5000.0f || (u->playerDist2 > 3000.0f * 3000.0f && MathRand() % 10 >= 5);
  EmSetMove(u, far ? kSubSpecialFar : kSubSpecialNear);
  EmCommonRankCounters();
  return 1;
}

int EmTryPassEvade(EmCommon* u) {
  const ModelObject* player = g_PlayerUnit;
  if (!player || !PlayerRuns(player) || u->em60Object.Get() || u->bodyLink.object.Get() || u->bodyLink2.Get()) return 0;
  if ((u->aiFlags & EM_AI_HEAD_DESTROYED) || !InFront(u, player)) return 0;
  // The enemy's place in the running player's frame: 1500 to 5000 ahead and 500 to 3000 to the
  // side, so he is about to run past and not into it.
  const Vec4 p = EmToFrame(player, u->position);
  const float side = std::fabs(p.x);
  if (p.z < 1500.0f || p.z > 5000.0f || side < 500.0f || side > 3000.0f) return 0;
  EmSetMove(u, kSubDodge);
  return 1;
}

int EmCommonPlayerRunsAt(const EmCommon* u) {
  const ModelObject* player = g_PlayerUnit;
  if (!player || !PlayerRuns(player) || Game().rank < 4 || !InFront(u, player)) return 0;
  // Only the sideways distance from the player's running line counts, up to 1500 on either side.
  return std::fabs(EmToFrame(player, u->position).x) <= 1500.0f ? 1 : 0;
}

int EmPlayerAimsAt(EmCommon* u) {
  ModelObject* player = g_PlayerUnit;
  if (!player || player->routine[0] != kPlayerRunMain || player->routine[1] != kPlayerReadySub) return 0;
  if (u->playerDist2 > 8000.0f * 8000.0f || !(u->aiFlags & EM_AI_HUNTING)) return 0;
  if (u->bodyLink2.Get() || u->bodyLink.object.Get() || (u->aiFlags & EM_AI_HEAD_DESTROYED)) return 0;
  if (Game().rank <= 3 || u->em60Object.Get() || u->variant == 2 || u->variant == 10 || u->variant == 13) return 0;
  if ((u->placeFlags & kPlaceAimGait) && (u->familyStyle == 1 || u->familyStyle == 2)) return 0;
  if (Game().weaponId == 16 || !EmPlayerPortGet().PlWeaponRoundsLoaded() || !InFront(u, player)) return 0;
  const Vec4 head = EmPartPoint(u, 4, 0.0f, 150.0f, 0.0f);
  const ModelPart* hand = ModelGetJoint(player, 10);
  Mtx44 inverse;
  // Turns the enemy's head into the frame of the player's hand, or of his body if the joint is not
  // found.
  MtxInverseAffine(hand ? &hand->world : &player->world, &inverse);
  Vec4 p;
  MtxApplyPoint(&inverse, &head, &p);
  // The aim runs along the hand's negative x axis, as in EmCommonFireShot. The head has to lie on
  // that side and within 300 of the axis both ways.
  return p.x <= 0.0f && std::fabs(p.y) <= 300.0f && std::fabs(p.z) <= 300.0f ? 1 : 0;
}

// ---- Stuck against walls ---------------------------------------------------------------------------------

int EmObstacleClimbKind(EmCommon* u) {
  // Probes only on blocked frames 11, 26, 41 and so on, which spaces out the line tests and keeps
  // them off the frames of EmCommonProbeVault.
  if (u->blockedFrames % 15 != 11 || StatFlagTest(kStatNoClimb) || (!u->orderKind && u->behaviourKind == 5)) return 0;
  Vec4 normal{};
  const uint32_t wall = WallAhead(u, 0.0f, 500.0f, 0.0f, 800.0f, &normal);
  if (!wall || !(wall & kClimbAttribute)) return 0;
  // The turn and the vault point remain even if the function returns 0 further down.
  FaceWall(u, normal);
  u->vaultPoint = u->position;
  Vec4 ignored;
  // Two higher lines, 300 to each side at 1200, look for room above the obstacle. If one side is
  // blocked, the vault point moves 300 to the other; if both are, there is no climb.
  const bool right = WallAhead(u, 300.0f, 1200.0f, 0.0f, 800.0f, &ignored) != 0;
  const bool left = WallAhead(u, -300.0f, 1200.0f, 0.0f, 800.0f, &ignored) != 0;
  if (right && left) return 0;
  if (right) u->vaultPoint = EmFramePoint(u, -300.0f, 0.0f, 0.0f);
  if (left) u->vaultPoint = EmFramePoint(u, 300.0f, 0.0f, 0.0f);
  const Vec4 ahead = EmFramePoint(u, 0.0f, 0.0f, 1000.0f);
  const float floor = HitGetFloorY(EmMainSystem(), &ahead, nullptr, 600.0f, 100000.0f, 0);
  // More than 500 of drop at 1000 ahead makes it a jump (2), otherwise a climb (1).
  return floor < u->position.y - 500.0f ? 2 : 1;
}

int EmCheckObstacleClimb(EmCommon* u) {
  switch (EmObstacleClimbKind(u)) {
    case 1: u->jumpStart = u->vaultPoint, EmSetMove(u, kSubClimb); return 1;
    case 2:
      // A place that forbids drops is overruled by an order.
      if ((u->placeFlags & kPlaceNoDrop) && !u->orderKind) return 0;
      u->jumpStart = u->vaultPoint;
      EmSetMove(u, kSubJump, 1);
      return 1;
    default: return 0;
  }
}

int EmCommonProbeVault(EmCommon* u) {
  // Blocked frames 6, 21, 36 and so on.
  if (u->blockedFrames % 15 != 6) return 0;
  if (!u->carriedPropKind) {
    const ModelObject* target = (u->aiFlags & EM_AI_PARTNER_TARGET) && g_PartnerUnit ? g_PartnerUnit : g_PlayerUnit;
    // With no carried prop the vault is refused while the target is within 5000 and no more than
    // 500 below the enemy.
    if (target && MathDistSq(&target->position, &u->position) <= 5000.0f * 5000.0f &&
        target->position.y >= u->position.y - 500.0f)
      return 0;
  }
  const float length = u->em60Object.Get() ? 700.0f : 500.0f;
  for (float x : {100.0f, -100.0f}) {
    Vec4 normal{};
    const uint32_t wall = WallAhead(u, x, 500.0f, 0.0f, length, &normal);
    if (!wall || !(wall & kVaultMask)) continue;
    const float facing = MathWrapAngle(std::atan2(-normal.x, -normal.z) - u->rotation.y);
    // Walls met at more than 30 degrees off the facing are passed over, so brushing along one does
    // not start a vault.
    if (std::fabs(facing) > kPi / 6.0f) continue;
    FaceWall(u, normal);
    // The 0x40000 attribute is part of kVaultMask, so it can be the sole reason for a match; it
    // selects the other jump.
    return (wall & kVaultDown) ? 2 : 1;
  }
  return 0;
}

int EmCheckDropOff(EmCommon* u) {
  if ((u->placeFlags & kPlaceNoDrop) && !u->orderKind) return 0;
  // Spreads the floor test over four frames by set number: a unit with number 6 tests on frames 2,
  // 6, 10. The vault probe below runs regardless of this.
  if ((Game().frameCounter & 3u) == (u->setNumber & 3u)) {
    const float floor = HitGetFloorY(EmMainSystem(), &u->position, nullptr, 600.0f, 100000.0f, 0);
    // A floor more than 350 below the feet means the unit stands over an edge, so steps and slopes
    // do not trigger it.
    if (floor < u->position.y - 350.0f) {
      u->jumpStart = u->position;
      EmSetMove(u, kSubJump);
      return 1;
    }
  }
  if (u->heightToPursuit < 300.0f) return 0;
  const int probe = EmCommonProbeVault(u);
  if (probe == 0) return 0;
  u->jumpStart = u->position;
  // The last argument is 1 for a wall marked with the 0x40000 attribute, as in
  // EmCheckObstacleClimb for a drop behind the obstacle.
  EmSetMove(u, kSubJump, probe == 2 ? 1 : 0);
  return 1;
}
