/*
 * Matches a member against the room's marker points and turns a fitting one into a new move, an
 * order or a goalPoint. ForEachPoint walks the block, and a visitor that answers true has done its
 * work or copied the point out, so block order decides between points that would both fit. The
 * escape search differs: it visits the whole list and keeps a running choice through Measure and
 * Replaces. A result of 1 or true means the member has already been changed.
 */
#include "prog/enemy/family/path/em_markers.h"

#include <cmath>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/route/route.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kDeg60 = 1.0471976f, kDeg90 = 1.5707964f;
enum : uint8_t { kMoveJumpDown = 23, kMoveDropDown = 24, kMoveThrowDown = 26 };
enum : uint32_t { kGoalGroup = 12, kPlaceAware = 0x40 };

// Visits the marker points of a kind in block order; stops at the first visit that answers true.
template <class Visit>
bool ForEachPoint(uint8_t kind, Visit visit) {
  const uint32_t n = EmiPointCount();
  for (uint32_t i = 0; i < n; ++i) {
    EmiPoint p;
    // An index that cannot be read is passed over like a point of another kind, so the visitor
    // sees p only once it has been filled.
    if (EmiPointGet(i, &p) && p.kind == kind && visit(p)) return true;
  }
  return false;
}

// The player as a jump or drop point wants him: within 60 degrees of its yaw and 5000 or more away.
bool PlayerBeyond(const EmiPoint& p) {
  const ModelObject* player = g_PlayerUnit;
  return player && std::fabs(MathYawDelta(&p.position, &player->position, p.yaw)) <= kDeg60 &&
         EmDist2(p.position, player->position) >= 5000.0f * 5000.0f;
}

// The escape rule between a choice and a later candidate: the angle between the ways to it and to the
// player, and the distance.
struct Escape {
  Vec4 point;
  float angle, dist2;
};
Escape Measure(const EmCommon* u, const Vec4& p) {
  // Both ways are flattened to the ground plane, so the angle compares headings and ignores how
  // far above or below a point lies.
  Vec4 toPoint{p.x - u->position.x, 0.0f, p.z - u->position.z, 0.0f}, toPlayer{};
  if (g_PlayerUnit)
    toPlayer = Vec4{g_PlayerUnit->position.x - u->position.x, 0.0f, g_PlayerUnit->position.z - u->position.z, 0.0f};
  return Escape{p, VecAngleBetween(&toPoint, &toPlayer), EmDist2(u->position, p)};
}
// A choice less than 90 degrees off the way to the player yields to whatever comes next; one at 90
// or more yields only to a nearer point. With a choice at 120 degrees and 3000 away, a candidate
// at 2500 takes over whatever its angle.
bool Replaces(const Escape& candidate, const Escape& choice) {
  return (candidate.angle < kDeg90 && candidate.angle > choice.angle) || choice.angle < kDeg90 ||
         candidate.dist2 < choice.dist2;
}

}  // namespace

int EmCommonCheckJumpDown(EmCommon* u) {
  return ForEachPoint(EMI_KIND_JUMP, [&](const EmiPoint& p) {
           const float d2 = EmDist2(u->position, p.position);
           // The side points work from a ring, not from the spot itself. For side A the landing
           // lies 2000 along the point's x, so a member 1800 out on that side passes (200 from the
           // landing), while one 1000 out is already too close to the point.
           if (p.subKind == EMI_JUMP_SIDE_A || p.subKind == EMI_JUMP_SIDE_B) {
             if (d2 < 1500.0f * 1500.0f || d2 > 2500.0f * 2500.0f || !PlayerBeyond(p)) return false;
             const Vec4 landing =
                 EmYawFramePoint(p.position, p.yaw, p.subKind == EMI_JUMP_SIDE_A ? 2000.0f : -2000.0f, 0.0f, 0.0f);
             if (EmDist2(u->position, landing) > 1200.0f * 1200.0f) return false;
             u->rotation.y = p.yaw;
             EmSetMove(u, kMoveJumpDown, p.subKind == EMI_JUMP_SIDE_A ? 1 : 0);
             return true;
           }
           if (p.subKind != EMI_JUMP_THROW || u->heldKind != 8 || d2 > 1500.0f * 1500.0f || !PlayerBeyond(p)) return false;
           EmSetMove(u, kMoveThrowDown);
           return true;
         })
             ? 1
             : 0;
}

int EmCommonCheckDropPoint(EmCommon* u) {
  return ForEachPoint(EMI_KIND_JUMP, [&](const EmiPoint& p) {
           // Within 1000 the member stands at the point itself; the jump check starts its ring at
           // 1500, so a side point cannot satisfy both checks at once.
           if (EmDist2(u->position, p.position) > 1000.0f * 1000.0f || !PlayerBeyond(p)) return false;
           if (p.subKind == EMI_JUMP_THROW) {
             if (u->heldKind != 8) return false;
             EmSetMove(u, kMoveThrowDown);
             return true;
           }
           if (p.subKind != EMI_JUMP_SIDE_A && p.subKind != EMI_JUMP_SIDE_B) return false;
           u->rotation.y = p.yaw;
           // Side A is argument 0 here but 1 for the jump-down move, so the two calls are not
           // interchangeable.
           EmSetMove(u, kMoveDropDown, p.subKind == EMI_JUMP_SIDE_A ? 0 : 1);
           return true;
         })
             ? 1
             : 0;
}

