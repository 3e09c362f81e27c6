// Type 0x39's movement: standing, searching, walking and running along the routes, turning, dodging the
// player's aim, dropping down ledges, leaping and jumping between linked points, turning at walls,
// smashing doors, vanishing and reappearing at the room's appearance points.
#include <cmath>

#include "prog/em/em39.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_pool.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Runs the movement states of one enemy and the checks that move it between them. A state handler
// sets up its motion on the first step, advances it, turns the body and then tries its checks in
// order. A check that succeeds has usually already written the next state, so the caller has to
// return at once. In the unit's routine bytes, index 1 holds the state, 2 the step and 3 an
// argument. The checks hand over targets through shared fields such as jumpPoint, jumpYaw,
// goalPoint and routeArea, which must be filled before the state that reads them begins.
constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint32_t kLedgeAttributes = 0x142810;
constexpr uint32_t kWallAttribute = 0x20;
enum : uint8_t { kPoolKind19 = 19 };

EnemyBase* Player() { return Em39Player(); }
bool First(Em39* u) { return EmEnterStep(u); }
uint8_t Events(const Em39* u) { return EmTypeEvents(u); }

bool PlayerAlive() {
  const EnemyBase* p = Player();
  // Health is read from the game state, not from the player's unit, and a null player counts as
  // dead, so callers may use Player() freely once this has returned true.
  return p && g_SystemWork->game.playerHp > 0;
}

// The step goes back to 0 so that the new state's setup runs, even when the state is the one
// already running. An argument left out becomes 0, which wipes any count the old state kept in
// that byte.
void To(Em39* u, uint8_t state, uint8_t argument = 0) { EmSetRoutine(u, EM_ROUTINE_NORMAL, state, 0, argument); }

// A line in its own frame against the background with the attributes; the surface direction of a hit.
bool Blocked(Em39*, const Vec4& a, const Vec4& b, uint32_t attributes, Vec4* normal = nullptr) {
  Vec4 hit{}, n{};
  const uint32_t found = HitCheckLine(&HitSysSat, &a, &b, &hit, &n, 0, attributes);
  // The normal is written only on a hit, so on a miss the caller's vector keeps its old contents.
  if (found && normal) *normal = n;
  return found != 0;
}

bool Point(uint32_t n, EmiPoint* p) { return EmiPointGet(n, p); }

// The yaw from a to b.
float YawTo(const Vec4& a, const Vec4& b) { return std::atan2(b.x - a.x, b.z - a.z); }
// The difference is wrapped before its sign is dropped, so headings of 350 and 10 degrees are 20
// apart, not 340.
float Off(float yaw, float facing) { return std::fabs(MathWrapAngle(yaw - facing)); }

}  // namespace

// ---- The checks that leave for another state ----------------------------------------------------------------

bool Em39CheckPlayerAim(Em39* u) {
  EnemyBase* p = Player();
  // At ranks 0 and 1 the aim is ignored altogether, and above that the player has to be in routine
  // 0, 6.
  if (!p || Em39Rank() <= 1 || p->routine[0] != 0 || p->routine[1] != 6) return false;
  if (g_SystemWork->game.weaponId == 16 || !EmPlayerPortGet().PlWeaponRoundsLoaded()) return false;
  // A player already linked to this unit counts as aiming at it, without the range, facing and
  // hand tests below.
  if (p->linkedUnit.Get() == u) return true;
  if (!EmWithin(u->playerDist2, 12000.01f)) return false;
  // The player's body must face within 45 degrees of the unit before the finer test on the hand is
  // worth making.
  if (Off(YawTo(p->position, u->position), p->rotation.y) > kPi / 4.0f) return false;
  ModelPart* hand = ModelGetJoint(p, 10);
  if (!hand) return false;
  // The unit's root joint is taken into the frame of the player's joint 10, where the aim runs
  // along negative x. The test is a square beam reaching 800 to either side: local (-3000, 200,
  // -500) is aimed at, (-3000, 900, 0) is not. Walls in between are not looked at.
  Mtx44 inv{};
  MtxInverseAffine(&hand->world, &inv);
  Vec4 local{};
  const ModelPart* root = ModelGetJoint(u, 0);
  const Vec4 at = root ? root->jointWorld : u->position;
  MtxApplyPoint(&inv, &at, &local);
  return local.x <= 0.0f && std::fabs(local.y) <= 800.0f && std::fabs(local.z) <= 800.0f;
}

// Works like Em39CheckPlayerAim but with a beam of 150 to either side, centred 150 above joint 4.
// It has no range limit, no facing test and does not ask whether rounds are loaded, so it can be
// true where the wider check is false.
bool Em39CheckHeadAim(Em39* u) {
  EnemyBase* p = Player();
  if (!p || Em39Rank() <= 1 || p->routine[0] != 0 || p->routine[1] != 6) return false;
  if (g_SystemWork->game.weaponId == 16) return false;
  ModelPart* hand = ModelGetJoint(p, 10);
  if (!hand) return false;
  Mtx44 inv{};
  MtxInverseAffine(&hand->world, &inv);
  Vec4 at = EmTypeJoint(u, 4), local{};
  at.y += 150.0f;
  MtxApplyPoint(&inv, &at, &local);
  return local.x <= 0.0f && std::fabs(local.y) <= 150.0f && std::fabs(local.z) <= 150.0f;
}

bool Em39CheckLedge(Em39* u, bool force) {
  if (u->Late()) return false;
  // Runs on one frame in four, shifted by the set number so that units with different low bits
  // take different frames. Set number 1 is tested on frames 1, 5, 9 and so on.
  if (((g_SystemWork->game.frameCounter ^ u->setNumber) & 3) != 0) return false;
  const float y = u->position.y;
  // The second probe is offset along the world axes, not along the unit's facing. Both floors must
  // lie more than 350 below the unit, so at height 0 two floors at -400 start a drop, while one at
  // -400 and one at -300 do not.
  const Vec4 ahead{u->position.x + 100.0f, y, u->position.z + 100.0f, 1.0f};
  const float here = HitGetFloorY(&HitSysSat, &u->position, nullptr, 600.0f, 100000.0f, 0);
  const float there = HitGetFloorY(&HitSysSat, &ahead, nullptr, 600.0f, 100000.0f, 0);
  if (here < y - 350.0f && there < y - 350.0f) {
    u->jumpYaw = u->rotation.y;
    To(u, EM39_DROP_DOWN, 0);
    return true;
  }
  // Within 2000 of this fixed spot the line tests below are skipped, even when forced. The floor
  // test above still applies there.
  const Vec4 keep{8941.0f, 0.0f, -9080.0f, 1.0f};
  if (EmFlatDist2(u->position, keep) < 2000.0f * 2000.0f) return false;
  // Unless forced, the line tests wait for a blocked count ending in 5 (5, 15, 25) and a target
  // within 15 degrees of straight ahead, so brushing past an edge at an angle does not trigger a
  // drop.
  if (!force && (u->blockedFrames % 10 != 5 || u->targetYawAbs > kPi / 12.0f)) return false;
  const Vec4 c = EmFramePoint(u, 0.0f, 500.0f, 0.0f);
  Vec4 n{};
  const bool front = Blocked(u, c, EmFramePoint(u, 0.0f, 500.0f, 1000.0f), kLedgeAttributes, &n);
  if (front) {
    // The negated normal points into the surface that was hit, so the unit turns to face the edge
    // it is about to go over.
    u->jumpYaw = std::atan2(-n.x, -n.z);
    To(u, EM39_DROP_DOWN, 0);
    return true;
  }
  Vec4 back{};
  const bool behind = Blocked(u, c, EmFramePoint(u, 0.0f, 500.0f, -1000.0f), kLedgeAttributes, &back);
  // The sides are tried only when nothing is found behind. The first side that hits wins, with
  // positive x tested first.
  if (!behind) {
    for (float x : {1000.0f, -1000.0f})
      if (Blocked(u, c, EmFramePoint(u, x, 500.0f, 0.0f), kLedgeAttributes, &n)) {
        u->jumpYaw = std::atan2(-n.x, -n.z);
        To(u, EM39_DROP_DOWN, 0);
        return true;
      }
    return false;
  }
  // Here the normal is used as it is, which keeps the unit's back to the surface. Argument 1 makes
  // Em39DropDown play the backward pair of motions.
  u->jumpYaw = std::atan2(back.x, back.z);
  To(u, EM39_DROP_DOWN, 1);
  return true;
}

