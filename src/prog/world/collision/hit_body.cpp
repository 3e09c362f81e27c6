/*
 * Keeps units out of walls and out of each other, and answers line tests against their bodies. The
 * background checks sweep or probe a unit's bodies against the hit system and move the unit by the
 * correction. UnitPushApart compares a unit with the pushing members of the character pool and
 * then of the room object pool, and moves one or both of a pair that overlaps. Its passes share
 * the centre and previous centre stored in each body, so whatever moves a unit there must refresh
 * its centre before the next pair is tested. The line tests walk the same two pools and keep the
 * nearest hit.
 */
#include "prog/world/collision/hit_body.h"

#include <bit>
#include <cmath>

#include <emmintrin.h>

#include "prog/world/collision/hit_system.h"
#include "prog/world/collision/seg_hits.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_joint.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f;
constexpr float kFloorReach = 1000.0f;     // a floor farther than this from the unit is not taken
constexpr float kProbeHeight = 300.0f;     // box probes above the unit's feet
constexpr float kProbeInset = 0.9f;
constexpr float kSameSpot = 0.1f;
constexpr float kNudge = 0.3f;             // the share of the overlap an unranked later unit yields
constexpr float kWideBody = 200.0f;        // cylinders this wide walk their movement against boxes
constexpr float kUnlinkLift = 250.0f;
constexpr float kCapsuleShare = 0.75f;
constexpr float kUnitsLineBound = 100000.0f, kObjsLineBoundSq = 1.0e10f;
constexpr float kSizeRestart = 100.0f;
constexpr float kMinStep = 0.01f;
constexpr uint32_t kLineBoxes = 0x1, kLineCylinders = 0x2, kLinePlayer = 0x4;
constexpr uint8_t kSkippedObjectId = 2;
constexpr uint32_t kMaxSegmentSteps = 10000;

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Len(const Vec4& v) { return std::sqrt(Dot(v, v)); }
void Shift(Vec4* p, const Vec4& d, float k = 1.0f) { *p = Vec4{p->x + d.x * k, p->y + d.y * k, p->z + d.z * k, 1.0f}; }

Vec4 TurnedByMatrix(const float offset[3], const Vec4& rotation) {
  const Vec4 o{offset[0], offset[1], offset[2], 0.0f};
  Vec4 r;
  VecRotateXYZ(&o, &rotation, &r);
  return r;
}

// On the bits, as the push-apart tests every member of a pool for every unit that pushes: a float
// equals 0 when every bit but the sign is clear, and is finite while its exponent bits are not all set.
inline uint32_t MagnitudeBits(float f) { return std::bit_cast<uint32_t>(f) & 0x7FFFFFFFu; }
inline bool AllZero(const float v[3]) { return (MagnitudeBits(v[0]) | MagnitudeBits(v[1]) | MagnitudeBits(v[2])) == 0; }
inline bool AllFinite(const Vec4& v) {
  constexpr uint32_t kInfinity = 0x7F800000u;
  return MagnitudeBits(v.x) < kInfinity && MagnitudeBits(v.y) < kInfinity && MagnitudeBits(v.z) < kInfinity;
}

inline Vec4 Turned(const float offset[3], const Vec4& rotation) {
  // A zero offset stays zero under any finite rotation: most bodies sit on their joint or position,
  // so the rotation matrix is not built for them.
  if (AllZero(offset) && AllFinite(rotation)) return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  return TurnedByMatrix(offset, rotation);
}

// Joint numbers in a body start at 1, and 0 means the body follows the unit itself: joint 3 asks
// for index 2.
inline const ModelPart* BodyJoint(const HitBody* body, const ModelObject* unit) {
  return body->joint ? ModelJointAt(const_cast<ModelObject*>(unit), body->joint - 1) : nullptr;
}

// Turned's zero-offset test on a body's offset and its unit's rotation, three lanes at once: every bit
// of x, y and z of the offset but the sign clear, no exponent of the rotation's x, y and z all set.
inline bool ZeroOffsetUnderFiniteRotation(const HitBody* body, const ModelObject* unit) {
  constexpr int kXyz = 0x7;
  // These aligned loads need the offset array and the rotation to start on 16-byte boundaries; a
  // member placed before either of them can break that.
  const __m128i offset = _mm_load_si128(reinterpret_cast<const __m128i*>(body->offset));
  const __m128i rotation = _mm_load_si128(reinterpret_cast<const __m128i*>(&unit->rotation.x));
  const __m128i exponent = _mm_set1_epi32(0x7F800000);
  // Shifting left by one drops the sign bit, so -0 counts as zero too. The fourth lane is compared
  // as well but masked out by kXyz, so whatever w holds has no say.
  const int zero = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_slli_epi32(offset, 1), _mm_setzero_si128())));
  const int infinite = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(rotation, exponent), exponent)));
  return (zero & kXyz) == kXyz && (infinite & kXyz) == 0;
}