int EmCommonCheckAmbush(EmCommon* u, int argument) {
  const ModelObject* player = g_PlayerUnit;
  // The test runs on one frame in eight, spread over the members by setNumber: number 11 gives 3,
  // so it runs on frames 3, 11, 19 and so on.
  if (!player || (g_SystemWork->game.frameCounter & 7u) != (u->setNumber & 7u)) return 0;
  const Vec4 spot = EmFramePoint(u, -2000.0f, 2000.0f, 0.0f);
  if (std::fabs(MathYawDelta(&spot, &player->position, u->rotation.y)) > kDeg90 ||
      EmFlatDist2(spot, player->position) > 13000.0f * 13000.0f ||
      !EmWallsClear(spot, EmRaised(player->position, 2000.0f)))
    return 0;
  EmSetMove(u, kMoveJumpDown, static_cast<uint8_t>(argument));
  return 1;
}

void EmCommonFindEscapePoint(EmCommon* u) {
  bool chosen = false;
  Escape choice{};
  const auto consider = [&](const Vec4& p) {
    const Escape candidate = Measure(u, p);
    if (!chosen || Replaces(candidate, choice)) choice = candidate, chosen = true;
  };
  // The visitor answers false even after taking a point, because a later exit may still replace
  // the choice.
  ForEachPoint(EMI_KIND_ESCAPE, [&](const EmiPoint& p) {
    if (p.subKind == EMI_ESCAPE_EXIT && p.paramB == 0 && RouteIsConnected(&p.position, &u->position)) consider(p.position);
    return false;
  });
  if (chosen) {
    u->goalPoint = choice.point;
    return;
  }
  // Doors are considered only when no exit marker qualified, which includes markers that exist but
  // have no route to the member.
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (!AreaEnabled(a) || AreaKindOf(a) != AREA_KIND_DOOR) continue;
    const AreaShape shape = AreaWorldShape(a);
    Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    AreaShapeGetCentre(&centre, &shape);
    consider(centre);
  }
  // A door centre is raised by 300, unlike a marker's position, which is used as it stands.
  u->goalPoint = chosen ? EmRaised(choice.point, 300.0f) : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

bool EmCommonFindExitPair(EmCommon* u) {
  EmiPoint entry;
  if (!ForEachPoint(EMI_KIND_ESCAPE, [&](const EmiPoint& p) {
        if (p.subKind != EMI_ESCAPE_ENTRY || EmFlatDist2(u->position, p.position) > 4000.0f * 4000.0f ||
            std::fabs(p.position.y - u->position.y) > 1000.0f)
          return false;
        entry = p;
        return true;
      }))
    return false;
  // Only the first near entry is paired. If no exit shares its paramA the search fails, and
  // goalPoint keeps its old value.
  return ForEachPoint(EMI_KIND_ESCAPE, [&](const EmiPoint& p) {
    if (p.subKind != EMI_ESCAPE_EXIT || p.paramA != entry.paramA) return false;
    u->goalPoint = p.position;
    return true;
  });
}

int EmCommonCheckGatherPoint(EmCommon* u) {
  if (!EmiPointCount() || (u->aiFlags & EM_AI_PARTNER_HELD) || (u->behaviourKind != 1 && u->behaviourKind != 3)) return 0;
  if (!ForEachPoint(EMI_KIND_GATHER,
                    [&](const EmiPoint& p) { return EmDist2(u->position, p.position) <= 3000.0f * 3000.0f; }))
    return 0;
  // The flag outlives this move: the wander checks read it later and clear it near the anchor.
  u->aiFlags |= EM_AI_RETURNING;
  u->returnFrom = u->position;
  EmSetMove(u, EM_MOVE_HOLD);
  return 1;
}

int EmTryAmbushPoint(EmCommon* u) {
  const ModelObject* player = g_PlayerUnit;
  if (!EmiPointCount() || u->orderKind || !player) return 0;
  EmiPoint wait;
  if (!ForEachPoint(EMI_KIND_GROUP, [&](const EmiPoint& p) {
        if (p.subKind != EMI_GROUP_WAIT || EmDist2(u->position, p.position) > 3000.0f * 3000.0f) return false;
        wait = p;
        return true;
      }))
    return 0;
  const uint8_t group = wait.paramB;
  if (!ForEachPoint(EMI_KIND_GROUP, [&](const EmiPoint& p) {
        return p.subKind == EMI_GROUP_TRIGGER && p.paramB == group &&
               EmDist2(player->position, p.position) <= 3000.0f * 3000.0f;
      }))
    return 0;
  int waiting = 0;
  EmForEachMember(u, true, [&](EmCommon* m) {
    if (EmDist2(m->position, wait.position) <= 5000.0f * 5000.0f && !EmInMove(m, EM_MOVE_GOAL)) ++waiting;
    return false;
  });
  // The wait point's paramA is the head count needed: with 3, two waiting members are not enough.
  // Members already in the goal move were not counted.
  if (waiting < wait.paramA) return 0;
  EmiPoint target;
  if (!ForEachPoint(EMI_KIND_GROUP, [&](const EmiPoint& p) {
        if (p.subKind != EMI_GROUP_TARGET || p.paramB != group) return false;
        target = p;
        return true;
      }))
    return 0;
  // The target was looked up first, so a group without one leaves the member's flags and order
  // untouched.
  if (!(u->placeFlags & kPlaceAware)) u->aiFlags &= ~EM_AI_HUNTING;
  u->OrderGoTo(&target.position, kGoalGroup);
  return 1;
}
