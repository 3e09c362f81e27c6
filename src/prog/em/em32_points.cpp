// Type 0x32's arena points (the room's "EMI" list: rest, perch and ceiling points) and the searches
// that pick one and switch the creature into the state that uses it.
#include <cmath>

#include "prog/em/em32.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"

namespace {

// Yaws are in radians; a half turn flips a heading, and half of it is the quarter-turn limit in
// Em32SnapToRestPoint.
constexpr float kPi = kMathPi;
constexpr float kSixty = 1.0471976f;
enum : uint32_t { kLedgeAttribute = 0x400000 };

EnemyBase* Player() { return EmTypePlayer(); }

// The point's fields as the type reads them: state (sub-kind), option (parameter A), tag (parameter B).
struct Point {
  // The place in the whole list, not among the points of one kind, because EmiPointGet takes it
  // again later through curPoint.
  uint32_t index;
  EmiPoint p;
};
// Walks the list in index order and hands f the points of the wanted kind. f returns true to go on
// and false to stop, so "first" in the searches below means lowest index, not nearest.
template <class F>
void ForEach(uint8_t kind, F f) {
  const uint32_t n = EmiPointCount();
  for (uint32_t i = 0; i < n; ++i) {
    Point pt{i, {}};
    if (!EmiPointGet(i, &pt.p) || pt.p.kind != kind) continue;
    if (!f(pt)) return;
  }
}

// The gate of the searches that can change state: an empty list or phase 2 makes them return 0
// before they touch the creature.
bool Searching(const Em32* u) { return EmiPointCount() > 0 && u->phase != 2; }

// Yaw 0 looks along +z and a quarter turn along +x: from (0, 0) to (1000, 0) gives atan2(1000, 0),
// pi / 2. Along uses the same convention, so the two can be chained.
float YawTo(const Vec4& from, const Vec4& to) { return std::atan2(to.x - from.x, to.z - from.z); }
// The difference is wrapped before its size is taken; otherwise 3.1 and -3.1, about 0.08 apart
// across the half turn, would measure 6.2.
float YawGap(float a, float b) { return std::fabs(MathWrapAngle(a - b)); }
// The point `ahead` units along yaw from `at` (negative: behind).
Vec4 Along(const Vec4& at, float yaw, float ahead) {
  return Vec4{at.x + ahead * std::sin(yaw), at.y, at.z + ahead * std::cos(yaw), 1.0f};
}

bool Blocked(HitSystem* system, const Vec4& a, const Vec4& b) {
  return HitCheckLine(system, &a, &b, nullptr, nullptr, 0, 0) != 0;
}

// The target is stored before the switch, so the leap state finds it in place. The argument tells
// the callers apart: 0 from FirstPerchAhead, 1 from Em32FindLeapPointNear.
void LeapTo(Em32* u, const Vec4& at, uint8_t argument) {
  u->leapTarget = at;
  Em32To(u, EM32_LEAP, argument);
}

// The first perch leap point within 6000 of the creature and within 60 degrees of the player's bearing
// (on the creature's side of the lines when asked).
bool FirstPerchAhead(Em32* u, bool sameSide) {
  EnemyBase* p = Player();
  if (!p) return false;
  // The cone is centred on the line from the creature to the player, so the way the creature faces
  // has no part in it.
  const float a = YawTo(u->position, p->position);
  bool found = false;
  ForEach(EM32_POINT_PERCH, [&](const Point& pt) {
    if (pt.p.subKind != EM32_PERCH_LEAP || EmFlatDist2(u->position, pt.p.position) > 3.6e7f) return true;
    if (sameSide && !Em32SameSide(pt.p.position.x, u->position.x)) return true;
    if (YawGap(YawTo(u->position, pt.p.position), a) > kSixty) return true;
    LeapTo(u, pt.p.position, 0);
    found = true;
    return false;
  });
  return found;
}

}  // namespace

// Both comparisons are strict, so a point lying exactly on a line counts as being on either side
// of it.
bool Em32SameSide(float a, float b) {
  for (float line : {EM32_LINE_WEST, EM32_LINE_EAST})
    if ((a < line && b > line) || (a > line && b < line)) return false;
  return true;
}

int Em32FindLeapPoint(Em32* u) {
  EnemyBase* p = Player();
  if (!Searching(u) || !p) return 0;
  // A leap is wanted only while something stands between the two at 1000 above their positions; a
  // clear line returns 0.
  if (!Blocked(&HitSysSat, EmRaised(u->position, 1000.0f), EmRaised(p->position, 1000.0f))) return 0;
  return FirstPerchAhead(u, false) ? 1 : 0;
}