// The body's world centre (HitBodyGetCentre) in one register, as the push-apart compares and stores
// it: the offset's turn added to the joint's or the unit's position in all four lanes, w then 1.
inline __m128 CentreVector(const HitBody* body, const ModelObject* unit) {
  const ModelPart* joint = BodyJoint(body, unit);  // the call first: nothing is kept across it
  __m128 o = _mm_setzero_ps();
  if (!ZeroOffsetUnderFiniteRotation(body, unit)) {
    const Vec4 turned = TurnedByMatrix(body->offset, unit->rotation);
    o = _mm_load_ps(&turned.x);
  }
  const Vec4& at = joint ? joint->jointWorld : unit->position;
  const __m128 sum = _mm_add_ps(_mm_load_ps(&at.x), o);
  // _mm_set_epi32 lists the lanes from w down to x, so the 0 stands for w: the mask clears the
  // summed w and the next line puts 1 there.
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  return _mm_or_ps(_mm_and_ps(sum, xyz), _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
}

inline Vec4 CentreOf(const HitBody* body, const ModelObject* unit) {
  Vec4 c;
  _mm_store_ps(&c.x, CentreVector(body, unit));
  return c;
}

void RefreshCentre(ModelObject* unit) { unit->body.centre = CentreOf(&unit->body, unit); }

// The flag alone is not enough: a body with push radius 0 neither pushes nor is pushed in the
// passes.
bool Pushes(const ModelObject* u) { return (u->body.flags & HIT_BODY_PUSH) && u->body.pushRadius != 0.0f; }

void DropOnFloor(HitSystem* system, ModelObject* unit, uint32_t mask) {
  const float floor = HitGetFloorY(system, &unit->position, &unit->floor, kFloorUp, kFloorDown, mask);
  // A unit at height 900 over a floor at 200 is put on it, while one at 1300 is 1100 away and
  // keeps its height. The distance counts both ways, so a floor above the unit can lift it as
  // well.
  if (std::fabs(floor - unit->position.y) < kFloorReach) unit->position.y = floor;
}

// Sweeps one body; the length of its correction.
float SweepOne(HitSystem* system, ModelObject* unit, const HitBody* body, uint32_t mask, bool drop) {
  Vec4 previous, current;
  HitBodyGetCentres(body, unit, &previous, &current);
  Vec4 wall{0.0f, 0.0f, 0.0f, 1.0f};
  Vec4 target = current;
  HitSweepBody(system, &wall, &previous, &target, body->radius, body->flags, mask);
  // Each sweep overwrites the unit's wall normal, starting from zero. Both callers sweep the main
  // body last, so its result is the one the unit keeps.
  unit->wallNormal[0] = wall.x, unit->wallNormal[1] = wall.y, unit->wallNormal[2] = wall.z;
  const Vec4 correction = Sub(target, current);
  if (!drop) {
    const Vec4 before = unit->position;
    UnitShiftBy(unit, &correction);
    unit->position.x += correction.x;
    unit->position.z += correction.z;
    if (ModelObject* linked = unit->body.linked) {
      const Vec4 moved = Sub(unit->position, before);
      Shift(&linked->position, moved);
    }
    return Len(correction);
  }
  UnitShiftBy(unit, &correction);
  DropOnFloor(system, unit, mask);
  // The linked unit takes the same sideways correction but looks for its own floor, since the two
  // may stand at different heights.
  if (ModelObject* linked = unit->body.linked) {
    UnitShiftBy(linked, &correction);
    DropOnFloor(system, linked, mask);
  }
  return Len(correction);
}

// ---- Unit against unit -------------------------------------------------------------------------

void MoveWithLinked(ModelObject* unit, const Vec4& d, float k) {
  Shift(&unit->position, d, k);
  // The pairs tested later in the pass read the stored centre, so it has to follow the position at
  // once, for the linked unit too.
  RefreshCentre(unit);
  if (ModelObject* linked = unit->body.linked) {
    Shift(&linked->position, d, k);
    RefreshCentre(linked);
  }
}

void PushCylinders(ModelObject* u, ModelObject* o) {
  const HitBody& a = u->body;
  const HitBody& b = o->body;
  const float h = a.height + b.height;
  // Height works as a half height here: bodies of 80 and 100 miss each other once their centres
  // are more than 180 apart in y.
  if (b.centre.y - h > a.centre.y || a.centre.y > b.centre.y + h) return;
  Vec4 d{b.centre.x - a.centre.x, 0.0f, b.centre.z - a.centre.z, 0.0f};
  const float m = Len(d), s = a.pushRadius + b.pushRadius;
  if (m >= s) return;
  // Two centres on nearly the same spot give no usable direction, so x gets a small push. The
  // distance m is kept as measured, so the full overlap is still removed.
  if (m < kSameSpot) d.x += kSameSpot;
  VecNormalizeOrZero(&d, &d);
  VecScale(&d, &d, s - m);
  // The pushing unit yields the whole overlap and an unranked unit stored after it gives way a
  // further 0.3. With radii 40 and 50 at distance 70 the overlap is 20: u goes back by 20 and o
  // moves 6 the other way.
  MoveWithLinked(u, d, -1.0f);
  if (HitBodyRank(&b) == 0 && UnitStoredAfter(o, u)) MoveWithLinked(o, d, kNudge);
}

// A box's frame: its yaw and the world position of its body centre.
void BoxFrame(const ModelObject* box, float* yaw, Vec4* origin) {
  const HitBody& b = box->body;
  const ModelPart* joint = BodyJoint(&b, box);
  *yaw = joint ? std::atan2(joint->world.at(2, 0), joint->world.at(2, 2)) : box->rotation.y;
  // Only the yaw turns the offset; pitch and roll are left out, so the box is treated as standing
  // upright.
  const Vec4 turn{0.0f, *yaw, 0.0f, 0.0f};
  const Vec4 o = Turned(b.offset, turn);
  const Vec4& at = joint ? joint->jointWorld : box->position;
  *origin = Vec4{at.x + o.x, at.y + o.y, at.z + o.z, 1.0f};
}

// Pushes a local x-z point out of the box grown by r; true when it moved.
bool BoxPushPoint(float X, float Z, float r, float* x, float* z) {
  // Sides come first, then the rounded corners. With X = 100, Z = 50 and r = 20, the point (90,
  // 10) lies within the depth and goes to x = 120. The point (110, 60) is beside both spans, 14.1
  // from the corner (100, 50), and is moved out along that line to about (114.1, 64.1).
  if (-Z < *z && *z < Z) {
    if (*x > 0.0f && *x < X + r) {
      *x = X + r;
      return true;
    }
    if (*x <= 0.0f && *x > -(X + r)) {
      *x = -(X + r);
      return true;
    }
  }
  if (-X < *x && *x < X) {
    if (*z > 0.0f && *z < Z + r) {
      *z = Z + r;
      return true;
    }
    if (*z <= 0.0f && *z > -(Z + r)) {
      *z = -(Z + r);
      return true;
    }
  }
  const float corners[4][2] = {{X, Z}, {-X, Z}, {X, -Z}, {-X, -Z}};
  for (const auto& c : corners) {
    const float dx = *x - c[0], dz = *z - c[1];
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d < r) {
      // A point exactly on the corner has no direction to leave by; k = 0 keeps it there and
      // avoids dividing by zero.
      const float k = d > 0.0f ? r / d : 0.0f;
      *x = c[0] + dx * k, *z = c[1] + dz * k;
      return true;
    }
  }
  return false;
}

