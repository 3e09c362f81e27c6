/*
 * Works out where a member heads and how far off its prey is, then offers stateless tests of
 * sight, walls and facing. EmCommonUpdateTarget runs as a chain in which later stages overwrite
 * moveTarget, yawToTarget and targetDist2: the player or partner is chosen first, then fleeing, a
 * travelling goal and the platform step may replace the answer. The order matters, since the sight
 * flags are cleared before the probes set them and the partner step falls back on the player's
 * pursuit point. EmCommonPreferPartner reads the partner flag that the previous pass left, which
 * keeps a choice from flickering.
 */
#include "prog/enemy/family/sense/em_sense.h"

#include <cmath>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kDeg45 = 0.7853982f, kDeg22_5 = 0.3926991f;
// The two ranges are plain distances, squared where they are compared. kPlannerFar goes into
// squared distances, where it means 10000 units.
constexpr float kFrontRange = 3500.0f, kFleeRange = 6000.0f, kPlannerFar = 1.0e8f;
constexpr float kRouteFar = 1.0e8f;
constexpr uint16_t kSideStepFull = 300;
enum : uint32_t { kSightMask = 0x4000, kSeesMask = 0x404000 };
enum : uint16_t {
  kRoomStairs = 0x11C, kRoomNoPartner = 0x510, kRoomRailA = 0x30F, kRoomRailB = 0x334,
  kRoomHighA = 0x101, kRoomHighB = 0x111, kRoomHighC = 0x400,
};
// Status flags under which nobody turns to the partner.
enum : uint32_t { kStatusPartnerAway = 20, kStatusPartnerHeld = 47, kStatusPartnerSafe = 60 };
const Vec4 kFixedRunA{109672.0f, 500.0f, -48196.0f, 1.0f}, kFixedRunB{113323.0f, 500.0f, -51441.0f, 1.0f};
// The lateral offsets of flank slots 1 to 10 (slot 0: none), times the nearness d.
const float kFlank[11] = {0, 2000, -2000, 3000, -3000, 4000, -4000, 1000, -1000, 2500, -2500};

RouteAgent Agent(EnemyBase* u) { return RouteAgent{u->position, u->body.flags, u->id, &u->route}; }

// A yaw pair holds the signed turn first and its magnitude second.
void SetYaw(float out[2], float signedYaw) { out[0] = signedYaw, out[1] = std::fabs(signedYaw); }
// A limit of pi lets the step be the whole turn instead of one frame's share of it.
void YawToward(EmCommon* u, const Vec4& p, float out[2]) { SetYaw(out, MathYawStepTo(&u->position, &p, u->rotation.y, kMathPi)); }

// The point moved to 350 short of the first main-system hit on the way from `from`, back toward it.
Vec4 PulledBack(const Vec4& from, const Vec4& point) {
  Vec4 hit, normal;
  if (!HitCheckLine(&HitSysSat, &from, &point, &hit, &normal, 0, 0)) return point;
  // Points from the hit back to the start. With the start at x 0 and a hit at x 1200 on a level
  // line, the result lies at x 850.
  Vec4 back{from.x - hit.x, from.y - hit.y, from.z - hit.z, 0.0f}, dir;
  VecNormalizeOrZero(&back, &dir);
  return Vec4{hit.x + 350.0f * dir.x, hit.y + 350.0f * dir.y, hit.z + 350.0f * dir.z, 1.0f};
}