namespace {

// The far end of a link pair (kind and pair id), or false.
bool FarEnd(uint8_t kind, uint8_t pair, EmiPoint* out) {
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint p;
    if (Point(n, &p) && p.kind == EM39_POINT_LINK && p.subKind == kind && p.paramA == EM39_END_FAR && p.paramB == pair) {
      *out = p;
      return true;
    }
  }
  return false;
}

}  // namespace

bool Em39FindJumpLink(Em39* u) {
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint p, far;
    if (!Point(n, &p) || p.kind != EM39_POINT_LINK || p.subKind != EM39_LINK_GAP || p.paramA != EM39_END_NEAR) continue;
    // Being near the near end is not enough: a link whose far end cannot be found is passed over,
    // so jumpPoint is never filled from half a pair.
    if (EmDist2(p.position, u->position) > 1000.0f * 1000.0f || !FarEnd(EM39_LINK_GAP, p.paramB, &far)) continue;
    const float toFar = YawTo(u->position, far.position);
    // The jump must lie within 15 degrees of the unit's facing and also within 15 degrees of the
    // way to the player's route point, so it is not taken when it would lead off the chase. Angles
    // are measured from the unit, not from the near end.
    if (Off(toFar, u->rotation.y) > kPi / 12.0f) continue;
    if (Off(toFar, YawTo(u->position, u->playerRoute)) > kPi / 12.0f) continue;
    u->jumpPoint = far.position;
    u->jumpYaw = toFar;
    To(u, EM39_JUMP_TO_POINT);
    return true;
  }
  return false;
}

// Pairs the points as Em39FindJumpLink does, but without the two angle tests, so a landing can be
// taken from any facing. On true the jump state is already set, and a caller that then sets
// another state would cancel it.
bool Em39FindLanding(Em39* u) {
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint p, far;
    if (!Point(n, &p) || p.kind != EM39_POINT_LINK || p.subKind != EM39_LINK_LANDING || p.paramA != EM39_END_NEAR)
      continue;
    if (EmDist2(p.position, u->position) > 1000.0f * 1000.0f || !FarEnd(EM39_LINK_LANDING, p.paramB, &far)) continue;
    u->jumpPoint = far.position;
    u->jumpYaw = YawTo(u->position, far.position);
    To(u, EM39_JUMP_ACROSS);
    return true;
  }
  return false;
}

bool Em39CheckJumpPoint(Em39* u) {
  if (Em39FindJumpLink(u)) return true;
  // The two ways up below are considered only when the route target is at least 1000 higher than
  // the unit.
  if (u->targetRoute.y < u->position.y + 1000.0f) return false;
  for (BaseObject* o = g_RoomObjectPool ? g_RoomObjectPool->LiveHead() : nullptr; o; o = o->next) {
    auto* obj = static_cast<ModelObject*>(o);
    if (obj->id != kPoolKind19 || EmDist2(obj->position, u->prevPosition) > 2000.0f * 2000.0f) continue;
    // The target is 3200 up and 2000 back in the object's own frame. Em39LeapToPoint counts on the
    // same 3200 as the height its motion covers by itself, so the two numbers have to change
    // together.
    const Vec4 at = EmFramePoint(obj, 0.0f, 3200.0f, -2000.0f);
    if (Off(YawTo(u->position, at), u->rotation.y) > kPi / 3.0f) continue;
    u->jumpPoint = at;
    u->jumpYaw = YawTo(u->position, at);
    To(u, EM39_LEAP_TO_POINT);
    return true;
  }
  Vec4 climb{};
  float yaw = 0.0f;
  int steps = 0;
  if (!AreaFindNearestJump(u, &climb, &yaw, &steps)) return false;
  if (EmDist2(climb, u->position) > 1000.0f * 1000.0f || Off(yaw, u->rotation.y) > kPi / 2.0f) return false;
  const float s = std::sin(yaw), c = std::cos(yaw);
  // The landing is 500 beyond the climb point along its yaw and 1000 higher for each step, so a
  // climb of two steps from height 0 aims at 2000.
  u->jumpPoint = Vec4{climb.x + 500.0f * s, climb.y + 1000.0f * static_cast<float>(steps), climb.z + 500.0f * c, 1.0f};
  u->jumpYaw = yaw;
  To(u, EM39_JUMP_TO_POINT);
  return true;
}

bool Em39CheckWallTurn(Em39* u) {
  // A blocked count ending in 6 comes just after the 5 that the unforced ledge test waits for, so
  // the two line tests do not answer to the same count.
  if (u->blockedFrames % 10 != 6) return false;
  Vec4 n{};
  if (!Blocked(u, EmFramePoint(u, 0.0f, 500.0f, 0.0f), EmFramePoint(u, 0.0f, 500.0f, 800.0f), kWallAttribute, &n))
    return false;
  const float yaw = std::atan2(-n.x, -n.z);
  u->jumpYaw = yaw;
  u->jumpPoint = u->position;
  const float s = std::sin(yaw), c = std::cos(yaw);
  // Probes 800 towards the wall at height 1200, from a start moved x sideways across the wall's
  // direction. The first probe ran at 500, so this one tells whether the wall is also there higher
  // up on that side.
  const auto side = [&](float x) {
    const Vec4 a{u->position.x + x * c, u->position.y + 1200.0f, u->position.z - x * s, 1.0f};
    const Vec4 b{a.x + 800.0f * s, a.y, a.z + 800.0f * c, 1.0f};
    return Blocked(u, a, b, kWallAttribute);
  };
  const bool plus = side(300.0f), minus = side(-300.0f);
  // With both sides blocked there is no free side to use and no turn starts. With one blocked, the
  // point moves 300 to the other: at yaw 0 a hit on the plus side lowers its x by 300.
  if (plus && minus) return false;
  if (plus != minus) {
    const float x = plus ? -300.0f : 300.0f;
    u->jumpPoint.x += x * c, u->jumpPoint.z -= x * s;
  }
  To(u, EM39_TURN_AT_WALL);
  return true;
}