void PushCylinderBox(ModelObject* s, ModelObject* box) {
  const HitBody& sb = s->body;
  const HitBody& bb = box->body;
  // Only the cylinder is ever moved here, whichever of the two units is pushing, as PushPair swaps
  // the arguments to pass it first.
  if (bb.centre.y - bb.height > sb.centre.y + sb.height || bb.centre.y + bb.height < sb.centre.y - sb.height) return;
  float yaw;
  Vec4 origin;
  BoxFrame(box, &yaw, &origin);
  const float c = std::cos(yaw), sn = std::sin(yaw);
  auto toLocal = [&](const Vec4& p, float* x, float* z) {
    const float dx = p.x - origin.x, dz = p.z - origin.z;
    *x = dx * c - dz * sn, *z = dx * sn + dz * c;
  };
  const float r = sb.radius;
  const Vec4 from = (sb.state & HIT_BODY_STATE_NO_PREVIOUS) ? sb.centre : sb.prevCentre;
  const Vec4 to = sb.centre;
  // One step tests just the current centre. A wide cylinder that has a previous centre is walked
  // along its path in steps shorter than its radius, so it cannot pass through a thin box: radius
  // 250 and a move of 600 give floor(2.4) + 1 = 3 steps of 200.
  uint32_t steps = 1;
  if (!(sb.state & HIT_BODY_STATE_NO_PREVIOUS) && r >= kWideBody) {
    const double n = std::floor(Len(Sub(to, from)) / r) + 1.0;
    steps = n < kMaxSegmentSteps ? static_cast<uint32_t>(n) : kMaxSegmentSteps;
  }
  // The walk starts from the previous centre and the first step that touches the box decides. The
  // correction is measured from the current centre, so the unit goes back to where it met the box
  // and the rest of its movement is dropped.
  for (uint32_t k = 1; k <= steps; ++k) {
    const float t = static_cast<float>(k) / steps;
    const Vec4 p{from.x + (to.x - from.x) * t, to.y, from.z + (to.z - from.z) * t, 1.0f};
    float x, z;
    toLocal(p, &x, &z);
    if (!BoxPushPoint(bb.radius, bb.pushRadius, r, &x, &z)) continue;
    // Back to the world at the current centre's height.
    const Vec4 world{origin.x + x * c + z * sn, sb.centre.y, origin.z - x * sn + z * c, 1.0f};
    const Vec4 correction{world.x - sb.centre.x, 0.0f, world.z - sb.centre.z, 0.0f};
    Shift(&s->position, correction);
    RefreshCentre(s);
    return;
  }
}

// The footprint quad of a box body.
void Footprint(const ModelObject* u, Vec4 quad[4]) {
  const HitBody& b = u->body;
  const float X = b.radius, Z = b.pushRadius;
  // The corners go round the outline, which HitPointInQuad needs: it takes each neighbouring pair
  // as an edge. In the order of the BoxPushPoint table two of the edges would be diagonals.
  const float corners[4][2] = {{X, Z}, {-X, Z}, {-X, -Z}, {X, -Z}};
  for (int i = 0; i < 4; ++i) {
    const float local[3] = {b.offset[0] + corners[i][0], b.offset[1], b.offset[2] + corners[i][1]};
    const Vec4 t = Turned(local, u->rotation);
    quad[i] = Vec4{u->position.x + t.x, u->position.y + t.y, u->position.z + t.z, 1.0f};
  }
}

void PushBoxes(ModelObject* u, ModelObject* o) {
  if (!HitBoxesOverlap(u, o)) return;
  const int ru = HitBodyRank(&u->body), ro = HitBodyRank(&o->body);
  ModelObject* mover;
  ModelObject* other;
  // Between two unranked boxes the other one moves, not the pushing one; otherwise the lower rank
  // gives way, and equal ranks above 0 leave both in place. PushPair lets a ranked unit through
  // only against a higher rank, so u of rank 1 against o of rank 2 makes u the mover.
  if ((ru == 0 && ro == 0) || ru > ro) {
    mover = o, other = u;
  } else if (ru == ro) {
    return;
  } else {
    mover = u, other = o;
  }
  int axis;
  // The boxes are separated along the axis on which the pushing unit moved this time, x before z
  // if it moved on both. If it stood still on both, nothing is separated, even when the boxes
  // overlap.
  if (u->position.x != u->prevPosition.x)
    axis = 0;
  else if (u->position.z != u->prevPosition.z)
    axis = 2;
  else
    return;
  auto half = [axis](const ModelObject* m) {
    // A box turned by about a quarter swaps its two half sizes: 100 by 40 at yaw 1.6 reaches 40
    // along x and 100 along z.
    const int q = HitQuarterTurn(m->rotation.y);
    const bool swapped = q == 1 || q == 3;
    const float hx = swapped ? m->body.pushRadius : m->body.radius;
    const float hz = swapped ? m->body.radius : m->body.pushRadius;
    return axis == 0 ? hx : hz;
  };
  Vec4 moverCentre, otherCentre;
  HitBodyGetCentre(&mover->body, mover, &moverCentre);
  HitBodyGetCentre(&other->body, other, &otherCentre);
  const float* mc = &moverCentre.x;
  const float* oc = &otherCentre.x;
  // The extra 1 leaves a space between the boxes, so they do not overlap again at once. With half
  // sizes 100 and 50 the gap is 151: a mover at 200 beside a box at 300 is placed at 149.
  const float gap = half(mover) + half(other) + 1.0f;
  const float placed = mc[axis] > oc[axis] ? oc[axis] + gap : oc[axis] - gap;
  // The placed value is for the body's centre, so the turned offset comes off again to give the
  // unit's position. Indexing from x by 0 or 2 relies on x, y and z lying in a row in Vec4.
  const Vec4 offset = Turned(mover->body.offset, mover->rotation);
  (&mover->position.x)[axis] = placed - (&offset.x)[axis];
  RefreshCentre(mover);
}