int Em32FindLeapPointNear(Em32* u) {
  if (!Searching(u)) return 0;
  // 13000 squared. It serves as the range limit at first and then shrinks to the nearest distance
  // found.
  float best = 1.69e8f;
  bool found = false;
  Vec4 at{};
  // Both ends of the line check take this height, so the line runs level 3000 above the creature
  // whatever the height of the point.
  const float h = u->position.y + 3000.0f;
  ForEach(EM32_POINT_PERCH, [&](const Point& pt) {
    if (pt.p.subKind != EM32_PERCH_LEAP || !Em32SameSide(pt.p.position.x, u->position.x)) return true;
    const float d = EmFlatDist2(u->position, pt.p.position);
    if (d > best) return true;
    const Vec4 a{u->position.x, h, u->position.z, 1.0f}, b{pt.p.position.x, h, pt.p.position.z, 1.0f};
    if (Blocked(&HitSysEat, a, b)) return true;
    best = d, at = pt.p.position, found = true;  // ties: the later point
    return true;
  });
  if (!found) return 0;
  // The switch waits until the walk is over, because a nearer point may still follow in the list.
  LeapTo(u, at, 1);
  return 1;
}

int Em32FindLeapPointAhead(Em32* u) {
  // With the player in the zone the nearest reachable perch is tried first; if that finds none,
  // the ledge test below still gets its chance.
  if (Em32InLeapZone(u) && Em32FindLeapPointNear(u)) return 1;
  if (!Searching(u)) return 0;
  // A probe in the creature's own frame, 500 up and 1600 ahead, so it turns with the creature.
  const Vec4 a = EmFramePoint(u, 0.0f, 500.0f, 0.0f), b = EmFramePoint(u, 0.0f, 500.0f, 1600.0f);
  Vec4 hit{};
  const uint8_t* normal = nullptr;
  const uint32_t attributes = HitCheckLineNearest(&HitSysSat, &a, &b, &hit, &normal, 0, 0);
  if (!(attributes & kLedgeAttribute)) return 0;
  return FirstPerchAhead(u, true) ? 1 : 0;
}

// The answer depends on the player alone; the creature is taken for the signature and not read.
bool Em32InLeapZone(Em32* u) {
  (void)u;
  EnemyBase* p = Player();
  if (!p) return false;
  Vec4 r = p->position;
  EmGetRootOffsetPos(&r, 20.0f, p);
  const Vec4 mid{(p->position.x + r.x) * 0.5f, p->position.y + 500.0f, (p->position.z + r.z) * 0.5f, 1.0f};
  if (Blocked(&HitSysSat, EmRaised(p->position, 500.0f), mid)) return false;
  const float x = p->position.x, z = p->position.z;
  // The second rectangle extends the first to z 2703 over part of its width: x 20000, z 2600
  // passes by the second, x 15000, z 2600 by neither.
  return (x > 13125.0f && x < 21684.0f && z > 0.0f && z < 2500.0f) ||
         (x > 18336.0f && x < 21566.0f && z > 0.0f && z < 2703.0f);
}

int Em32FindPerchPoint(Em32* u) {
  if (!Searching(u) || !Em32InLeapZone(u)) return 0;
  int found = 0;
  ForEach(EM32_POINT_PERCH, [&](const Point& pt) {
    if (pt.p.subKind != EM32_PERCH_LEAP || pt.p.paramA != EM32_PERCH_ATTACK) return true;
    // Measured from the predicted position, not from the creature: the point must lie within 1000
    // of it.
    if (EmFlatDist2(pt.p.position, u->predicted) > 1.0e6f) return true;
    // The creature is moved to 2000 behind the point and given the point's yaw, so it ends up
    // facing the point.
    const Vec4 at = Along(pt.p.position, pt.p.yaw, -2000.0f);
    ModelSetPos(u, &at);
    u->rotation.y = pt.p.yaw;
    u->curPoint = static_cast<uint8_t>(pt.index);
    Em32To(u, EM32_PERCH);
    found = 1;
    return false;
  });
  return found;
}

int Em32FindCeilingPoint(Em32* u) {
  if (!Searching(u)) return 0;
  int found = 0;
  ForEach(EM32_POINT_CEILING, [&](const Point& pt) {
    // 1500 squared; the first ceiling point in range wins, whatever its sub-kind.
    if (EmFlatDist2(u->position, pt.p.position) > 2.25e6f) return true;
    u->curPoint = static_cast<uint8_t>(pt.index);
    Em32To(u, EM32_CLIMB_UP);
    found = 1;
    return false;
  });
  return found;
}

int Em32FindCeilingPointClose(Em32* u) {
  if (!Searching(u) || u->hp <= 1) return 0;
  int found = 0;
  ForEach(EM32_POINT_CEILING, [&](const Point& pt) {
    // 500 squared, a tighter reach than Em32FindCeilingPoint has, and closed points are passed
    // over.
    if (pt.p.subKind == EM32_CEILING_CLOSED || EmFlatDist2(u->position, pt.p.position) > 2.5e5f) return true;
    u->curPoint = static_cast<uint8_t>(pt.index);
    Em32To(u, EM32_COME_DOWN);
    found = 1;
    return false;
  });
  return found;
}

void Em32NearestCeilingPoint(Em32* u) {
  // Cleared first, so a search with nothing within 5000 leaves no stale point behind. On a tie the
  // later point wins.
  u->curPoint = EM32_NO_POINT;
  float best = 2.5e7f;
  ForEach(EM32_POINT_CEILING, [&](const Point& pt) {
    const float d = EmFlatDist2(u->position, pt.p.position);
    if (d <= best) best = d, u->curPoint = static_cast<uint8_t>(pt.index);
    return true;
  });
}