bool Em39CheckDoor(Em39* u) {
  EmObjemPort& objem = EmObjemPortGet();
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* door = static_cast<EnemyBase*>(o);
    if (door->id != EM39_DOOR_ID || !EmTypeMeetsDoor(u, door)) continue;
    // A door that is not in the free state is left alone, so a door already in use is not opened
    // or smashed a second time.
    if (objem.EmDoorGetState(door) != EM_DOOR_FREE) continue;
    if (!u->Late() && door->variant == EM39_DOOR_SMASHED) {
      // The door is kept as a unit reference because the blow falls later, during Em39SmashDoor,
      // when the door may no longer be there.
      u->doorUnit.Set(door);
      To(u, EM39_SMASH_DOOR);
      return true;
    }
    // Opening a door does not end the search or change the state. The unit keeps moving, further
    // doors are still looked at, and the function returns false.
    objem.EmDoorOpenFrom(door, &u->position);
  }
  return false;
}

bool Em39CheckGoal(Em39* u) {
  // Already going there: the state is not restarted.
  if (!u->goalActive || (u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == EM39_GO_TO_POINT)) return false;
  To(u, EM39_GO_TO_POINT);
  return true;
}

bool Em39LeaveOnEscape(Em39* u) {
  if (!(u->typeFlags & EM39_ESCAPED)) return false;
  u->scriptMode = EM39_MODE_GONE;
  To(u, EM39_VANISH);
  return true;
}

bool Em39EndChecks(Em39* u) {
  // The order is the priority: evaluation stops at the first check that changes the state, so a
  // later one cannot overwrite it. The checks have side effects, such as opening doors, so
  // reordering them changes behaviour.
  return Em39CheckLedge(u, false) || Em39CheckJumpPoint(u) || Em39CheckWallTurn(u) || Em39CheckDoor(u) ||
         Em39CheckGoal(u) || Em39LeaveOnEscape(u);
}

bool Em39DodgeCheck(Em39* u) {
  // Counts consecutive calls under aim, and a single miss puts it back to 0. Calling this twice in
  // one frame would make the unit react in half the time.
  u->aimFrames = Em39CheckPlayerAim(u) ? u->aimFrames + 1 : 0;
  const uint8_t s = u->routine[1];
  const auto evade = [&] {
    // The pause left by an earlier dodge holds this one back, unless the player is aiming at the
    // head.
    if ((u->dodgePause == 0 || Em39CheckHeadAim(u))) {
      if (Em39CheckStrafe(u)) return true;
      To(u, Em39Distance(u) < 5000.0f ? EM39_SIDESTEP : EM39_DODGE);
      return true;
    }
    return false;
  };
  // A running unit reacts from the 16th aimed frame and others from the 11th. The pause is tested
  // here as well as in evade because Em39FindLanding does not look at it and would otherwise jump
  // during the pause.
  if (s == EM39_RUN) {
    if (u->Late() || u->aimFrames <= 15) return false;
    if (u->dodgePause != 0 && !Em39CheckHeadAim(u)) return false;
    return Em39FindLanding(u) || evade();
  }
  if (u->aimFrames <= 10) return false;
  if (u->Late()) {
    if (Em39CheckLateStep(u)) return true;
    // When the late unit finds no step the count starts again, so it tries once every 11 aimed
    // frames instead of on every frame.
    u->aimFrames = 0;
    return false;
  }
  return evade();
}

// ---- Route areas and the reappearance -------------------------------------------------------------------------

bool Em39CheckRouteArea(Em39* u) {
  EmiPoint area;
  const EnemyBase* p = Player();
  if (!p || u->routeArea < 0 || !Point(static_cast<uint32_t>(u->routeArea), &area)) return false;
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint m;
    if (!Point(n, &m) || m.kind != EM39_POINT_ROUTE || m.paramA != EM39_ROLE_MEETING) continue;
    if (m.subKind != area.subKind || m.paramB != area.paramB) continue;
    // The meeting point must share both the mode and the group of the current area point. The flag
    // set here outlives this call and is cleared when the unit next comes out.
    if (EmFlatDist2(m.position, p->position) < 2000.0f * 2000.0f) {
      u->typeFlags |= EM39_MEETING;
      return true;
    }
  }
  return false;
}

bool Em39TakeRouteArea(Em39* u) {
  EmiPoint area;
  if (u->routeArea < 0 || !Point(static_cast<uint32_t>(u->routeArea), &area)) return false;
  bool found = false;
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint g;
    if (!Point(n, &g) || g.kind != EM39_POINT_ROUTE || g.paramA != EM39_ROLE_GOAL) continue;
    if (g.subKind != area.subKind || g.paramB != area.paramB) continue;
    // The position is copied before the group is switched off below, so the goal stays valid
    // although its own point is retired too.
    u->goalPoint = g.position;
    u->goalActive = 1;
    found = true;
    break;
  }
  // With no goal in the group, nothing has been changed yet: the points stay on and routeArea is
  // kept. Callers then fall back to vanishing.
  if (!found) return false;
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint q;
    if (Point(n, &q) && q.kind == EM39_POINT_ROUTE && q.subKind == area.subKind && q.paramB == area.paramB)
      EmiPointSetKind(n, EM39_POINT_OFF);
  }
  u->routeArea = EM39_NO_POINT;
  To(u, EM39_GO_TO_POINT);
  return true;
}

void Em39PickRouteArea(Em39* u) {
  EmiPoint area;
  if (u->routeArea < 0 || !Point(static_cast<uint32_t>(u->routeArea), &area) || area.subKind != 0) return;
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint p;
    if (static_cast<int32_t>(n) == u->routeArea || !Point(n, &p)) continue;
    if (p.kind != EM39_POINT_ROUTE || p.paramA != EM39_ROLE_APPEAR || p.subKind != 0 || p.paramB != area.paramB) continue;
    // The first point to win the toss is taken, so low indices are favoured. With an even coin and
    // three other points the chances are 1/2, 1/4 and 1/8, and 1/8 that the unit stays with the
    // point it has.
    if (Em39Coin()) {
      u->routeArea = static_cast<int32_t>(n);
      return;
    }
  }
}

namespace {

// A trigger point of the mode and group within 2000 of the player.
bool Triggered(const EnemyBase* player, uint8_t mode, uint8_t group) {
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint t;
    if (Point(n, &t) && t.kind == EM39_POINT_ROUTE && t.paramA == EM39_ROLE_TRIGGER && t.subKind == mode &&
        t.paramB == group && EmDist2(t.position, player->position) < 2000.0f * 2000.0f)
      return true;
  }
  return false;
}

bool LaterAppearance(uint32_t after, uint8_t mode, uint8_t group) {
  // Looks only at higher indices, because Em39Reappear walks the points upwards and would not come
  // back to a lower one in the same call.
  for (uint32_t n = after + 1; n < EmiPointCount(); ++n) {
    EmiPoint p;
    if (Point(n, &p) && p.kind == EM39_POINT_ROUTE && p.paramA == EM39_ROLE_APPEAR && p.subKind == mode &&
        p.paramB == group)
      return true;
  }
  return false;
}