void PushPair(ModelObject* u, ModelObject* o) {
  const int ru = HitBodyRank(&u->body);
  // A ranked unit acts only against a higher rank: 1 against 2 goes on, while 2 against 1 or 2
  // against 2 stops here. An unranked unit goes on against all ranks.
  if (ru != 0 && ru >= HitBodyRank(&o->body)) return;
  const bool boxU = u->body.flags & HIT_BODY_BOX, boxO = o->body.flags & HIT_BODY_BOX;
  if (boxU && boxO)
    PushBoxes(u, o);
  else if (!boxU && !boxO)
    PushCylinders(u, o);
  else if (boxO)
    PushCylinderBox(u, o);
  else
    PushCylinderBox(o, u);
}

// The pushing unit's centre and push radius, as the far test of a pass reads them for every member;
// taken again after anything that can move the unit.
struct Reach {
  float x, z, radius;
};
Reach ReachOf(const HitBody& b) { return Reach{b.centre.x, b.centre.z, b.pushRadius}; }

// Whether a pair of cylinders is surely too far apart in x or z for PushCylinders to move either:
// their distance is at least the larger of |dx| and |dz| (from 1 up no square underflows), so the
// test it saves would return too.
bool CylindersApart(const Reach& a, __m128 centre, float pushRadius) {
  const float s = a.radius + pushRadius;
  // _mm_movehl_ps brings the upper two lanes down, so z can be read as the lowest lane.
  const float x = _mm_cvtss_f32(centre), z = _mm_cvtss_f32(_mm_movehl_ps(centre, centre));
  const float dx = std::fabs(x - a.x), dz = std::fabs(z - a.z);
  // With radii 40 and 50 a dx of 95 rules the pair out. A pair at dx 80 and dz 80 is really 113
  // apart but passes this rough test, and PushCylinders then finds the true distance.
  return (dx >= s && dx >= 1.0f) || (dz >= s && dz >= 1.0f);
}

// A store of the push-apart's visit, made only when a bit changes: most members stand still between
// passes, and a line left unchanged is not written back.
inline void Keep(Vec4* at, __m128 v) {
  const __m128i stored = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  // The bits are compared, not the values, so an unchanged NaN counts as equal and a change from 0
  // to -0 is still stored.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(stored, _mm_castps_si128(v))) != 0xFFFF) _mm_store_ps(&at->x, v);
}

// One visit of every pushing member: its centre refreshed, the pair pushed, the centre kept as the
// previous one. The pushing unit keeps its previous centre through the pass (a sweep against a box
// later in the list starts there) and stores it at the end; units a push carries (linked ones) can
// move after their own visit, so then every previous centre is stored again.
void PushAgainstPool(UnitPool* pool, ModelObject* unit, bool partnerSkipsPlayer) {
  if (!pool) return;
  HitBody& own = unit->body;
  const bool unitBox = own.flags & HIT_BODY_BOX;
  // The partner unit passes over the player in the pass that asks for it. The player's centre and
  // previous centre are still brought up to date in the loop below.
  const ModelObject* skipped = partnerSkipsPlayer && unit == g_PartnerUnit ? g_PlayerUnit : nullptr;
  Reach reach = ReachOf(own);
  bool carried = false, member = false;
  for (BaseObject* b = pool->LiveHead(); b; b = b->next) {
    auto* m = static_cast<ModelObject*>(b);
    if (!Pushes(m)) continue;
    HitBody& body = m->body;
    const __m128 centre = CentreVector(&body, m);
    Keep(&body.centre, centre);
    if (m == unit) {
      member = true;
      reach = ReachOf(own);
      continue;
    }
    const bool bothCylinders = !unitBox && !(body.flags & HIT_BODY_BOX);
    if (m != skipped && !(bothCylinders && CylindersApart(reach, centre, body.pushRadius))) {
      // This is noted before the push and whether or not the push moves anything: a linked unit
      // may have been visited already, and its stored previous centre would then be out of date.
      carried |= own.linked || body.linked;
      PushPair(unit, m);
      reach = ReachOf(own);
      body.prevCentre = body.centre;
    } else {
      Keep(&body.prevCentre, centre);
    }
  }
  // In the pool the unit does not belong to it was never visited, so its previous centre is left
  // for the caller.
  if (member) own.prevCentre = own.centre;
  if (!carried) return;
  for (BaseObject* b = pool->LiveHead(); b; b = b->next) {
    auto* m = static_cast<ModelObject*>(b);
    if (Pushes(m)) m->body.prevCentre = m->body.centre;
  }
}

// ---- Line hits ---------------------------------------------------------------------------------