int Em32FindDropPoint(Em32* u) {
  EnemyBase* p = Player();
  if (!Searching(u) || u->phase != 0 || u->hp <= 1 || !p) return 0;
  const Vec4 target = u->predicted;
  int result = 0;
  ForEach(EM32_POINT_CEILING, [&](const Point& pt) {
    if (pt.p.subKind == EM32_CEILING_CLOSED || EmFlatDist2(pt.p.position, target) > 2.5e7f) return true;
    const float a = YawTo(pt.p.position, target);
    const Vec4 d = Along(pt.p.position, a, 2000.0f);
    // The landing spot lies 2000 from the point on the line to the target and must be within 500
    // of it, so the target has to be 1500 to 2500 away: 2300 misses by 300 and passes, 2600 misses
    // by 600 and fails.
    if (EmFlatDist2(d, target) > 2.5e5f || !Em32SameSide(pt.p.position.x, p->position.x)) return true;
    // This candidate decides the search.
    const Vec4 from{pt.p.position.x, p->position.y + 500.0f, pt.p.position.z, 1.0f};
    if (Blocked(&HitSysSat, from, EmRaised(p->position, 500.0f))) return false;
    u->curPoint = static_cast<uint8_t>(pt.index);
    ModelSetPos(u, &pt.p.position);
    u->rotation.y = a;
    Em32To(u, EM32_DROP);
    result = 1;
    return false;
  });
  return result;
}

void Em32PickPerchPoint(Em32* u) {
  EnemyBase* p = Player();
  if (!p) return;
  // The fallbacks run from weakest to strongest: the player's own place, the nearest landing
  // point, then the nearest one at least 3500 from him with a clear line.
  u->leapTarget = p->position;
  if (EmiPointCount() == 0) return;
  float far = 1.0e30f, near = 1.0e30f;
  bool farFound = false, nearFound = false;
  Vec4 farAt{}, nearAt{};
  ForEach(EM32_POINT_PERCH, [&](const Point& pt) {
    if (pt.p.subKind != EM32_PERCH_LANDING) return true;
    const float d = EmFlatDist2(p->position, pt.p.position);
    if (d < near) near = d, nearAt = pt.p.position, nearFound = true;
    // The line check comes last, so it is made only for a point that would replace the best one so
    // far.
    if (d >= 3500.0f * 3500.0f && d < far &&
        !Blocked(&HitSysSat, EmRaised(p->position, 500.0f), EmRaised(pt.p.position, 500.0f)))
      far = d, farAt = pt.p.position, farFound = true;
    return true;
  });
  if (farFound) u->leapTarget = farAt;
  else if (nearFound) u->leapTarget = nearAt;
}

int Em32TrySideLash(Em32* u) {
  EnemyBase* p = Player();
  if (g_SystemWork->game.rank < 2 || !p) return 0;
  // With a limit of pi this is the whole signed turn to the player; its sign picks the side of the
  // lash.
  const float s = MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi);
  const Vec4 f = EmFramePoint(u, 0.0f, 500.0f, 3217.65f);
  const Vec4 side = EmFramePoint(u, s > 0.0f ? 4000.0f : -4000.0f, 500.0f, 3217.65f);
  if (EmFlatDist2(p->position, side) > 1.0e6f) return 0;
  // The lash is tested as an L: straight ahead to f, then 4000 sideways to the spot the player
  // must be within 1000 of. Both legs have to be clear.
  if (Blocked(&HitSysSat, EmRaised(u->position, 500.0f), f) || Blocked(&HitSysSat, f, side)) return 0;
  Em32To(u, EM32_SIDE_LASH, s > 0.0f ? 0 : 1);
  return 1;
}

void Em32SnapToRestPoint(Em32* u) {
  float best = 1.0e30f;
  bool found = false;
  EmiPoint at{};
  ForEach(EM32_POINT_REST, [&](const Point& pt) {
    const float d = EmFlatDist2(u->position, pt.p.position);
    if (d <= best) best = d, at = pt.p, found = true;
    return true;
  });
  if (!found) return;
  const float before = u->rotation.y;
  ModelSetPos(u, &at.position);
  float yaw = at.yaw;
  // Takes the opposite heading when that is the smaller turn: facing 0 at a point of yaw 3.0, the
  // gap exceeds a quarter turn and the result is about -0.14.
  if (YawGap(yaw, before) > kPi / 2.0f) yaw = MathWrapAngle(yaw + kPi);
  u->rotation.y = yaw;
}

void Em32FirstVisit(Em32* u, int effect) {
  EmiPoint p{};
  // Nothing happens without a current point, when its fetch fails, or when its paramA is not 0.
  if (u->curPoint == EM32_NO_POINT || !EmiPointGet(u->curPoint, &p) || p.paramA != 0) return;
  EmiPointSetState(u->curPoint, 1);
  u->landTag = p.paramB;
  EmEffectSpawn(nullptr, -1, &p.position, nullptr, 1, effect, 0, 0, nullptr);
}