void ComeOut(Em39* u, uint32_t n, const EmiPoint& p, float yaw, bool withArea) {
  u->hitSinceFlinch = 0;
  u->routeArea = withArea ? static_cast<int32_t>(n) : EM39_NO_POINT;
  Em39NoHit(u, 2);
  Em39BodyFlags(u, false);
  // The previous position is moved as well, since the drop and jump code reads it and would
  // otherwise work from the place where the unit vanished.
  u->position = u->prevPosition = p.position;
  u->position.w = u->prevPosition.w = 1.0f;
  u->rotation.y = MathWrapAngle(yaw);
  u->CalcMatrix();
  u->typeFlags &= ~EM39_MEETING;
  // Em39Reappear skips this index, so the unit does not come out at the same point twice running.
  // If no other point is triggered, it stays away.
  u->lastAppear = static_cast<int32_t>(n);
  u->damageTotal = 0;
}

}  // namespace

bool Em39Reappear(Em39* u) {
  const EnemyBase* player = Player();
  // No appearance point is considered while the player is at height -1000 or lower, or beyond
  // 20000 on x.
  if (!player || player->position.y <= -1000.0f || player->position.x > 20000.0f) return false;
  bool passed = false;
  for (uint32_t n = 0; n < EmiPointCount(); ++n) {
    EmiPoint p;
    if (static_cast<int32_t>(n) == u->lastAppear || !Point(n, &p)) continue;
    if (p.kind != EM39_POINT_ROUTE || p.paramA != EM39_ROLE_APPEAR || p.subKind > 2) continue;
    if (!Triggered(player, p.subKind, p.paramB)) continue;
    switch (p.subKind) {
      case 0:
        ComeOut(u, n, p, YawTo(p.position, player->position), true);
        To(u, EM39_SEARCH, 1);
        return true;
      case 1: {
        // The point has to be within 45 degrees of the way the player faces, otherwise it is
        // skipped for this call.
        if (Off(YawTo(player->position, p.position), player->rotation.y) > kPi / 4.0f) continue;
        // At most one point per call may be passed over, with 6 chances in 10, and only if a later
        // one of its group exists. That later one can still fail the tests above, in which case
        // the call returns false and the next frame tries again.
        if (!passed && LaterAppearance(n, 1, p.paramB) && Em39Rand() % 10 >= 4) {
          passed = true;
          continue;
        }
        // Comes out facing opposite to the point's yaw, the same heading Em39Ambush goes on easing
        // towards.
        ComeOut(u, n, p, p.yaw + kPi, true);
        To(u, EM39_AMBUSH, 1);
        return true;
      }
      // Only mode 2 gets here, since higher ones were filtered out above. No area is recorded, so
      // the unit is not tied to a group and goes straight to running.
      default:
        ComeOut(u, n, p, p.yaw, false);
        To(u, EM39_RUN);
        return true;
    }
  }
  return false;
}

// ---- The states ------------------------------------------------------------------------------------------------

void Em39Idle(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  // Steps 0 and 1, the opening motion and its turn, are for the late unit only. Others start at
  // the standing loop in step 2.
  if (u->routine[2] == 0 && !u->Late()) u->routine[2] = 2;
  switch (u->routine[2]) {
    case 0:
      Em39Play(u, 245, 246, 3, kPlay1, 10);
      Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay5);
      u->faceStep = 8;
      u->routine[2] = 1;
      break;
    case 1:
      Em39TurnTo(u, u->targetRoute, kPi / 16.0f);
      if (EmEnded(EmTypeStep(u))) u->routine[2] = 2;
      break;
    case 2:
      if (u->Late()) Em39Play(u, 213, EM_NO_KEYS, 30, kPlay5);
      else Em39Play(u, 114, 115, 30, kPlay5);
      Em39BodyFlags(u, true);
      u->routine[2] = 3;
      break;
    default: {
      EmTypeStep(u);
      // A break here leaves the switch, not the function, so the dodge, escape and goal checks
      // below still run. The returns further down skip them because the state has already changed.
      if (!PlayerAlive() || u->hp <= 0) break;
      if (g_SystemWork->game.currentRoom == EM39_ROOM_AGAIN && u->variant == EM39_LATE_B &&
          (u->startKind == 5 || u->startKind == 6) && u->placeFlags == 0)
        break;
      if (EmHitIsActive(&u->hitRecord)) {
        if (!Em39FindLanding(u)) To(u, EM39_WALK);
        return;
      }
      // A target beyond 5000 cancels the pause, so the unit does not stand waiting while the
      // player gets away.
      if (!EmWithin(u->targetDist2, 5000.0f)) u->attackPause = 0;
      if (u->attackPause > 0) break;
      if (u->targetYawAbs > 3.0f * kPi / 4.0f) {
        if (!Em39FindLanding(u)) To(u, EM39_TURN_AROUND);
        return;
      }
      To(u, Em39Rank() > 9 ? EM39_RUN : EM39_WALK);
      return;
    }
  }
  if (Em39DodgeCheck(u) || Em39LeaveOnEscape(u)) return;
  Em39CheckGoal(u);
}

void Em39Search(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  EmiPoint area;
  const bool haveArea = u->routeArea >= 0 && EmiPointGet(static_cast<uint32_t>(u->routeArea), &area);
  if (First(u)) {
    u->walkMark = 0;
    if (u->routine[3] == 1) {
      Em39Play(u, 58, EM_NO_KEYS, 0, kPlay5);
    } else {
      Em39PickRouteArea(u);
    }
    EmiPoint a;
    if (u->routeArea >= 0 && EmiPointGet(static_cast<uint32_t>(u->routeArea), &a) &&
        EmFlatDist2(a.position, u->position) > 300.0f * 300.0f) {
      Em39Play(u, 97, 98, 3, kPlay5);
      u->walkMark = 1;
    } else if (u->routine[3] != 1) {
      Em39Play(u, 58, EM_NO_KEYS, 30, kPlay5);
    }
  }
  EmTypeStep(u);
  if (haveArea) {
    if (EmFlatDist2(area.position, u->position) > 150.0f * 150.0f) {
      Em39TurnTo(u, area.position, kPi / 4.0f);
    } else {
      // Within 150 the unit is set exactly onto the point, which stops it from turning back and
      // forth around it. Height is left alone.
      u->position.x = area.position.x, u->position.z = area.position.z;
      if (u->walkMark) {
        Em39Play(u, 58, EM_NO_KEYS, 30, kPlay5);
        u->walkMark = 0;
      }
      Em39TurnToPlayer(u, kPi / 32.0f);
    }
  }
  if (PlayerAlive()) {
    // The spot is given up when the player reaches the meeting point or comes within 5000. The
    // unit then heads for the group's goal, or vanishes for a while if there is none.
    if (Em39CheckRouteArea(u) || (u->typeFlags & EM39_MEETING) || EmWithin(u->playerDist2, 5000.0f)) {
      if (!Em39TakeRouteArea(u)) {
        u->awayTimer = 200;
        To(u, EM39_VANISH);
      }
      return;
    }
    // The pause is set again for as long as the player's hit record is active, so no attack starts
    // until the player's hit is over and the pause has run out.
    if (EmHitIsActive(&Player()->hitRecord)) u->attackPause = 30;
    if (u->attackPause == 0) {
      const uint32_t r = Em39Rand() % 3;
      Em39BodyFlags(u, true);
      To(u, r == 1 ? EM39_GUN_WALK_FIRE : r == 2 ? EM39_THROW_AT_PLAYER : EM39_RIFLE_FIRE);
      return;
    }
  }
  Em39LeaveOnEscape(u);
}

