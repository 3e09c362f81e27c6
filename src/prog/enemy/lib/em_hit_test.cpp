/*
 * Tests shots, lines, aim volumes and blast spheres against the hit shapes of the pool's
 * characters and against the room's walls. The lower functions find the contact on one unit's
 * shape chain; the pool tests filter the live units, apply walls, doors and list room, and return
 * unit and shape pairs. Results also travel in the shapes themselves: lastDistance (squared),
 * lastHit and the HIT_SHAPE_SHOT flag, which sorting and EmGetHitPos read afterwards. A later test
 * can overwrite them, so a hit list has to be used before the next test runs.
 */
#include "prog/enemy/lib/em_hit_test.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/collision/seg_hits.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Compared with squared distances, so it stands for 1e8 units.
constexpr float kFar = 1.0e16f;
enum : uint8_t {
  kIdDoor = 0x51,
  kIdGate = 0x5E,
  kIdHeldObject = 0x52,
  kIdItemBox = 0x53,
  kIdBreakable = 0x5C,
  kIdShotUnit = 0x5F,
  kIdGuardObject = 0x60,
  kIdRangeTarget = 0x5D,
  kIdPartnerA = 3,
  kIdPartnerB = 4,
  kIdLargeBlast = 0x39,
  kEnemyFirst = 0x10,
};
enum : uint32_t { kKindNoShotUnit = 14, kKindThroughWalls = 16, kKindRangeLine = 46 };

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Scale(const Vec4& a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, 1.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Len2(const Vec4& a) { return Dot(a, a); }
Vec4 Mid(const Vec4& a, const Vec4& b) { return Vec4{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f}; }

HitShape* First(EnemyBase* unit) { return &unit->hitShape; }

// Ids from 0x10 up include the doors, gates and boxes (0x51 to 0x5E), so a test that treats those
// apart has to check their ids itself.
bool UnitIdIsCharacterTarget(uint8_t id) { return id >= kEnemyFirst || id == kIdPartnerA || id == kIdPartnerB; }

bool Hittable(const EnemyBase* u) { return UnitIsLive(u) && (u->flags & UNIT_FLAG_HITTABLE); }

// A unit with a pending hit, or whose record timer is still running, takes no new one; this keeps
// one blow from being counted again before it is handled.
bool RecordIdle(const EnemyBase* u) { return !(u->hitRecord.state & EM_HIT_PENDING) && u->hitRecord.timer == 0; }

bool Candidate(const EnemyBase* u, uint32_t kind) {
  return Hittable(u) && UnitIdIsCharacterTarget(u->id) && u->hp > 0 && RecordIdle(u) &&
         !(kind == kKindNoShotUnit && u->id == kIdShotUnit);
}

// Damage kind 46 reaches only these (and 0x5D in its variant 3); never the common family's variant 6.
bool Kind46Reaches(const EnemyBase* u) {
  const uint8_t id = u->id;
  bool listed = (id >= 0x10 && id <= 0x17) || (id >= 0x19 && id <= 0x20) || id == 0x22 || id == 0x25 ||
                (id >= 0x2B && id <= 0x2D) || id == 0x31 || id == 0x32 || id == 0x35 || id == 0x36 ||
                id == 0x38 || id == 0x39 || id == 0x3C || (id >= 0x40 && id <= 0x4A) || id == 0x4C ||
                id == 0x4D || id == 0x4F || (id == kIdRangeTarget && u->variant == 3);
  if (listed && EmIsCommonFamily(id) && u->variant == 6) listed = false;
  return listed;
}

// These ids are let past EmAimFrameKeeps, which looks only at the root joint: a wide body can
// reach the line while its root is outside the frame.
bool LargeCharacter(uint8_t id) {
  switch (id) {
    case 0x2B: case 0x2F: case 0x31: case 0x37: case 0x38: case 0x3B: case 0x3E: case 0x5D: return true;
    default: return false;
  }
}

// Nonzero when something was struck. Point and normal may be null when only the yes or no matters.
uint32_t WallHit(const Vec4* a, const Vec4* b, Vec4* point, Vec4* normal, uint32_t kind) {
  return HitCheckLine(&HitSysEat, a, b, point, normal, 0, kind == kKindThroughWalls ? 0u : EM_WALL_MASK);
}

// Appends while there is room; a full list has its farthest entry (the later of equals) replaced by
// a strictly nearer hit.
void Keep(EmHit* hits, uint32_t* count, uint32_t capacity, EnemyBase* unit, HitShape* shape) {
  if (*count < capacity) {
    hits[(*count)++] = EmHit{unit, shape};
    return;
  }
  // With no room at all the list is empty, and the search below would read an entry that does not
  // exist.
  if (capacity == 0) return;
  // With room for two and squared distances 100 and 400 kept, a new 225 replaces the 400, while
  // another 400 is dropped.
  uint32_t worst = 0;
  for (uint32_t i = 1; i < *count; ++i)
    if (hits[i].shape->lastDistance[0] >= hits[worst].shape->lastDistance[0]) worst = i;
  if (shape->lastDistance[0] < hits[worst].shape->lastDistance[0]) hits[worst] = EmHit{unit, shape};
}

void SortNearest(EmHit* hits, uint32_t count) {
  // The stable sort leaves equal distances in pool order, so the result does not vary between
  // calls.
  std::stable_sort(hits, hits + count, [](const EmHit& a, const EmHit& b) {
    return a.shape->lastDistance[0] < b.shape->lastDistance[0];
  });
}

EnemyBase* AsUnit(BaseObject* b) { return static_cast<EnemyBase*>(b); }

bool SphereTouchesBox(const Mtx44& frame, const HitShape* s, const Vec4& centre, float radius) {
  Mtx44 inverse;
  MtxInverseAffine(&frame, &inverse);
  Vec4 local;
  MtxApplyPoint(&inverse, &centre, &local);
  // The centre is clamped into the box in the box's own space: x within radius, y from 0 to
  // length, z within secondSize. The clamped point goes back to the world before measuring, so the
  // sphere's radius stays in world units even if the joint is scaled.
  const Vec4 clamped{std::clamp(local.x, -s->radius, s->radius), std::clamp(local.y, 0.0f, s->length),
                     std::clamp(local.z, -s->secondSize, s->secondSize), 1.0f};
  Vec4 world;
  MtxApplyPoint(&frame, &clamped, &world);
  return Len2(Sub(world, centre)) <= radius * radius;
}

Vec4 ShapeOffset(const HitShape* s) { return Vec4{s->offset[0], s->offset[1], s->offset[2], 1.0f}; }

}  // namespace