template <class Skip>
bool NearestInPool(UnitPool* pool, Vec4* out, Vec4* out2, const Vec4* from, const Vec4* to, uint32_t flags,
                   float bound, bool squared, const Skip& skip) {
  // Starting from the line's end means the outputs hold that end when nothing is hit; the return
  // value tells the two cases apart.
  Vec4 best = *to;
  bool any = false;
  if (pool)
    for (BaseObject* b = pool->LiveHead(); b; b = b->next) {
      auto* m = static_cast<ModelObject*>(b);
      if (!(m->body.flags & HIT_BODY_PUSH) || skip(m)) continue;
      Vec4 p;
      if (!UnitLineHitBody(&p, m, from, to, flags)) continue;
      // The bound has to be in the same measure as d: the room object search passes 1.0e10, which
      // is 100000 squared, with squared set. As the test is strict, the first of two equally near
      // hits is kept.
      const float d = squared ? Dot(Sub(p, *from), Sub(p, *from)) : Len(Sub(p, *from));
      if (d < bound) {
        bound = d;
        best = p;
        any = true;
      }
    }
  if (out) *out = best;
  if (out2) *out2 = best;
  return any;
}

// Closest parameters of segments p0 + s d1 and q0 + t d2, both clamped to [0, 1].
void ClosestParams(const Vec4& p0, const Vec4& d1, const Vec4& q0, const Vec4& d2, float* s, float* t) {
  const Vec4 r = Sub(p0, q0);
  // a and e are the squared lengths. A length of zero makes that segment a point, and the three
  // early cases handle this before anything is divided by it.
  const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  auto clamp = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
  if (a <= 0.0f && e <= 0.0f) {
    *s = *t = 0.0f;
    return;
  }
  if (a <= 0.0f) {
    *s = 0.0f, *t = clamp(f / e);
    return;
  }
  const float c = Dot(d1, r);
  if (e <= 0.0f) {
    *t = 0.0f, *s = clamp(-c / a);
    return;
  }
  // den is 0 for parallel segments; s = 0 is then as good as another place and t follows from it.
  // If t falls outside 0 to 1 it is clamped and s is worked out again for that end: d1 = (10, 0,
  // 0) from the origin against d2 = (0, 5, 0) from (4, 3, 0) gives t = -0.6, so t = 0 and s = 0.4.
  const float b = Dot(d1, d2), den = a * e - b * b;
  *s = den != 0.0f ? clamp((b * f - c * e) / den) : 0.0f;
  *t = (b * *s + f) / e;
  if (*t < 0.0f)
    *t = 0.0f, *s = clamp(-c / a);
  else if (*t > 1.0f)
    *t = 1.0f, *s = clamp((b - c) / a);
}

}  // namespace

// ---- Bodies ------------------------------------------------------------------------------------

void HitBodyInit(HitBody* body, float ox, float oy, float oz, float radius, float pushRadius, int32_t value,
                 float height, uint16_t joint, uint16_t flags, uint16_t changeFrames) {
  body->offset[0] = ox, body->offset[1] = oy, body->offset[2] = oz, body->offset[3] = 0.0f;
  body->radius = body->targetRadius = radius;
  body->pushRadius = body->targetPushRadius = pushRadius;
  body->value = value;
  body->height = height;
  body->joint = joint;
  body->flags = static_cast<uint16_t>(flags | HIT_BODY_ON | HIT_BODY_LINE_TESTS);
  body->changeFrames = changeFrames;
  // The body has no earlier centre yet. UnitPushApart clears this bit after its first pass, and
  // until then PushCylinderBox tests the current centre alone.
  body->state = HIT_BODY_STATE_NO_PREVIOUS;
  body->next = nullptr;
}

// Zero frames sets the size at once, a positive count eases from the present size, and a negative
// one first resets both radii to 100 and then eases over the count without its sign. HitBodyStep
// does the easing, one call for each frame.
void HitBodySetSize(HitBody* body, float radius, float pushRadius, int frames) {
  body->targetRadius = radius;
  body->targetPushRadius = pushRadius;
  if (frames == 0) {
    body->radius = radius;
    body->pushRadius = pushRadius;
    body->changeFrames = 0;
    return;
  }
  if (frames < 0) {
    body->radius = body->pushRadius = kSizeRestart;
    frames = -frames;
  }
  body->changeFrames = static_cast<uint16_t>(frames > 0xFFFF ? 0xFFFF : frames);
}

int HitBodyStep(HitBody* body) {
  if (body->changeFrames == 0) return 0;
  // Dividing what is left by the frames left gives equal steps: 50 to 80 in three frames goes 60,
  // 70, 80. The last step divides by 1 and so ends on the target, apart from rounding.
  body->radius += (body->targetRadius - body->radius) / body->changeFrames;
  body->pushRadius += (body->targetPushRadius - body->pushRadius) / body->changeFrames;
  return --body->changeFrames;
}

uint16_t HitBodySetMode(HitBody* body, int mode) {
  // The old rank bits go first, because HitBodyRank reports the highest one set and a leftover 3
  // would hide a new 1. A mode outside 1 to 3 leaves rank 0.
  body->flags &= ~HIT_BODY_RANK_MASK;
  if (mode == 1) body->flags |= HIT_BODY_RANK1;
  if (mode == 2) body->flags |= HIT_BODY_RANK2;
  if (mode == 3) body->flags |= HIT_BODY_RANK3;
  return body->flags;
}

int HitBodyRank(const HitBody* body) {
  if (body->flags & HIT_BODY_RANK3) return 3;
  if (body->flags & HIT_BODY_RANK2) return 2;
  if (body->flags & HIT_BODY_RANK1) return 1;
  return 0;
}

void HitBodySwitch(HitBody* body, bool on) {
  if (on)
    body->flags |= HIT_BODY_ON;
  else
    body->flags &= ~HIT_BODY_ON;
}

// The linked unit's body is switched off and the unit is carried along by the sweeps and pushes of
// the body that holds the link. The link goes one way: nothing in the linked unit points back.
void HitBodyLink(HitBody* body, ModelObject* linked) {
  linked->body.flags &= ~HIT_BODY_ON;
  body->linked = linked;
}