void Em39Hesitate(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (First(u)) {
    if (u->heldKind == EM39_HELD_GUN) Em39Play(u, 141, 142, 3, kPlay1);
    else Em39Play(u, 208, 209, 3, kPlay1);
  }
  if (!EmEnded(EmTypeStep(u))) return;
  // Damage is summed since the unit last came out. Up to 400 it returns to searching, with a pause
  // of 90 to 134; above that it abandons the spot.
  if (u->damageTotal <= 400) {
    u->attackPause = 90 + static_cast<int32_t>(Em39Rand() % 45);
    To(u, EM39_SEARCH);
    return;
  }
  if (!Em39TakeRouteArea(u)) {
    u->awayTimer = 200;
    To(u, EM39_VANISH);
  }
}

void Em39Ambush(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  EmiPoint at;
  const bool have = u->lastAppear >= 0 && EmiPointGet(static_cast<uint32_t>(u->lastAppear), &at);
  if (First(u)) {
    Em39Play(u, 149, EM_NO_KEYS, u->routine[3] ? 0 : 10, kPlay5);
    Em39BodyFlags(u, true);
    u->waitFrames = 60;
  }
  EmTypeStep(u);
  if (u->waitFrames > 0) {
    --u->waitFrames;
    if (have) {
      // Closes a tenth of the remaining gap per frame for 60 frames: 1000 away becomes 900, then
      // 810, and about 2 at the end. This blends the unit onto the point without a jump.
      u->position.x += 0.1f * (at.position.x - u->position.x);
      u->position.y += 0.1f * (at.position.y - u->position.y);
      u->position.z += 0.1f * (at.position.z - u->position.z);
      u->rotation.y = MathWrapAngle(MathAngleStep(u->rotation.y, at.yaw + kPi, kPi / 8.0f));
    }
  } else if (u->playerYawAbs < 3.0f * kPi / 4.0f || EmWithin(u->playerDist2, 5000.0f)) {
    // The ambush is broken once the player is no longer roughly behind the unit, or is within
    // 5000. The ranged pause keeps it from going straight back to shooting while attackPause
    // allows a close attack at once.
    u->rangedPause = 300, u->attackPause = 0;
    Em39WalkOrRun(u);
    return;
  } else if (u->attackPause == 0) {
    const EnemyBase* p = Player();
    const bool high = p && std::fabs(p->position.y - u->position.y) > 2000.0f;
    // A height difference over 2000 always selects the gun. On similar levels the gun and the
    // throw are equally likely.
    To(u, Em39Rand() % 10 > 4 || high ? EM39_GUN_TURN_FIRE : EM39_THROW_AHEAD);
    return;
  }
  Em39LeaveOnEscape(u);
}

namespace {

void Walking(Em39* u, bool run) {
  u->typeFlags |= EM39_LOOK;
  if (First(u)) {
    if (run) {
      if (u->Late()) Em39Play(u, 214, 215, 5, kPlay5);
      else if (Em39Coin()) Em39Play(u, 63, 64, 5, kPlay5);
      else Em39Play(u, 61, 62, 5, kPlay5);
    } else {
      if (u->Late()) Em39Play(u, 211, 212, 10, kPlay5);
      else if (u->heldKind == EM39_HELD_POLE) Em39Play(u, 158, 159, 10, kPlay5);
      else Em39Play(u, 59, 60, 10, kPlay5);
    }
    Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay5);
    if (ModelObject* shell = u->heldShell.Get()) {
      // A shell still in hand is let go before moving off, and the reference is cleared so that no
      // later state throws it again.
      EmObjemPortGet().EmHeldObjectThrow(shell, 0, nullptr, 20.0f);
      u->heldShell.Clear();
    }
  }
  if (EnemyBase* p = Player()) {
    const float from = MathWrapAngle(YawTo(p->position, u->position) - p->rotation.y);
    // Records which side of the player's facing the unit is on. Within 15 degrees of straight
    // ahead the old side is kept, which stops the value from flickering when the unit is nearly in
    // front.
    if (std::fabs(from) > kPi / 12.0f) u->attackSide = from > 0.0f ? 1 : 0;
  }
  EmTypeStep(u);
  Em39TurnTo(u, u->targetRoute, run ? kPi / 12.0f : kPi / 32.0f);
  if (!PlayerAlive() || u->hp <= 0) {
    To(u, EM39_IDLE);
    return;
  }
  if (Em39ChooseAttack(u)) return;
  if (u->targetYawAbs > 3.0f * kPi / 4.0f) {
    To(u, EM39_TURN_AROUND);
    return;
  }
  const float d = Em39Distance(u);
  if (!run && d > 4500.0f && u->slowTimer == 0 && !Em39CheckStrafe(u)) {
    To(u, EM39_RUN);
    return;
  }
  // The late unit slows down close to the player only at low rank: within 3000 at ranks 0 and 1,
  // within 2500 at 2 and 3. Walking turns to running beyond 4500, and the gap between the
  // distances prevents switching on alternate frames.
  if (run && u->Late() && ((d < 3000.0f && Em39Rank() < 2) || (d < 2500.0f && Em39Rank() < 4))) {
    To(u, EM39_WALK);
    return;
  }
  if (Em39DodgeCheck(u)) return;
  Em39EndChecks(u);
}

}  // namespace

void Em39Walk(Em39* u) { Walking(u, false); }
void Em39Run(Em39* u) { Walking(u, true); }

void Em39GoToPoint(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (First(u)) {
    Em39Play(u, 63, 64, 10, kPlay5);
    Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay5);
  }
  EmTypeStep(u);
  Em39TurnTo(u, u->targetRoute, kPi / 16.0f);
  if (!PlayerAlive()) return To(u, EM39_IDLE);
  // Turning round ends in a walk, not here. The goal stays active meanwhile, so Em39CheckGoal
  // brings the unit back to this state.
  if (u->targetYawAbs > 3.0f * kPi / 4.0f) return To(u, EM39_TURN_AROUND);
  if (EmDist2(u->position, u->goalPoint) < 1000.0f * 1000.0f) {
    u->goalActive = 0;
    return To(u, EM39_IDLE);
  }
  Em39EndChecks(u);
}