// ---- Primitives --------------------------------------------------------------------------------------

bool EmKindSkipsShape(uint32_t kind) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 17: case 38: case 43: return true;
    default: return false;
  }
}

bool EmSegHitsSphere(const Vec4* start, const Vec4* end, const Vec4* centre, float radius) {
  const float r2 = radius * radius;
  if (Len2(Sub(*start, *centre)) <= r2 || Len2(Sub(*end, *centre)) <= r2) return true;
  const Vec4 d = Sub(*end, *start);
  const float l2 = Len2(d);
  // Not yet divided by the squared length, so it runs from 0 to l2. For a segment (0,0,0) to
  // (10,0,0) and centre (4,3,0), t is 40 of 100, the nearest point is (4,0,0), and a radius of 3
  // just hits. A segment without length fails the range test, which avoids dividing by zero.
  const float t = Dot(Sub(*centre, *start), d);
  if (!(t >= 0.0f && t < l2)) return false;
  return Len2(Sub(Add(*start, Scale(d, t / l2)), *centre)) <= r2;
}

// ---- Shapes ----------------------------------------------------------------------------------------

const Mtx44* EmShapeMatrix(const EnemyBase* unit, const HitShape* shape) {
  // Shape joints are numbered from one: 0 means the unit's own matrix and 3 means model joint 2.
  // The result is null when the model lacks that joint, so callers must check it.
  if (shape->joint == 0) return &unit->world;
  const ModelPart* part = ModelGetJoint(const_cast<EnemyBase*>(unit), shape->joint - 1);
  return part ? &part->world : nullptr;
}