void HitBodyUnlink(ModelObject* unit) {
  ModelObject* linked = unit->body.linked;
  if (!linked) return;
  linked->body.flags |= HIT_BODY_ON;
  unit->body.linked = nullptr;
  Vec4 c1, c2;
  HitBodyGetCentre(&unit->body, unit, &c1);
  HitBodyGetCentre(&linked->body, linked, &c2);
  // A centre below its unit's position is raised to 250 above it, so the line between the two does
  // not start or end under their feet.
  if (c1.y < unit->position.y) c1.y = unit->position.y + kUnlinkLift;
  if (c2.y < linked->position.y) c2.y = linked->position.y + kUnlinkLift;
  Vec4 p, n;
  // No hit between the two centres means the linked unit can stay where it is. Otherwise it is set
  // one push radius off the hit point along the normal, and then put on the floor found there
  // however far away that is.
  if (!HitCheckLine(&HitSysSat, &c1, &c2, &p, &n, 0, 0)) return;
  linked->position = Vec4{p.x + n.x * linked->body.pushRadius, p.y + n.y * linked->body.pushRadius,
                          p.z + n.z * linked->body.pushRadius, 1.0f};
  linked->position.y = HitGetFloorY(&HitSysSat, &linked->position, nullptr, kFloorUp, kFloorDown, 0);
}

// The chain keeps a pointer to extra, so extra must live as long as main uses it. It must not be
// added twice: its next would then point to itself and the walks along the chain would not end.
void HitBodyAddChained(HitBody* main, HitBody* extra, float ox, float oy, float oz, float radius, float pushRadius,
                       float height, uint16_t joint, uint16_t flags) {
  HitBodyInit(extra, ox, oy, oz, radius, pushRadius, 0, height, joint, flags, 0);
  extra->flags = static_cast<uint16_t>(flags | HIT_BODY_ON);  // no line tests unless the caller asks
  HitBody** link = &main->next;
  while (*link) link = &(*link)->next;
  *link = extra;
}

void HitBodyGetCentre(const HitBody* body, const ModelObject* unit, Vec4* out) { *out = CentreOf(body, unit); }

void HitBodyGetCentres(const HitBody* body, const ModelObject* unit, Vec4* previous, Vec4* current) {
  // Both centres use the same turned offset from the present rotation, so turning on the spot adds
  // no movement to the sweep. On a joint, x and z follow the joint, but the height is the unit's
  // own plus the radius and the offset's y is not used.
  if (const ModelPart* joint = BodyJoint(body, unit)) {
    const Vec4 o = Turned(body->offset, unit->rotation);
    *current = Vec4{joint->jointWorld.x + o.x, unit->position.y + body->radius, joint->jointWorld.z + o.z, 1.0f};
    *previous = Vec4{joint->jointPrev.x + o.x, unit->prevPosition.y + body->radius, joint->jointPrev.z + o.z, 1.0f};
    return;
  }
  // Without a joint the radius is added before the turn, so a tilted unit tilts this raise with
  // it.
  const float raised[3] = {body->offset[0], body->offset[1] + body->radius, body->offset[2]};
  const Vec4 o = Turned(raised, unit->rotation);
  *current = Vec4{unit->position.x + o.x, unit->position.y + o.y, unit->position.z + o.z, 1.0f};
  *previous = Vec4{unit->prevPosition.x + o.x, unit->prevPosition.y + o.y, unit->prevPosition.z + o.z, 1.0f};
}

int HitBodyCheckBg(HitSystem* system, ModelObject* unit, uint32_t mask) {
  const HitBody* main = &unit->body;
  if (!(main->flags & HIT_BODY_BACKGROUND)) return 0;
  if (main->flags & HIT_BODY_BOX) return HitBodyCheckBox(unit);
  bool moved = false;
  // The |= runs each sweep even after one has moved the unit, and each sweep starts from the
  // position the one before has corrected. The chained bodies are swept here whatever their own
  // flags say.
  for (const HitBody* b = main->next; b; b = b->next) moved |= SweepOne(system, unit, b, mask, true) != 0.0f;
  moved |= SweepOne(system, unit, main, mask, true) != 0.0f;
  return moved ? 1 : 0;
}

int HitBodyCheckBgMask(HitSystem* system, ModelObject* unit, uint32_t mask) {
  const HitBody* main = &unit->body;
  if (!(main->flags & HIT_BODY_BACKGROUND)) return 0;
  bool moved = false;
  for (const HitBody* b = main->next; b; b = b->next)
    if (b->flags & HIT_BODY_BACKGROUND) moved |= SweepOne(system, unit, b, mask, false) != 0.0f;
  moved |= SweepOne(system, unit, main, mask, false) != 0.0f;
  return moved ? 1 : 0;
}

int HitBodyCheckBox(ModelObject* unit) {
  const HitBody& b = unit->body;
  const float X = b.radius, Z = b.pushRadius, i = kProbeInset;
  // Each probe is a line from x, z to x, z in the box's frame, three to a side. The outer ones sit
  // at 0.9 of the half size, so a wall flush with one side is not touched by the probes running
  // along it. With X = 100 and Z = 50 the first runs from (0, 45) to (100, 45).
  const float probes[12][4] = {{0, i * Z, X, i * Z},  {0, 0, X, 0},   {0, -i * Z, X, -i * Z},
                               {0, i * Z, -X, i * Z}, {0, 0, -X, 0},  {0, -i * Z, -X, -i * Z},
                               {i * X, 0, i * X, Z},  {0, 0, 0, Z},   {-i * X, 0, -i * X, Z},
                               {i * X, 0, i * X, -Z}, {0, 0, 0, -Z},  {-i * X, 0, -i * X, -Z}};
  int result = 0;
  for (const auto& probe : probes) {
    auto place = [&](float x, float z) {
      const float local[3] = {x + b.offset[0], b.offset[1], z + b.offset[2]};
      const Vec4 t = Turned(local, unit->rotation);
      return Vec4{t.x + unit->position.x, unit->position.y + kProbeHeight, t.z + unit->position.z, 1.0f};
    };
    const Vec4 inner = place(probe[0], probe[1]), outer = place(probe[2], probe[3]);
    Vec4 p, n;
    if (!HitCheckLine(&HitSysSat, &inner, &outer, &p, &n, 0, 0)) continue;
    const Vec4 before = unit->position;
    // The unit moves so that the probe's outer end lands on the hit point plus the normal: an end
    // at x = 100, a hit at 80 and a normal of -1 move it by -21. Later probes are placed from the
    // new position, so corrections add up.
    unit->position = Vec4{before.x + p.x - outer.x + n.x, before.y + p.y - outer.y + n.y, before.z + p.z - outer.z + n.z, 1.0f};
    if (std::fabs(unit->position.x - before.x) >= 1.0f || std::fabs(unit->position.z - before.z) >= 1.0f) result = 1;
  }
  return result;
}