// Steps 5 and 6: the flank point, replaced near the player by the point in front of him.
Vec4 ApproachPoint(EmCommon* u, ModelObject* player) {
  // Scales distance to 0..1, full from 4000 on. At 2000 d is 0.5, so slot 3 with its 3000 gives a
  // side offset of 1500, and the flank closes in as the member does.
  const float d = std::fmin(std::sqrt(u->playerDist2), 4000.0f) * 0.00025f;
  // These members get their slot again on each call from setNumber: remainder 1 takes +1000, 2
  // takes -1000 and 0 goes straight at the player.
  if (u->em60Object.Get() || u->variant == 10 || u->variant == 13) {
    const int r = u->setNumber % 3;
    u->flankSlot = r == 1 ? 7 : r == 2 ? 8 : 0;
  }
  const Vec4 eye = EmRaised(player->position, 500.0f);
  // The table ends at slot 10, so a higher slot counts as no offset instead of reading past it.
  const float side = u->flankSlot <= 10 ? kFlank[u->flankSlot] : 0.0f;
  Vec4 point = PulledBack(eye, EmFramePoint(player, d * side, 500.0f, 0.0f));
  if (u->playerDist2 < kFrontRange * kFrontRange && u->sideStepBlock == 0 && u->sideStepFrames < kSideStepFull) {
    const float a = MathYawStepTo(&player->position, &u->position, player->rotation.y, kMathPi);
    // Within 45 degrees of the player's facing b is 0 and the point is the player himself. A
    // member at 90 degrees gives b = 0.785, thus a point about 2749 to the side and 2356 ahead of
    // him.
    const float b = a > kDeg45 ? a - kDeg45 : a < -kDeg45 ? a + kDeg45 : 0.0f;
    point = PulledBack(eye, EmFramePoint(player, b * 3500.0f, 500.0f, std::fabs(b) * 3000.0f));
    // Counts calls spent 67.5 degrees or more off his facing (b of 22.5 or more). At 300 the front
    // point is given up and the flank point stands.
    u->sideStepFrames = std::fabs(b) < kDeg22_5 ? 0 : static_cast<uint16_t>(u->sideStepFrames + 1);
  } else if (u->playerDist2 >= kFrontRange * kFrontRange || u->sideStepBlock != 0) {
    // Leaving the range or being blocked makes the front point available again. A full counter
    // near the player matches neither branch and so stays full.
    u->sideStepFrames = 0;
  }
  return point;
}

// Step 9: the sight probe from above the player to one side of the member, alternating.
void SightProbe(EmCommon* u, ModelObject* player) {
  // One side is tested per call, 200 off the member's centre. The probe only sets the flag, so
  // callers clear EM_AI_SEES_PLAYER beforehand.
  const Vec4 side = EmFramePoint(u, (u->probeParity & 1u) ? 200.0f : -200.0f, 1500.0f, 0.0f);
  ++u->probeParity;
  if (EmWallsClear(EmRaised(player->position, 1500.0f), side, kSightMask)) u->aiFlags |= EM_AI_SEES_PLAYER;
}

void PartnerStep(EmCommon* u, bool setUp) {
  EnemyBase* partner = EmPartner();
  if (!partner) {
    // Without a partner her fields get far or neutral values, so later comparisons of distance
    // never favour her. The pursuit point is borrowed from the player's, which must already be
    // planned.
    u->aiFlags &= ~EM_AI_PARTNER_TARGET;
    u->partnerPursuitPoint = u->pursuitPoint;
    u->routeDist[EM_ROUTE_PARTNER] = kRouteFar;
    u->partnerFlatDist2 = EM_FAR_DISTANCE2;
    SetYaw(u->yawToPartner, 0.0f);
    return;
  }
  RouteAgent self = Agent(u), her = Agent(partner);
  RouteNextToward(self, her, &u->partnerPursuitPoint, 0);
  u->routeDist[EM_ROUTE_PARTNER] = RouteDistance(&u->position, &partner->position);
  if (setUp) {
    SetYaw(u->yawToPartner, 0.0f);
    u->partnerFlatDist2 = kPlannerFar;
  } else {
    u->partnerFlatDist2 = EmFlatDist2(u->position, partner->position);
    YawToward(u, u->partnerPursuitPoint, u->yawToPartner);
  }
  if (EmWallsClearAbove(u, partner, 1500.0f)) u->aiFlags |= EM_AI_SEES_PARTNER;
}

// The flag is the member's own, passed by reference, and dropping it ends the run. Goal and
// travelling bit are set before the arrival test, so the call that ends the run still heads for
// the point.
void FixedRun(EmCommon* u, uint8_t& run, const Vec4& point) {
  if (!run) return;
  u->goalPoint = point;
  u->aiFlags |= EM_AI_TRAVELLING;
  if (EmFlatDist2(u->position, point) < 2000.0f * 2000.0f || EmMainClear(EmRaised(u->position, 500.0f), point))
    run = 0;
}