bool EmShapeEnds(const EnemyBase* unit, const HitShape* shape, Vec4* a, Vec4* b, float* scaledRadius) {
  const Mtx44* m = EmShapeMatrix(unit, shape);
  if (!m) return false;
  // a becomes the far end and b stays at the offset. EmGetHitPos measures along the axis from b,
  // so the two must not be swapped.
  Vec4 localA = ShapeOffset(shape);
  if (shape->kind & HIT_SHAPE_BOX)
    localA.y += shape->length;
  else if (shape->kind & HIT_SHAPE_AXIS_X)
    localA.x += shape->length;
  else if (shape->kind & HIT_SHAPE_AXIS_Z)
    localA.z += shape->length;
  else
    localA.y += shape->length;
  const Vec4 localB = ShapeOffset(shape);
  MtxApplyPoint(m, &localA, a);
  MtxApplyPoint(m, &localB, b);
  a->w = b->w = 1.0f;
  if (scaledRadius) {
    // The radius is carried through the matrix as a z vector and measured, so a joint scaled by 2
    // turns a radius of 50 into 100.
    const Vec4 r{0.0f, 0.0f, shape->radius, 1.0f};
    Vec4 t;
    MtxApplyVector(m, &r, &t);
    *scaledRadius = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
  }
  return true;
}

namespace {

// One shape against the segment: the contact point.
bool SegmentHitsShape(const EnemyBase* unit, const HitShape* s, const Vec4* start, const Vec4* end, Vec4* out) {
  const Mtx44* m = EmShapeMatrix(unit, s);
  if (!m) return false;
  if (s->kind & HIT_SHAPE_BOX) {
    const Vec4 offset = ShapeOffset(s);
    return EmSegHitsBox(start, end, m, &offset, out, s->radius, s->length, s->secondSize);
  }
  Vec4 a, b;
  float r = 0.0f;
  // The result needs no check: the only failure is a missing matrix, which was ruled out above.
  EmShapeEnds(unit, s, &a, &b, &r);
  return EmSegHitsCapsule(start, end, &a, &b, out, r);
}

HitShape* Nearest(EnemyBase* unit, const Vec4* start, const Vec4* end, float maxSq, Vec4* outPoint, bool write,
                  uint32_t kind) {
  HitShape* best = nullptr;
  float bestD = maxSq;
  Vec4 bestPoint{};
  for (HitShape* s = First(unit); s; s = s->next) {
    if (!HitShapeTakesShot(s, static_cast<uint8_t>(kind))) continue;
    Vec4 p;
    if (!SegmentHitsShape(unit, s, start, end, &p)) continue;
    const float d = Len2(Sub(p, *start));
    // A contact exactly at the limit counts, and of equal contacts the later shape in the chain
    // wins.
    if (d <= bestD) {
      best = s, bestD = d, bestPoint = p;
    }
  }
  if (!best) return nullptr;
  bestPoint.w = 1.0f;
  // Only the winning shape is written; the others keep the values of earlier tests.
  if (write) {
    best->lastHit = bestPoint;
    best->lastDistance[0] = best->lastDistance[1] = bestD;
  }
  if (outPoint) *outPoint = bestPoint;
  return best;
}

}  // namespace

HitShape* EmHitTestSpheres(EnemyBase* unit, const Vec4* start, const Vec4* end, float maxSq, uint32_t kind) {
  return unit ? Nearest(unit, start, end, maxSq, nullptr, true, kind) : nullptr;
}

// Leaves the shapes' stored contact alone, so a mere probe does not disturb the lastHit that
// EmGetHitPos reads for a posted shot.
HitShape* EmHitTestSpheresAt(EnemyBase* unit, const Vec4* start, const Vec4* end, float maxSq, Vec4* out,
                             uint32_t kind) {
  return unit ? Nearest(unit, start, end, maxSq, out, false, kind) : nullptr;
}