void UnitPushApart(ModelObject* unit) {
  HitBody& b = unit->body;
  if (!Pushes(unit)) {
    // While a unit does not push, its stored centre grows old; the bit keeps a later push from
    // walking a path that starts there.
    b.state |= HIT_BODY_STATE_NO_PREVIOUS;
    return;
  }
  // The passes read this centre before they reach the unit in the list, and in the pool it does
  // not belong to they never refresh it.
  RefreshCentre(unit);
  PushAgainstPool(g_CharacterPool, unit, true);
  PushAgainstPool(g_RoomObjectPool, unit, false);
  ModelFixRootOffset(unit);
  if (b.state & HIT_BODY_STATE_NO_PREVIOUS) b.prevCentre = b.centre;
  b.state &= ~HIT_BODY_STATE_NO_PREVIOUS;
}

void UnitShiftBy(ModelObject* unit, const Vec4* v) {
  // Even a zero shift writes the world matrix again, so that it agrees with a position changed
  // elsewhere.
  if (Len(*v) == 0.0f) {
    MtxSetTrans(&unit->world, &unit->position);
    return;
  }
  Shift(&unit->position, *v);
  // The parts move along with the unit so that joint centres and line tests are right without a
  // new matrix update. The previous positions of unit and joints stay, so the next sweep still
  // begins at the old place.
  for (ModelPart* p = unit->parts; p; p = p->nextPart) {
    Shift(&p->jointWorld, *v);
    p->world.at(3, 0) += v->x, p->world.at(3, 1) += v->y, p->world.at(3, 2) += v->z;
  }
  MtxSetTrans(&unit->world, &unit->position);
  unit->motion.linkedPos = unit->position;
}

int UnitLineHitBody(Vec4* out, ModelObject* unit, const Vec4* from, const Vec4* to, uint32_t flags) {
  const HitBody& b = unit->body;
  Vec4 hit = *to;
  int result = 0;
  if (b.flags & HIT_BODY_BOX) {
    if (flags & kLineBoxes) {
      const ModelPart* joint = BodyJoint(&b, unit);
      const Mtx44& frame = joint ? joint->world : unit->world;
      // The box test is given the middle of the bottom face and the full height, so the half
      // height is taken off here and doubled below. Boxes answer only to the box bit and other
      // bodies only to the cylinder bit.
      const Vec4 centre{b.offset[0], b.offset[1] - b.height, b.offset[2], 1.0f};
      result = EmSegHitsBox(from, to, &frame, &centre, &hit, b.radius, 2.0f * b.height, b.pushRadius);
    }
  } else if (flags & kLineCylinders) {
    const Vec4 top{unit->position.x, unit->position.y + b.height, unit->position.z, 1.0f};
    result = EmSegHitsCapsule(from, to, &top, &unit->position, &hit, b.pushRadius);
  }
  if (!result) hit = *to;
  if (out) *out = hit;
  return result ? 1 : 0;
}

bool UnitsLineHitNearest(Vec4* out, Vec4* out2, const Vec4* from, const Vec4* to, uint32_t flags) {
  const bool withPlayer = flags & kLinePlayer;
  return NearestInPool(g_CharacterPool, out, out2, from, to, flags, kUnitsLineBound, false,
                       [&](const ModelObject* m) { return !withPlayer && m == g_PlayerUnit; });
}

bool ObjsLineHitNearest(Vec4* out, Vec4* out2, const Vec4* from, const Vec4* to, uint32_t flags) {
  return NearestInPool(g_RoomObjectPool, out, out2, from, to, flags, kObjsLineBoundSq, true,
                       [](const ModelObject* m) { return m->id == kSkippedObjectId; });
}

int HitCapsuleLineTest(const ModelObject* unit, const HitBody* body, const Vec4* from, const Vec4* to, Vec4* out) {
  const ModelPart* joint = BodyJoint(body, unit);
  const Mtx44& frame = joint ? joint->world : unit->world;
  const Vec4 base{body->offset[0], body->offset[1], body->offset[2], 1.0f};
  const Vec4 tip{body->offset[0], body->offset[1] + body->height, body->offset[2], 1.0f};
  Vec4 a, b;
  MtxApplyPoint(&frame, &base, &a);
  MtxApplyPoint(&frame, &tip, &b);
  // The capsule is thinner than the body: radius 40 tests as 30. Its axis runs from the body's
  // offset up the frame's y by the body's height.
  const float radius = kCapsuleShare * body->radius;
  const Vec4 d1 = Sub(*to, *from), d2 = Sub(b, a);
  float s, t;
  ClosestParams(*from, d1, a, d2, &s, &t);
  const Vec4 onSegment{from->x + d1.x * s, from->y + d1.y * s, from->z + d1.z * s, 1.0f};
  const Vec4 onAxis{a.x + d2.x * t, a.y + d2.y * t, a.z + d2.z * t, 1.0f};
  const float d = Len(Sub(onSegment, onAxis));
  // On a miss out is left as it was, unlike UnitLineHitBody, which stores the line's end.
  if (d > radius) return 0;
  Vec4 dir;
  VecNormalizeOrZero(&d1, &dir);
  // Half the chord through a circle of this radius at distance d: with radius 30 and d = 18 it is
  // 24, and the hit lies that far back from the closest point. This is the exact entry when the
  // line crosses the axis at a right angle and an estimate otherwise.
  const float back = std::sqrt(radius * radius - d * d);
  *out = Vec4{onSegment.x - dir.x * back, onSegment.y - dir.y * back, onSegment.z - dir.z * back, 1.0f};
  return 1;
}