void PlatformStep(EmCommon* u, ModelObject* player) {
  if (!(u->flags & EM_FLAG_ON_PLATFORM)) return;
  if (u->aiFlags & EM_AI_PARTNER_TARGET) {
    // With the partner as target the player is not considered while she exists, even when she is
    // 1000 or more above or below and nothing is changed.
    if (const ModelObject* partner = g_PartnerUnit)
      if (std::fabs(partner->position.y - u->position.y) < 1000.0f) {
        u->moveTarget = partner->position;
        YawToward(u, u->moveTarget, u->yawToTarget);
      }
    if (g_PartnerUnit) return;
  }
  // On a shared level the route is bypassed and the member heads straight for the player's
  // position.
  if (!player || std::fabs(player->position.y - u->position.y) >= 1000.0f) return;
  u->pursuitPoint = u->moveTarget = player->position;
  YawToward(u, player->position, u->yawToPursuit);
  YawToward(u, player->position, u->yawToTarget);
  u->targetDist2 = u->playerDist2;
}

}  // namespace

void EmCommonUpdateTarget(EmCommon* u) {
  if (u->hp <= 0) return;
  // Set before the turn test below, so these two variants plan on each call instead of waiting for
  // their turn.
  if (u->variant == 10 || u->variant == 13) u->aiFlags |= EM_AI_LINK_TRACKING;
  ModelObject* player = g_PlayerUnit;
  // A member under initialisation or link tracking does not wait either. The others keep their
  // last answers here, apart from the platform step, which needs fresh positions.
  if (u->routine[0] != EM_ROUTINE_INIT && !(u->aiFlags & EM_AI_LINK_TRACKING) && RouteIsOthersTurn(u)) {
    PlatformStep(u, player);
    return;
  }
  u->goalActive = 0;
  if (!player) return;
  const bool setUp = u->routine[0] == EM_ROUTINE_INIT;
  if (u->aiFlags & EM_AI_WAIT_CUE) {
    // Direct chase: the player himself, with this frame's sight.
    u->aiFlags &= ~(EM_AI_PARTNER_TARGET | EM_AI_SEES_PLAYER);
    u->pursuitPoint = player->position;
    YawToward(u, u->pursuitPoint, u->yawToPursuit);
    SightProbe(u, player);
    u->moveTarget = u->pursuitPoint;
    u->yawToTarget[0] = u->yawToPursuit[0], u->yawToTarget[1] = u->yawToPursuit[1];
    u->targetDist2 = u->playerDist2;
    return;
  }
  // Must come before the set-up branch below, which overwrites the playerDist2 this call reads.
  Vec4 point = ApproachPoint(u, player);
  u->routeDist[EM_ROUTE_PLAYER] = RouteDistance(&u->position, &player->position);
  u->routeDist[EM_ROUTE_HOME_PLAYER] = RouteDistance(&u->anchorPosition, &player->position);
  u->routeDist[EM_ROUTE_HOME_SELF] = RouteDistance(&u->anchorPosition, &u->position);
  if ((u->variant == 10 || u->variant == 13) && u->orderKind == 0 && (u->aiFlags & EM_AI_HUNTING))
    point = u->orderPoint;
  u->aiFlags &= ~(EM_AI_SEES_PLAYER | EM_AI_SEES_PARTNER);
  RouteAgent self = Agent(u);
  RouteNextPoint(self, &point, &u->pursuitPoint, player->position.y > u->position.y + 1000.0f ? uint32_t{ROUTE_QUERY_NETWORK} : 0u,
                 &u->heightToPursuit);
  // During set-up the player is recorded as 10000 away and straight ahead, whatever his real
  // place.
  if (setUp) {
    SetYaw(u->yawToPursuit, 0.0f);
    u->playerDist2 = kPlannerFar;
  } else {
    YawToward(u, u->pursuitPoint, u->yawToPursuit);
  }
  SightProbe(u, player);
  // Relies on the probe just made and the route length taken above: behaviour 5 ends once the
  // player is seen, under 5000 by route and within 1000 in height.
  if (u->behaviourKind == 5 && (u->aiFlags & EM_AI_SEES_PLAYER) && u->routeDist[EM_ROUTE_PLAYER] < 5000.0f &&
      std::fabs(player->position.y - u->position.y) < 1000.0f)
    u->behaviourKind = 0;
  PartnerStep(u, setUp);
  if ((u->aiFlags & EM_AI_RETURNING) && !(u->aiFlags & EM_AI_PARTNER_HELD)) {
    u->goalPoint = u->anchorPosition;
    u->aiFlags |= EM_AI_TRAVELLING;
  }
  // Comes after the way home, so an order's point replaces the anchor when both apply.
  if (u->orderKind) {
    u->goalPoint = u->orderPoint;
    u->aiFlags |= EM_AI_TRAVELLING;
  }
  if (!(u->aiFlags & EM_AI_TRAVELLING) && (u->aiFlags & EM_AI_SEARCHING)) {
    // A roam target ends the pass here, leaving out the choice of prey, the fixed runs and the
    // platform step. When there is none, the search is dropped and the pass goes on.
    if (EmCommonUpdateRoamTarget(u)) {
      EmCommonPreferPartner(u);
      return;
    }
    u->aiFlags &= ~EM_AI_SEARCHING;
    u->unseenFrames = 0;
  }
  // Answers 0 while travelling, so a member with a goal takes the player's branch first and has it
  // overwritten by the goal further down.
  if (EmCommonPreferPartner(u)) {
    u->aiFlags |= EM_AI_PARTNER_TARGET;
    u->moveTarget = u->partnerPursuitPoint;
    u->yawToTarget[0] = u->yawToPartner[0], u->yawToTarget[1] = u->yawToPartner[1];
    u->targetDist2 = u->partnerFlatDist2;
  } else {
    u->aiFlags &= ~EM_AI_PARTNER_TARGET;
    u->moveTarget = u->pursuitPoint;
    u->yawToTarget[0] = u->yawToPursuit[0], u->yawToTarget[1] = u->yawToPursuit[1];
    u->targetDist2 = u->playerDist2;
    // While the delay lasts only moveTarget turns away; yaw and distance still describe the
    // player. Beyond 6000 the delay ends, though this pass still takes the flee point.
    if (u->attackDelay) {
      if (u->playerDist2 > kFleeRange * kFleeRange) u->attackDelay = 0;
      RouteGetFleePoint(self, &player->position, &u->moveTarget);
    }
  }
  // If both flags are set, the second run's point is the one left in goalPoint.
  FixedRun(u, u->senseFlagA, kFixedRunA);
  FixedRun(u, u->senseFlagB, kFixedRunB);
  if (u->aiFlags & EM_AI_TRAVELLING) {
    RouteNextPoint(self, &u->goalPoint, &u->moveTarget, ROUTE_QUERY_NETWORK, nullptr);
    YawToward(u, u->moveTarget, u->yawToTarget);
    u->goalActive = 1;
    // Measured to the final goal, while the yaw above is toward the next route point on the way to
    // it.
    u->targetDist2 = EmFlatDist2(u->position, u->goalPoint);
  }
  PlatformStep(u, player);
}