HitShape* EmTouchShapes(const Vec4* from, EnemyBase* unit, const Vec4* centre, float radius, float reach,
                        uint32_t kind) {
  if (!unit) return nullptr;
  const Vec4 travel = Sub(*centre, *from);
  // The sphere must have moved more than 10 units (100 squared) for its direction to mean
  // anything. EmHitTestArea passes the same point twice and so gets the plain nearest choice.
  const bool directional = Len2(travel) > 100.0f;
  Vec4 direction{};
  if (directional) VecNormalizeOrZero(&travel, &direction);
  HitShape* best = nullptr;
  float bestCos = -3.14159f, bestD = kFar;
  for (HitShape* s = First(unit); s; s = s->next) {
    if (!HitShapeTakesShot(s, static_cast<uint8_t>(kind))) continue;
    Vec4 a, b;
    float r = 0.0f;
    if (!EmShapeEnds(unit, s, &a, &b, &r)) continue;
    const Vec4 m = Mid(a, b);
    bool touches;
    if (s->kind & HIT_SHAPE_BOX) {
      const Vec4 offset = ShapeOffset(s);
      touches = SphereTouchesBox(SegBoxFrame(*EmShapeMatrix(unit, s), offset), s, *centre, radius);
    } else {
      // A sphere touches a capsule when its centre is within both radii of the capsule's axis.
      const float reachR = radius + r;
      touches = SegPointDist2(a, b, *centre) <= reachR * reachR;
    }
    if (!touches) continue;
    // A reach different from the radius limits the height: with radius 3000, reach 2000 and a
    // shape radius of 100, a middle more than 2100 above or below the centre is refused.
    if (reach != radius && std::fabs(m.y - centre->y) > reach + s->radius) continue;
    const float d = Len2(Sub(m, *centre));
    // Written for each shape that passes, not just for the one returned.
    s->lastDistance[0] = s->lastDistance[1] = d;
    if (directional) {
      const Vec4 toM = Sub(m, *centre);
      const float l = std::sqrt(Len2(toM));
      const float c = l > 0.0f ? Dot(direction, toM) / l : 0.0f;
      // The shape best in line with the movement wins, but one within about 53 degrees (cosine
      // 0.6) also wins by being nearer: 0.7 at a shorter distance replaces 0.95. The starting
      // value lies below any cosine, so the first shape is accepted.
      if (c >= bestCos || (c >= 0.6f && d < bestD)) best = s, bestCos = c, bestD = d;
    } else if (d < bestD) {
      best = s, bestD = d;
    }
  }
  return best;
}

HitShape* EmSphereTouchCapsules(EnemyBase* unit, const Vec4* centre, float radius, Vec4* out) {
  if (!unit || unit->hp <= 0) return nullptr;
  for (HitShape* s = First(unit); s; s = s->next) {
    if (!(s->kind & HIT_SHAPE_ACTIVE) || (s->kind & HIT_SHAPE_BOX)) continue;
    Vec4 a, b;
    float r = 0.0f;
    if (!EmShapeEnds(unit, s, &a, &b, &r)) continue;
    const float reach = radius + r;
    // The ends are tried first, and the first touching shape in chain order is returned, not the
    // nearest. out receives a point on the shape's axis, not on its surface.
    for (const Vec4* p : {&a, &b})
      if (Len2(Sub(*centre, *p)) < reach * reach) {
        if (out) *out = *p;
        return s;
      }
    const float length = std::sqrt(Len2(Sub(a, b)));
    // Places enough sample spheres that neighbours are less than a diameter apart: length 500 with
    // radius 100 gives 2 + 2 = 4 samples, about 167 apart. The cap keeps a tiny radius from
    // producing a huge loop.
    const int n = r > 0.0f ? static_cast<int>(std::min(length / (2.0f * r), 4096.0f)) + 2 : 2;
    const float spacing = length / static_cast<float>(n - 1);
    // The ends practically coincide and were already tested above.
    if (spacing < 0.01f) continue;
    for (int i = 0; i < n; ++i) {
      const Vec4 p = Add(b, Scale(Sub(a, b), static_cast<float>(i) / static_cast<float>(n - 1)));
      if (Len2(Sub(*centre, p)) < reach * reach) {
        if (out) *out = p;
        return s;
      }
    }
  }
  return nullptr;
}