// ---- Shared geometric tests ---------------------------------------------------------------------

bool HitPointInQuad(const Vec4 quad[4], const Vec4& p) {
  bool negative = false, positive = false;
  for (int i = 0; i < 4; ++i) {
    const Vec4& a = quad[i];
    const Vec4& b = quad[(i + 1) % 4];
    // The sign tells on which side of the edge the point lies, seen along y. A point inside a
    // convex quad is on the same side of all four, whichever way the corners run, and a point on
    // an edge gives 0 and counts as inside.
    const float cross = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
    negative |= cross < 0.0f;
    positive |= cross > 0.0f;
  }
  return !(negative && positive);
}

bool HitBoxesOverlap(const ModelObject* a, const ModelObject* b) {
  Vec4 qa[4], qb[4];
  Footprint(a, qa);
  Footprint(b, qb);
  if (std::fabs(qa[0].y - qb[0].y) > a->body.height + b->body.height) return false;
  for (int i = 0; i < 4; ++i)
    if (HitPointInQuad(qb, qa[i]) || HitPointInQuad(qa, qb[i])) return true;
  // Two boxes that cross like a plus sign have no corner inside each other, but the middle of one
  // lies in the other.
  const Vec4 centre{(qa[0].x + qa[1].x + qa[2].x + qa[3].x) / 4.0f, 0.0f, (qa[0].z + qa[1].z + qa[2].z + qa[3].z) / 4.0f, 1.0f};
  return HitPointInQuad(qb, centre);
}

bool HitPointInHexahedron(const Vec4 c[8], const Vec4* p, float tolerance) {
  // Three corners span each face's plane, and their order decides which way its normal points. The
  // test rejects points on the normal's side, so changing a row or the order of the corners passed
  // in turns that face round.
  static const int kFaces[6][3] = {{0, 2, 1}, {4, 5, 6}, {2, 6, 3}, {0, 1, 4}, {1, 3, 5}, {2, 0, 6}};
  for (const auto& f : kFaces) {
    Vec4 n;
    const Vec4 e1 = Sub(c[f[2]], c[f[0]]), e2 = Sub(c[f[1]], c[f[0]]);
    VecCross(&e1, &e2, &n);
    VecNormalizeOrZero(&n, &n);
    // The tolerance moves each face along its normal: 5 still accepts a point 5 beyond a face, and
    // a negative value shrinks the body.
    if (Dot(n, *p) - Dot(n, c[f[0]]) > tolerance) return false;
  }
  return true;
}

bool HitSegmentInHexahedron(const Vec4 corners[8], const Vec4* a, const Vec4* b, float r) {
  if (HitPointInHexahedron(corners, a, r) || HitPointInHexahedron(corners, b, r)) return true;
  const Vec4 d = Sub(*a, *b);
  const double length = Len(d);
  // The inner points lie less than two radii apart: length 100 and r = 10 give n = 5, so 7 parts
  // and 6 points about 14.3 apart. With r at or below 0 the huge n makes the step too small, and
  // only the two ends are tested.
  const double n = r > 0.0f ? std::floor(length / (2.0 * r)) : 1e30;
  if (length / (n + 2.0) < kMinStep) return false;
  const uint32_t count = static_cast<uint32_t>(std::fmin(n + 1.0, kMaxSegmentSteps));
  for (uint32_t k = 1; k <= count; ++k) {
    const float t = static_cast<float>(k / (n + 2.0));
    const Vec4 p{b->x + d.x * t, b->y + d.y * t, b->z + d.z * t, 1.0f};
    if (HitPointInHexahedron(corners, &p, r)) return true;
  }
  return false;
}

bool HitSegmentNearSphere(const Vec4* centre, float r1, const Vec4* a, const Vec4* b, float r2) {
  const float reach = r1 + r2;
  auto near = [&](const Vec4& p) { return Len(Sub(p, *centre)) < reach; };
  if (near(*a) || near(*b)) return true;
  const Vec4 d = Sub(*a, *b);
  const double length = Len(d);
  // A radius below 0.01 would give a huge number of parts, so only the middle is tested then
  // besides the ends. Otherwise length 40 and r2 = 5 give 6 parts and 5 inner points.
  const double parts = r2 < 0.01f ? 2.0 : std::floor(length / (2.0 * r2)) + 2.0;
  if (length / parts < kMinStep) return false;
  const uint32_t count = static_cast<uint32_t>(std::fmin(parts - 1.0, kMaxSegmentSteps));
  for (uint32_t k = 1; k <= count; ++k) {
    const float t = static_cast<float>(k / parts);
    if (near(Vec4{b->x + d.x * t, b->y + d.y * t, b->z + d.z * t, 1.0f})) return true;
  }
  return false;
}

int HitQuarterTurn(float yaw) {
  // Nothing is wrapped, so the yaw must already lie between -pi and pi. Each result covers a
  // quarter centred on 0, 90, 180 or -90 degrees: 1.6 gives 1, -1.6 gives 3, and both 3 and -3
  // give 2.
  if (yaw > 3.0f * kMathPi / 4.0f || yaw < -3.0f * kMathPi / 4.0f) return 2;
  if (yaw > kMathPi / 4.0f) return 1;
  if (yaw < -kMathPi / 4.0f) return 3;
  return 0;
}