void Em39TurnAround(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (First(u)) {
    Em39Play(u, 71, 72, 5, kPlay1);
    u->goalYaw = MathWrapAngle(u->rotation.y + kPi);
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (ev & EM39_EV_TURN) {
    // Turning follows the motion's turn event, so the body comes round only while the feet are
    // moving.
    u->goalYaw = MathWrapAngle(u->goalYaw + MathYawStepTo(&u->position, &u->targetRoute, u->goalYaw, kPi / 32.0f));
    Em39TurnTo(u, u->targetRoute, kPi / 32.0f);
  }
  if (EmEnded(status)) return To(u, EM39_WALK);
  if ((ev & EM39_EV_CUE) && u->attackPause == 0 && !Em39ChooseAttack(u)) {
    if (!Em39CheckStrafe(u)) Em39WalkOrRun(u);
    return;
  }
  Em39EndChecks(u);
}

void Em39FacePlayer(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (First(u)) Em39Play(u, 107, EM_NO_KEYS, 5, kPlay1);
  const uint16_t status = EmTypeStep(u);
  Em39TurnToPlayer(u, kPi / 16.0f);
  if (EmEnded(status)) {
    if (u->routine[3] && Em39Rand() % 10 > 3) {
      // A burst needs the target to be at least 5000 away. Closer than that, or on half of the
      // rolls, the unit throws instead.
      const bool burst = Em39Rand() % 10 > 4 && !EmWithin(u->targetDist2, 5000.0f);
      To(u, burst ? EM39_GUN_BURST : EM39_THROW_AT_POINT, 1);
    } else {
      To(u, EM39_WALK);
    }
    return;
  }
  if (!u->Late() && u->routine[3] <= 3 && Em39CheckPlayerAim(u)) {
    // In 7 of 10 cases no landing is looked for. In the other 3 a landing that is found has
    // already set the jump, so the dodge must not be set over it.
    if (Em39Rand() % 10 < 7 || !Em39FindLanding(u)) To(u, Em39Distance(u) < 5000.0f ? EM39_SIDESTEP : EM39_DODGE);
    return;
  }
  Em39CheckGoal(u);
}

// Turns the blocked directions into an index of kDodges. In code, bit 1 is the plus x side, 2 the
// minus x side and 4 behind. Entry 3 is withheld closer than 4000, where an open roll of 3 is
// rolled again over 0 to 2. Code 3 gives entry 2; code 5 at a distance of 6000 gives entry 3.
int Em39DodgeDirection(int code, float distance) {
  const bool near = distance < 4000.0f;
  if (code == 0) {
    const int d = static_cast<int>(Em39Rand() % 4);
    return d == 3 && near ? static_cast<int>(Em39Rand() % 3) : d;
  }
  if (code & 4) return near ? static_cast<int>(Em39Rand() % 3) : 3;
  return code == 1 ? 0 : code == 2 ? 1 : 2;
}

void Em39Dodge(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  if (First(u)) {
    const Vec4 c = EmFramePoint(u, 0.0f, 1500.0f, 0.0f);
    int code = 0;
    if (Blocked(u, c, EmFramePoint(u, 2000.0f, 1500.0f, 0.0f), 0)) code |= 1;
    if (Blocked(u, c, EmFramePoint(u, -2000.0f, 1500.0f, 0.0f), 0)) code |= 2;
    if (Blocked(u, c, EmFramePoint(u, 0.0f, 1500.0f, -2000.0f), 0)) code |= 4;
    static const struct {
      uint32_t motion;
      int start, effect;
    } kDodges[4] = {{67, 5, 13}, {69, 5, 14}, {65, 3, 20}, {75, 8, 15}};
    const auto& d = kDodges[Em39DodgeDirection(code, Em39Distance(u))];
    Em39Play(u, d.motion, d.motion + 1, 3, kPlay1, d.start);
    Em39Effect(u, d.effect);
    Em39NoHit(u, 30);
    u->turnFrames = 30;
    // Counts dodges in a row. It lives in the argument byte, so it survives only if passed along
    // when the state is entered again.
    ++u->routine[3];
    u->dodgePause = 150 + static_cast<int32_t>(Em39Rand() % 150);
    u->hitSeen = 0;
  }
  uint8_t ev = 0;
  const uint16_t status = Em39EvadeFrame(u, kPi / 8.0f, &ev);
  // Still being aimed at chains another dodge without regard to dodgePause, up to four in a row
  // when the count starts at 0.
  if (u->hitSeen && !u->Late() && u->routine[3] < 4 && Em39CheckPlayerAim(u)) {
    if (Em39Rand() % 10 < 7 || !Em39FindLanding(u)) {
      const uint8_t count = u->routine[3];
      // Entering the same state at step 0 makes the setup run again, with a new direction, and the
      // count carries on.
      EmSetRoutine(u, EM_ROUTINE_NORMAL, EM39_DODGE, 0, count);
    }
    return;
  }
  // On half of the rolls the unit cuts the end of the dodge short and acts at once. Otherwise it
  // plays the motion out and ends in idling or turning round.
  if ((ev & EM39_EV_HIT) && Em39Rand() % 10 > 4) {
    if (u->targetYawAbs > 3.0f * kPi / 4.0f) return To(u, EM39_TURN_AROUND);
    if (u->attackPause > 0) return To(u, EM39_IDLE);
    if (Em39Coin() && Em39ChooseAttack(u)) return;
    if (!Em39CheckStrafe(u)) Em39WalkOrRun(u);
    return;
  }
  if (EmEnded(status)) To(u, u->targetYawAbs > 3.0f * kPi / 4.0f ? EM39_TURN_AROUND : EM39_IDLE);
}

void Em39Recover(Em39* u) {
  u->typeFlags |= EM39_LOOK;
  const uint8_t arg = u->routine[3];
  if (First(u)) {
    if (u->Late()) {
      const int r = Em39Rank();
      // Keeps the late unit walking after a recovery, for less time the higher its rank. Walking
      // does not change to running until this timer is 0.
      u->slowTimer = r <= 3 ? 120 : r <= 6 ? 60 : r <= 9 ? 30 : 0;
    }
    if (arg == 3 || arg == 4) Em39Play(u, 116, 117, 3, kPlay1, 0);
    else Em39Play(u, 65, 66, 3, kPlay1, 3);
    Em39Effect(u, arg == 3 || arg == 4 ? 41 : 20);
    Em39NoHit(u, 30);
    u->turnFrames = 10;
    u->hitSeen = 0;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (u->turnFrames > 0) --u->turnFrames, Em39TurnToPlayer(u, kPi / 16.0f);
  if (!u->hitSeen && !(ev & EM39_EV_CUE)) u->typeFlags |= EM39_EVADING;
  if ((ev & EM39_EV_CUE) && !u->hitSeen) {
    // The cue may be reported on several frames; this mark lets the choice below happen once per
    // entry. It also ends the evading flag set above.
    u->hitSeen = 1;
    if (Em39FindLanding(u)) return;
    // The argument chains recoveries. 1 goes on to 4 when the target is within 6000, 2 goes on to
    // 3, and 3 ends by lowering the gun. 0 is the plain one, which dodges again if still aimed at.
    if (arg == 1) {
      if (u->Late() && Em39ChooseAttack(u)) return;
      if (!EmWithin(u->targetDist2, 6000.0f)) return To(u, EM39_IDLE);
      return To(u, EM39_RECOVER, 4);
    }
    if (arg == 2) return To(u, EM39_RECOVER, 3);
    if (arg == 0 && Em39CheckPlayerAim(u)) return To(u, Em39Distance(u) < 5000.0f ? EM39_SIDESTEP : EM39_DODGE);
  }
  if (EmEnded(status)) {
    if (arg == 3) return To(u, EM39_GUN_LOWER);
    return To(u, u->targetYawAbs > 3.0f * kPi / 4.0f ? EM39_TURN_AROUND : EM39_IDLE);
  }
  if (!(ev & EM39_EV_HIT)) return;
  if (arg == 4 && u->Late()) {
    if (!Em39ChooseAttack(u)) To(u, EM39_IDLE);
    return;
  }
  if (arg != 0 || Em39Rand() % 10 < 5) return;
  if (u->targetYawAbs > 3.0f * kPi / 4.0f) return To(u, EM39_TURN_AROUND);
  if (u->attackPause > 0) return To(u, EM39_IDLE);
  const EnemyBase* p = Player();
  const float d = Em39Distance(u);
  // The burst needs clear sight, a distance between 6000 and 10000, the player within 30 degrees
  // of straight ahead and no more than 2000 of height between them.
  if (Em39Coin() && (u->typeFlags & EM39_SEES) && d < 10000.0f && d > 6000.0f && u->playerYawAbs < kPi / 6.0f && p &&
      std::fabs(p->position.y - u->position.y) <= 2000.0f)
    return To(u, EM39_GUN_BURST);
  if (!Em39CheckStrafe(u)) Em39WalkOrRun(u);
}

void Em39DropDown(Em39* u) {
  if (u->routine[2] == 0) {
    const uint8_t arg = u->routine[3];
    Em39Play(u, arg ? 81 : 79, arg ? 82 : 80, 3, kPlay1);
    Em39Effect(u, arg ? 18 : 17);
    Em39BodyFlags(u, false);
    u->typeFlags &= ~EM39_ARRIVED_ACROSS;
    if (ModelObject* shell = u->heldShell.Get()) {
      EmObjemPortGet().EmHeldObjectThrow(shell, 0, nullptr, 20.0f);
      u->heldShell.Clear();
    }
    u->routine[2] = 1;
  }
  // Read before the motion moves the unit, so the floor search starts from the earlier height.
  // Falling from 100 to -150 past a floor at 0 still finds it; a search from -150 would begin
  // beneath it.
  const float previousY = u->prevPosition.y;
  const uint16_t status = EmTypeStep(u);
  if (u->routine[2] == 1) {
    u->typeFlags |= EM39_FADE_UP;
    u->rotation.y = MathWrapAngle(MathAngleStep(u->rotation.y, u->jumpYaw, kPi / 8.0f));
    Em39NoHit(u, 2);
    if (Events(u) & EM39_EV_FALL) {
      const Vec4 from{u->position.x, previousY, u->position.z, 1.0f};
      const float floor = HitGetFloorY(&HitSysSat, &from, nullptr, 0.0f, 100000.0f, 0);
      // The unit lands only once it is level with the floor or below it. The first test rejects
      // the value that stands for no floor.
      if (floor > static_cast<float>(EM_TYPE_NO_FLOOR) && floor >= u->position.y) {
        u->position.y = floor;
        Em39BodyFlags(u, true);
        if (u->heldKind == EM39_HELD_GUN || u->heldKind == EM39_HELD_RIFLE) Em39SelectHeld(u, EM39_HELD_NONE);
        EmTypeSound(u, 14, &u->position);
        Em39Play(u, 83, 84, 3, kPlay1);
        Em39Effect(u, 19);
        u->routine[2] = 2;
      }
    }
    // If no floor was met and the unit is below -4000, step 2 is entered without landing. The next
    // call then finds the motion ended and makes the unit vanish instead of falling on.
    if (EmEnded(status) && u->position.y < -4000.0f) u->routine[2] = 2;
  } else if (EmEnded(status)) {
    if (u->position.y < -4000.0f) {
      u->awayTimer = 200;
      return To(u, EM39_VANISH);
    }
    if (!Em39CheckGoal(u)) Em39WalkOrRun(u);
    return;
  }
  Em39LeaveOnEscape(u);
}

namespace {

void AfterJump(Em39* u) {
  Em39BodyFlags(u, true);
  // An active goal comes first, so a jump made on the way does not make the unit forget where it
  // was going.
  if (u->goalActive) return To(u, EM39_GO_TO_POINT);
  Em39WalkOrRun(u);
}

}  // namespace

void Em39LeapToPoint(Em39* u) {
  u->typeFlags |= EM39_EVADING;
  EmFlagSet(u, 3);
  if (First(u)) {
    const float s = std::sin(u->jumpYaw), c = std::cos(u->jumpYaw);
    const Vec4 offset{2530.0f * s, 3200.0f, 2530.0f * c, 0.0f};
    // The motion is counted on to carry the unit 2530 forward and 3200 up. Only what is left of
    // the way to the target is stored, to be added bit by bit below.
    u->offsetLeft = Vec4{u->jumpPoint.x - u->position.x - offset.x, u->jumpPoint.y - u->position.y - offset.y,
                         u->jumpPoint.z - u->position.z - offset.z, 0.0f};
    Em39Play(u, 77, 78, 3, kPlay1);
    Em39Effect(u, 16);
    Em39BodyFlags(u, false);
  }
  const uint16_t status = EmTypeStep(u);
  u->rotation.y = MathWrapAngle(MathAngleStep(u->rotation.y, u->jumpYaw, kPi / 8.0f));
  if (Events(u) & EM39_EV_HIT) {
    // A tenth of the remainder is applied on each frame of the event and taken off again: 500 left
    // moves 50, then 45, then 40.5. Adding without subtracting would overshoot the target.
    const Vec4 step{0.1f * u->offsetLeft.x, 0.1f * u->offsetLeft.y, 0.1f * u->offsetLeft.z, 0.0f};
    u->position.x += step.x, u->position.y += step.y, u->position.z += step.z;
    u->offsetLeft.x -= step.x, u->offsetLeft.y -= step.y, u->offsetLeft.z -= step.z;
    u->typeFlags |= EM39_FADE_UP;
  }
  if (EmEnded(status)) AfterJump(u);
}

namespace {

void Ballistic(Em39* u, bool across) {
  u->typeFlags |= EM39_EVADING;
  EmFlagSet(u, 3);
  const bool backwards = across && u->routine[3] == 1;
  if (First(u)) {
    const float dy = u->jumpPoint.y - u->position.y;
    // The speed is the loss of rise per frame, chosen so that the unit peaks 1000 above the
    // target. Jumping to a point 900 higher gives 1900 / 190 = 10 and a first rise of 19 * 10 =
    // 190; then 190 + 180 + ... + 10 = 1900. Across uses 18 frames, whose sum is 171. The
    // multiplier and constants belong together.
    u->speed = across ? dy * 0.0058479533f + 5.8479533f : dy * 0.005263158f + 5.2631583f;
    u->riseSpeed = (across ? 18.0f : 19.0f) * u->speed;
    const float s = std::sin(u->jumpYaw), c = std::cos(u->jumpYaw);
    // The motion is taken to cover 1500 forward by itself. Height stays 0 here because riseSpeed
    // deals with it.
    u->offsetLeft = Vec4{u->jumpPoint.x - (u->position.x + 1500.0f * s), 0.0f,
                         u->jumpPoint.z - (u->position.z + 1500.0f * c), 0.0f};
    if (across) {
      if (backwards) Em39Play(u, 103, 104, 10, kPlay1);
      else Em39Play(u, 105, 106, 10, kPlay1);
    } else {
      Em39Play(u, 105, 106, 10, kPlay1);
    }
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  const float turn = across ? kPi / 8.0f : kPi / 16.0f;
  // For the backward jump the body turns its back to the landing, while the travel still goes
  // towards jumpPoint.
  const float want = backwards ? MathWrapAngle(u->jumpYaw + kPi) : u->jumpYaw;
  u->rotation.y = MathWrapAngle(MathAngleStep(u->rotation.y, want, turn));
  if (ev & EM39_EV_TRAVEL) {
    // Height changes before the rise is reduced; the other order would lose the first and largest
    // step of the sum. Once the fall event comes, the fixed loss takes over: from a rise of 0 the
    // drops are 0, 35.7, 71.4 up to 250, together 1000, which brings the unit down from its peak
    // to the target.
    u->position.y += u->riseSpeed;
    u->riseSpeed -= (ev & EM39_EV_FALL) ? 35.714287f : u->speed;
    const float dx = 0.1f * u->offsetLeft.x, dz = 0.1f * u->offsetLeft.z;
    u->position.x += dx, u->position.z += dz;
    u->offsetLeft.x -= dx, u->offsetLeft.z -= dz;
    u->typeFlags |= EM39_FADE_UP;
  }
  if (!EmEnded(status)) return;
  Em39BodyFlags(u, true);
  if (!across) return AfterJump(u);
  u->typeFlags |= EM39_ARRIVED_ACROSS;
  // True from the second crossing on, since the mark is set just below, after this test.
  if (u->typeFlags & EM39_JUMPED_ONCE) {
    u->typeFlags |= EM39_CROSSED_AGAIN;
    if (!(u->typeFlags & EM39_MUTE_CROSSED)) Em39NoHit(u, 30);
  }
  u->typeFlags |= EM39_JUMPED_ONCE;
  if (u->goalActive) return To(u, EM39_GO_TO_POINT);
  const bool burst = Em39Rand() % 10 > 4 && !EmWithin(u->targetDist2, 5000.0f);
  To(u, burst ? EM39_GUN_BURST : EM39_THROW_AT_POINT, 1);
}

}  // namespace

void Em39JumpToPoint(Em39* u) { Ballistic(u, false); }
void Em39JumpAcross(Em39* u) { Ballistic(u, true); }

void Em39TurnAtWall(Em39* u) {
  u->typeFlags |= EM39_EVADING;
  EmFlagSet(u, 3);
  if (First(u)) Em39Play(u, 73, 74, 3, kPlay1);
  const uint16_t status = EmTypeStep(u);
  u->rotation.y = MathWrapAngle(MathAngleStep(u->rotation.y, u->jumpYaw, kPi / 8.0f));
  // Nothing interrupts this state; it lasts until the motion ends, and then an active goal is
  // taken up again.
  if (EmEnded(status)) To(u, u->goalActive ? EM39_GO_TO_POINT : EM39_WALK);
}

namespace {

void StrikeDoor(Em39* u) {
  EnemyBase* door = u->doorUnit.Get();
  // Cleared before anything else, so a hit event reported on several frames strikes the door once.
  // A door that is gone or has no health left is ignored.
  u->doorUnit.Clear();
  if (!door || door->hp <= 0) return;
  EmObjemPort& objem = EmObjemPortGet();
  if (door->variant == EM39_DOOR_SMASHED) objem.EmDoorBreak(door, &u->position);
  else objem.EmDoorOpenFrom(door, &u->position);
}

}  // namespace

void Em39SmashDoor(Em39* u) {
  Em39SetHands(u, 1);
  // Without the pole in hand the unit starts at step 2, which plays the motions that bring it out.
  // The pole itself is selected later, on the fall event.
  if (u->routine[2] == 0 && u->heldKind != EM39_HELD_POLE) u->routine[2] = 2;
  switch (u->routine[2]) {
    case 0:
      Em39Play(u, 160, 161, 3, kPlay1);
      Em39Effect(u, 23);
      Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay1);
      u->routine[2] = 1;
      break;
    case 2:
      Em39Play(u, 162, 163, 3, kPlay1);
      Em39Effect(u, 24);
      Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay1);
      Em39PlayVoice(u, 25);
      u->routine[2] = 3;
      break;
    default: break;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  if (u->routine[2] == 3 && (ev & EM39_EV_FALL) && u->heldKind != EM39_HELD_POLE) {
    Em39SelectHeld(u, EM39_HELD_POLE);
    Em39PlayHeld(u, u->heldPole.Get(), 38, kPlay1);
  }
  if (ev & EM39_EV_HIT) StrikeDoor(u);
  if (ev & EM39_EV_HIT2) Em39PlayVoice(u, 25);
  if (EmEnded(status)) Em39WalkOrRun(u);
}

void Em39Vanish(Em39* u) {
  u->typeFlags |= EM39_LOOK | EM39_HIDDEN;
  Em39NoHit(u, 2);
  if (u->typeFlags & EM39_ESCAPED) u->scriptMode = EM39_MODE_GONE;
  u->flags |= EM_FLAG_NO_LINE_TEST;
  if (First(u)) {
    Em39SelectHeld(u, EM39_HELD_NONE);
    // The shell is removed rather than thrown, as nothing of the unit may stay behind while it is
    // away.
    if (ModelObject* shell = u->heldShell.Get()) EmObjemPortGet().EmHeldObjectRemove(shell);
    u->heldShell.Clear();
    EmFlagSet(u, 1);
    u->damageScript = 0;
    u->goalActive = 0;
    u->routeArea = EM39_NO_POINT;
    // Vanishing moves the script on: mode 1 becomes 2, and 4 becomes gone. It sits in the setup so
    // that one disappearance advances it by one mode.
    if (u->scriptMode == EM39_MODE_1) u->scriptMode = EM39_MODE_2;
    else if (u->scriptMode == EM39_MODE_4) u->scriptMode = EM39_MODE_GONE;
    u->flags &= ~UNIT_FLAG_HITTABLE;
  }
  Em39Play(u, 114, EM_NO_KEYS, 0, 0);
  EmTypeStep(u);
  if (u->scriptMode == EM39_MODE_GONE) u->typeFlags |= EM39_LEFT_FOR_GOOD;
  // The unit stays away while the timer runs, or while the script damage is at or over the
  // threshold of the present mode.
  if (u->damageScript >= Em39LeaveThreshold(u->scriptMode) || u->awayTimer > 0) return;
  // On success the next state is already set, so only the marks made on entry are undone here. On
  // failure the unit stays hidden and tries again next frame.
  if (Em39Reappear(u)) {
    EmFlagClear(u, 1);
    u->flags |= UNIT_FLAG_HITTABLE;
  }
}