HitShape* EmHitTestVolume(const Vec4 volume[8], EnemyBase* unit, const Vec4* origin, uint32_t kind) {
  if (!unit) return nullptr;
  Vec4 far{0.0f, 0.0f, 0.0f, 1.0f};
  // The average of these four corners, seen from the origin, gives the aim axis, so the volume's
  // corner order matters.
  for (int i : {2, 3, 6, 7}) far = Add(far, volume[i]);
  far = Scale(far, 0.25f);
  Vec4 axis;
  const Vec4 toFar = Sub(far, *origin);
  VecNormalizeOrZero(&toFar, &axis);
  // The frame whose y axis is the aim axis, placed at the origin.
  Mtx44 frame;
  const Vec4 up{0.0f, 1.0f, 0.0f, 1.0f};
  Vec4 cross;
  VecCross(&up, &axis, &cross);
  const float c = Dot(up, axis);
  // The cross product is the turning axis from up to the aim. It vanishes when the aim is straight
  // up or down, where no turn or a half turn about x takes its place.
  if (Len2(cross) > 1e-12f) {
    const float axisArr[3] = {cross.x, cross.y, cross.z};
    MtxMakeRotAxisAngle(&frame, axisArr, std::acos(std::clamp(c, -1.0f, 1.0f)));
  } else if (c < 0.0f) {
    MtxMakeRotAxis(&frame, 'x', kMathPi);
  } else {
    MtxIdentity(&frame);
  }
  MtxSetTrans(&frame, origin);
  Mtx44 inverse;
  MtxInverseRigid(&frame, &inverse);
  HitShape* best = nullptr;
  float bestLateral = kFar;
  for (HitShape* s = First(unit); s; s = s->next) {
    if (!HitShapeTakesShot(s, static_cast<uint8_t>(kind))) continue;
    Vec4 a, b;
    float r = 0.0f;
    if (!EmShapeEnds(unit, s, &a, &b, &r)) continue;
    if (!HitSegmentInHexahedron(volume, &a, &b, r)) continue;
    const Vec4 m = Mid(a, b);
    Vec4 local;
    MtxApplyPoint(&inverse, &m, &local);
    // The frame's y axis is the aim, so x and z alone give the squared distance from the aim line.
    const float lateral = local.x * local.x + local.z * local.z;
    if (lateral > bestLateral) continue;
    // The wall test comes before the shape is accepted, so a hidden shape cannot displace a
    // visible one that lies farther from the aim line.
    if (WallHit(origin, &m, nullptr, nullptr, kind)) continue;
    best = s, bestLateral = lateral;
    // Here the two slots differ: [1] is the squared distance from the aim line and [0] the squared
    // distance from the origin. EmHitTestNearest relies on both.
    s->lastDistance[1] = lateral;
    s->lastDistance[0] = Len2(Sub(m, *origin));
  }
  return best;
}

bool EmAimFrameKeeps(const EnemyBase* unit, const Vec4* start, const Vec4* end, bool largeExempt) {
  if (largeExempt && LargeCharacter(unit->id)) return true;
  const float dx = end->x - start->x, dz = end->z - start->z;
  Vec4 root = EmRootJointPosition(const_cast<EnemyBase*>(unit));
  Vec4 p = Sub(root, *start);
  // Turned about y so that the segment's horizontal direction is +z; no turn only when it has none.
  if (dx != 0.0f || dz != 0.0f) {
    const float yaw = std::atan2(dx, dz);
    const float c = std::cos(yaw), s = std::sin(yaw);
    // For a segment along +x the yaw is 90 degrees and p becomes (-p.z, p.y, p.x), so a unit 5000
    // along +x gets z = 5000.
    p = Vec4{p.x * c - p.z * s, p.y, p.x * s + p.z * c, 1.0f};
  }
  // Drops a root more than 10000 behind the start or to either side. Height and distance ahead are
  // not limited here.
  return !(p.z < -10000.0f || std::fabs(p.x) > 10000.0f);
}