int EmCommonPreferPartner(EmCommon* u) {
  const ModelObject* partner = g_PartnerUnit;
  if (!partner || (u->aiFlags & (EM_AI_WAIT_CUE | EM_AI_TRAVELLING))) return 0;
  const uint16_t room = g_SystemWork->game.currentRoom;
  const bool railRoom = room == kRoomRailA || room == kRoomRailB;
  if (!railRoom && u->routine[0] == EM_ROUTINE_NORMAL &&
      (u->routine[1] == 0 || u->routine[1] == 1 || u->routine[1] == 27))
    return 0;
  if ((room == kRoomHighA || room == kRoomHighB || room == kRoomHighC) && partner->position.y > 6000.0f) return 0;
  if (railRoom && !u->heldObject.Get()) return 0;
  if (u->heldKind == 8 || u->variant == 6) return 0;
  if (StatFlagTest(kStatusPartnerAway) || StatFlagTest(kStatusPartnerHeld) || StatFlagTest(kStatusPartnerSafe)) return 0;
  // Skips the chaser limit and the distance test, but not the refusals above.
  if (u->placeFlags & EM_PLACE_ALWAYS_AWARE) return 1;
  // Tested before the flag below, so a member already after the partner gives her up when the
  // count reaches 2.
  if (u->variant == 10 || u->variant == 13 || EmCommonCountPartnerChasers(u) >= 2) return 0;
  // A chase once begun needs no distance advantage to go on.
  if (u->aiFlags & EM_AI_PARTNER_TARGET) return 1;
  if (room == kRoomStairs) {
    const float py = g_PlayerUnit ? g_PlayerUnit->position.y : 0.0f, ey = u->position.y, hy = partner->position.y;
    // Refuses when player and member share one level (3000 up, or 1000 down) and the partner is on
    // the other. A missing player counts as height 0, the lower level.
    if ((py >= 3000.0f && ey >= 3000.0f && hy <= 1000.0f) || (py <= 1000.0f && ey <= 1000.0f && hy >= 3000.0f)) return 0;
  }
  if (room == kRoomNoPartner) return 0;
  // The partner's route must be at least 2000 shorter: 6000 against 8000 answers 1, 7000 against
  // 8000 answers 0.
  return u->routeDist[EM_ROUTE_PARTNER] + 2000.0f <= u->routeDist[EM_ROUTE_PLAYER] ? 1 : 0;
}