// ---- The tests over the pool -------------------------------------------------------------------------

int EmHitTestNearest(const Vec4 volume[8], const Vec4* origin, EmHit* hits, uint32_t capacity, uint32_t kind) {
  uint32_t count = 0;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    EnemyBase* u = AsUnit(b);
    if (!Candidate(u, kind)) continue;
    HitShape* s = EmHitTestVolume(volume, u, origin, kind);
    if (!s) continue;
    // This test writes no lastHit, so the flag of an earlier shot must go, or EmGetHitPos would
    // return that old point.
    s->kind &= static_cast<uint16_t>(~HIT_SHAPE_SHOT);
    if (count < capacity) {
      hits[count++] = EmHit{u, s};
      continue;
    }
    if (capacity == 0) continue;
    // Within 500 units of the aim line (250000 squared).
    const auto near = [](const HitShape* h) { return h->lastDistance[1] <= 250000.0f; };
    // In a full list an entry away from the aim line gives way first, the last such one if there
    // are several. Only when all are near is the farthest from the origin chosen.
    int replace = -1;
    for (uint32_t i = 0; i < count; ++i)
      if (!near(hits[i].shape)) replace = static_cast<int>(i);
    if (replace < 0) {
      replace = 0;
      for (uint32_t i = 1; i < count; ++i)
        if (hits[i].shape->lastDistance[0] >= hits[replace].shape->lastDistance[0]) replace = static_cast<int>(i);
    }
    const HitShape* old = hits[replace].shape;
    // Any new hit may replace an entry that is not near; a near entry yields only to another near
    // one that is no farther away. The list is left unsorted.
    if (!near(old) || (near(s) && s->lastDistance[0] <= old->lastDistance[0])) hits[replace] = EmHit{u, s};
  }
  return static_cast<int>(count);
}

int EmHitTestShot(const Vec4* start, const Vec4* end, EmHit* hits, uint32_t capacity, uint32_t listSize,
                  Vec4* outPoint, Vec4* outNormal, uint32_t* outWallHit, uint32_t kind, uint32_t flags) {
  Vec4 point{}, normal{};
  const uint32_t wall = WallHit(start, end, &point, &normal, kind);
  float limit = kFar;
  // With a wall, units beyond it are out of range. Without one the segment's own end bounds the
  // test, and the end serves as the reported point.
  if (wall) {
    limit = Len2(Sub(point, *start));
  } else {
    point = *end;
    normal = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  // The hits array must hold listSize entries, because the room may grow past the capacity passed
  // in.
  const uint32_t most = std::min<uint32_t>(EM_SHOT_MAX_TARGETS, listSize);
  capacity = std::min(capacity, most);
  // One more place for each pierceable shape struck: a capacity of 1 becomes 2, so the shot can
  // also reach a target behind.
  const auto grow = [&] {
    if (capacity < most) ++capacity;
  };
  // Doors and gates first: a solid one stops everything behind it.
  EnemyBase* door = nullptr;
  HitShape* doorShape = nullptr;
  if (kind != kKindRangeLine) {
    float doorD = limit;
    for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
      EnemyBase* u = AsUnit(b);
      if ((u->id != kIdDoor && u->id != kIdGate) || !UnitIsLive(u) || u->hp <= 0) continue;
      if (!EmAimFrameKeeps(u, start, end, true)) continue;
      HitShape* s = EmHitTestSpheres(u, start, end, limit, kind);
      if (!s) continue;
      s->kind |= HIT_SHAPE_SHOT;
      if (s->lastDistance[0] <= doorD) door = u, doorShape = s, doorD = s->lastDistance[0];
    }
    if (door) {
      // A pierceable door leaves the range as it was; a solid one becomes the new limit, so
      // characters behind it are not found below.
      if (doorShape->kind & HIT_SHAPE_PIERCEABLE) {
        grow();
      } else {
        normal = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        limit = doorD;
      }
    }
  }
  uint32_t count = 0;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    EnemyBase* u = AsUnit(b);
    if (u->id == kIdDoor || u->id == kIdGate) continue;
    if (!Hittable(u) || !UnitIdIsCharacterTarget(u->id) || u->hp <= 0) continue;
    if ((flags & EM_HIT_SPARE_PARTNER) && (u->id == kIdPartnerA || u->id == kIdPartnerB)) continue;
    if (kind == kKindNoShotUnit && (u->id == kIdHeldObject || u->id == kIdShotUnit)) continue;
    // The guard object is the exception: it can be struck again while its record is still busy.
    if (!RecordIdle(u) && u->id != kIdGuardObject) continue;
    if (kind == kKindRangeLine && !Kind46Reaches(u)) continue;
    if (!EmAimFrameKeeps(u, start, end, true)) continue;
    // For this kind the boxes and breakables are tested without the wall or door limit; other
    // characters keep it.
    const bool throughWalls = kind == kKindThroughWalls && (u->id == kIdItemBox || u->id == kIdBreakable);
    HitShape* s = EmHitTestSpheres(u, start, end, throughWalls ? kFar : limit, kind);
    if (!s) continue;
    s->kind |= HIT_SHAPE_SHOT;
    // The room grows before the hit is stored, so a pierced target does not take the place of
    // another.
    if (s->kind & HIT_SHAPE_PIERCEABLE) grow();
    Keep(hits, &count, capacity, u, s);
  }
  SortNearest(hits, count);
  if (door) {
    // The door is added after sorting and so comes last whatever its distance. It is left out when
    // the list is already at listSize.
    if (count < listSize) {
      hits[count++] = EmHit{door, doorShape};
    } else {
      if (outNormal) *outNormal = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
      if (outPoint) *outPoint = point;
      if (outWallHit) *outWallHit = wall;
      return static_cast<int>(count);
    }
  }
  // A wall normal is given only when nothing in the pool was struck, so the caller can tell a bare
  // wall hit by it.
  if (count > 0) normal = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  if (outPoint) *outPoint = point;
  if (outNormal) *outNormal = normal;
  if (outWallHit) *outWallHit = wall;
  return static_cast<int>(count);
}

int EmHitTestLine(const Vec4* start, Vec4* end, int firstSlotOnly, EnemyBase** outUnit, uint32_t* outAttribute) {
  // The result is 0 for nothing, 1 for a wall, 2 for a unit and 3 for a unit's marked shape. end
  // is moved back to the contact, while the wall attribute stays set even if a nearer unit is
  // found afterwards.
  int result = 0;
  Vec4 point;
  if (const uint32_t wall = HitCheckLine(&HitSysEat, start, end, &point, nullptr, 0, EM_WALL_MASK)) {
    result = 1;
    if (outAttribute) *outAttribute = wall;
    *end = point;
  }
  // Taken after end was moved, so units behind the wall are already out of range.
  const float limit = Len2(Sub(*end, *start));
  float best = limit;
  const BaseObject* firstSlot = g_EnemyPool.UnitAt(0);
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    EnemyBase* u = AsUnit(b);
    if (u == g_PlayerUnit || !UnitIsLive(u) || (u->flags & EM_FLAG_NO_LINE_TEST)) continue;
    // In this mode only the unit in pool slot 0 is considered, and the player's hp in the game
    // work decides instead of the unit's own.
    if (firstSlotOnly) {
      if (u != firstSlot || g_SystemWork->game.playerHp <= 0) continue;
    } else if (u->hp <= 0) {
      continue;
    }
    if (!EmAimFrameKeeps(u, start, end, true)) continue;
    Vec4 p;
    // end already holds the nearest contact so far, so the segment gets shorter with each unit
    // found.
    HitShape* s = EmHitTestSpheresAt(u, start, end, limit, &p, 0);
    if (!s) continue;
    const float d = Len2(Sub(p, *start));
    if (d > best) continue;
    best = d;
    *end = p;
    if (outUnit) *outUnit = u;
    result = (s->kind & HIT_SHAPE_MARKED) ? 3 : 2;
  }
  return result;
}