int EmPlayerInView(EmCommon* u) {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return 0;
  const Vec4 from = EmRaised(u->position, 1500.0f);
  Vec4 to = EmRaised(player->position, 1500.0f);
  const float d = std::sqrt(EmDist2(from, to));
  if (d > 5000.0f) {
    // Cuts the line to its first 5000: at a distance of 8000 t is 0.625.
    const float t = 5000.0f / d;
    to = Vec4{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t, 1.0f};
  }
  return EmWallsClear(from, to, kSeesMask) ? 1 : 0;
}

int EmCommonSideClear(const Vec4& at, float yaw) {
  for (float x : {300.0f, -300.0f})
    if (!EmWallsClear(EmYawFramePoint(at, yaw, x, 500.0f, 0.0f), EmYawFramePoint(at, yaw, x, 500.0f, 5000.0f), kSeesMask))
      return 0;
  return 1;
}

int EmOnScreen(EmCommon* u) {
  const auto onScreen = [](const Vec4& p) {
    Vec4 s;
    return CamProjectPoint(&p, &s) && s.x > 0.0f && s.x < 512.0f && s.y > 0.0f && s.y < 448.0f;
  };
  // The unit's own position is tried first; the joint is looked up only when that is off screen.
  if (onScreen(u->position)) return 1;
  const int part = (u->variant == 24 && g_SystemWork->game.playerKind == 2) ? 2 : 4;
  const ModelPart* p = ModelGetJoint(u, part);
  return p && onScreen(p->jointWorld) ? 1 : 0;
}

int EmCommonWallProbe(EmCommon* u, uint32_t mask, float yaw) {
  for (float x : {0.0f, 300.0f, -300.0f}) {
    const Vec4 from = EmYawFramePoint(u->position, yaw, x, 500.0f, 0.0f);
    const Vec4 to = EmYawFramePoint(u->position, yaw, x, 500.0f, 800.0f);
    Vec4 hit, normal;
    // A probe that hits nothing yields 0 and fails as well, so a wall must span all three lines.
    if (!(HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, 0) & mask)) return 0;
  }
  return 1;
}

bool EmPlayerTurnedAway(const EmCommon* u) {
  const ModelObject* p = g_PlayerUnit;
  // False without a player, as is EmPlayerFaces, so neither may be taken as the negation of the
  // other.
  return p && std::fabs(MathYawDelta(&p->position, &u->position, p->rotation.y)) >= kMathHalfPi;
}

bool EmPlayerFaces(const EmCommon* u, float halfAngle) {
  const ModelObject* p = g_PlayerUnit;
  return p && std::fabs(MathYawDelta(&p->position, &u->position, p->rotation.y)) <= halfAngle;
}

float EmPlayerHeightDiff(const EmCommon* u) { return g_PlayerUnit ? g_PlayerUnit->position.y - u->position.y : 0.0f; }