namespace {

HitShape* ShotOnOne(EnemyBase* who, int16_t hp, const Vec4* start, const Vec4* end, Vec4* outPoint, Vec4* outNormal,
                    uint32_t* outWallHit) {
  Vec4 point{}, normal{};
  const uint32_t wall = WallHit(start, end, &point, &normal, 0);
  float limit = kFar;
  if (wall) {
    limit = Len2(Sub(point, *start));
  } else {
    point = *end;
    normal = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  // The wall results are written before the target is checked, so they are valid even when null is
  // returned.
  if (outPoint) *outPoint = point;
  if (outNormal) *outNormal = normal;
  if (outWallHit) *outWallHit = wall;
  // hp is passed in because the player's and the partner's come from the game work, not from the
  // unit.
  if (!who || !Hittable(who) || hp <= 0 || !RecordIdle(who)) return nullptr;
  if (!EmAimFrameKeeps(who, start, end, false)) return nullptr;
  HitShape* s = EmHitTestSpheres(who, start, end, limit, EM_KIND_PARTNER_BLOW);
  if (s) s->kind |= HIT_SHAPE_SHOT;
  return s;
}

}  // namespace

HitShape* PlHitTestShot(const Vec4* start, const Vec4* end, Vec4* outPoint, Vec4* outNormal, uint32_t* outWallHit) {
  return ShotOnOne(static_cast<EnemyBase*>(g_PlayerUnit), g_SystemWork->game.playerHp, start, end, outPoint,
                   outNormal, outWallHit);
}

HitShape* PartnerHitTestShot(const Vec4* start, const Vec4* end, Vec4* outPoint, Vec4* outNormal) {
  return ShotOnOne(static_cast<EnemyBase*>(g_PartnerUnit), g_SystemWork->game.partnerHp, start, end, outPoint,
                   outNormal, nullptr);
}

int EmHitTestArea(const Vec4* centre, float radius, EmHit* hits, uint32_t capacity, uint32_t kind, uint32_t flags) {
  const bool blast = kind == 13 || kind == 18 || kind == 19;
  // The player is handled apart, before the pool is walked, and does not appear in the list
  // through this call.
  if (blast) EmBlastPlayer(centre, radius);
  uint32_t count = 0;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    EnemyBase* u = AsUnit(b);
    if (!Candidate(u, kind)) continue;
    if ((flags & EM_HIT_SPARE_PARTNER) && (u->id == kIdPartnerA || u->id == kIdPartnerB)) continue;
    if (u->id == kIdPartnerA && (kind == 20 || kind == 23)) continue;
    if (kind == kKindRangeLine && !Kind46Reaches(u)) continue;
    // The partners feel a smaller sphere: a radius of 5000 becomes 3000 for id 3 and 1500 for id
    // 4.
    float r = radius;
    if (u->id == kIdPartnerA) r = std::min(r, 3000.0f);
    if (u->id == kIdPartnerB) r = std::min(r, 1500.0f);
    // A blast of radius 3000 gets a reach of 2000, which turns on the height limit in
    // EmTouchShapes. At radius 2000 or less the two are equal and no height limit applies.
    float reach = r;
    if (blast || kind == 45) reach = std::min(reach, 2000.0f);
    HitShape* s = EmTouchShapes(centre, u, centre, r, reach, kind);
    if (!s) continue;
    s->kind &= static_cast<uint16_t>(~HIT_SHAPE_SHOT);
    if (!(s->kind & HIT_SHAPE_NO_WALL_TEST)) {
      Vec4 a, bb;
      EmShapeEnds(u, s, &a, &bb, nullptr);
      const Vec4 m = Mid(a, bb);
      // Close to the centre walls are ignored: with radius 2000, a shape whose middle is within
      // 600 is hit regardless. The partners and id 0x39 are tested against walls at any distance.
      const float share = 0.3f * radius;
      const bool always = u->id == kIdPartnerA || u->id == kIdPartnerB || u->id == kIdLargeBlast;
      if ((always || Len2(Sub(m, *centre)) > share * share) && WallHit(centre, &m, nullptr, nullptr, kind)) continue;
    }
    Keep(hits, &count, capacity, u, s);
  }
  SortNearest(hits, count);
  return static_cast<int>(count);
}
