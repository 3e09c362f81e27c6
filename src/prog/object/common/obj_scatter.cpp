/*
 * Simulates a loose object as three linked points and rebuilds its pose from them each frame. A
 * step derives the points from the world matrix, moves them by the caller's velocities, relaxes
 * the links against the floor, and turns the result back into velocities and a matrix. The caller
 * must therefore keep the velocity array and the world matrix unchanged between steps, since
 * together they carry the motion.
 */
#include "prog/object/common/obj_scatter.h"

#include <initializer_list>

#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr uint32_t kPasses = 30;
constexpr float kFloorLift = 50.0f;
constexpr float kGravity = 20.0f;
constexpr float kHardLanding = -50.0f;
constexpr float kRestSpeed2 = 25.0f;
constexpr float kDamping = 0.999f;
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f;

constexpr float kAnchors[5][OBJ_SCATTER_PIECES][3] = {
    {{0, 0, 600}, {0, 0, -600}, {300, 0, 0}},
    {{0, 0, 1500}, {0, 0, 0}, {300, 0, 1300}},
    {{-140, 60, 140}, {-140, 60, -140}, {200, 60, 0}},
    {{-140, 30, 140}, {-140, 30, -140}, {200, 30, 0}},
    {{140, -140, 0}, {-140, -140, 0}, {0, 200, 0}},
};

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float Length(const Vec4& v) { return MathSqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec4 Unit(const Vec4& v) {
  Vec4 out;
  VecNormalizeOrZero(&v, &out);
  out.w = 0.0f;
  return out;
}

// Moves both ends of a link by half its length error toward the rest length.
void Relax(Vec4* a, Vec4* b, float rest) {
  const Vec4 d = Sub(*b, *a);
  const float length = Length(d);
  if (length == 0.0f) return;
  // With length 12 and rest 10, k is 1/12, so each end moves 1 inward and the link is 10 long
  // again.
  const float k = (length - rest) / length * 0.5f;
  a->x += d.x * k, a->y += d.y * k, a->z += d.z * k;
  b->x -= d.x * k, b->y -= d.y * k, b->z -= d.z * k;
}

}  // namespace

Vec4 ObjScatterAnchor(uint8_t variant, uint32_t piece) {
  // Out-of-range input stays inside the table: variant 7 reads as 0 and piece 4 wraps to 1.
  const float* a = kAnchors[variant < 5 ? variant : 0][piece % OBJ_SCATTER_PIECES];
  return Vec4{a[0], a[1], a[2], 1.0f};
}

uint32_t ObjScatterStep(ModelObject* o, Vec4 velocity[OBJ_SCATTER_PIECES], uint8_t variant) {
  // The height is sampled once, under the object's position, so all three points meet the same
  // level floor during this step.
  const float floor = HitGetFloorY(&HitSysEat, &o->position, nullptr, kFloorUp, kFloorDown, 0) + kFloorLift;
  Vec4 point[OBJ_SCATTER_PIECES], old[OBJ_SCATTER_PIECES];
  for (uint32_t i = 0; i < OBJ_SCATTER_PIECES; ++i) {
    const Vec4 anchor = ObjScatterAnchor(variant, i);
    MtxApplyPoint(&o->world, &anchor, &point[i]);
    old[i] = point[i];
  }
  // Measured from the transformed anchors, so the object's scale is included. The order 0-1, 1-2,
  // 2-0 must match the link loop below.
  const float rest[OBJ_SCATTER_PIECES] = {Length(Sub(point[1], point[0])), Length(Sub(point[2], point[1])),
                                          Length(Sub(point[0], point[2]))};
  for (uint32_t i = 0; i < OBJ_SCATTER_PIECES; ++i) {
    velocity[i].y -= kGravity;
    point[i].x += velocity[i].x, point[i].y += velocity[i].y, point[i].z += velocity[i].z;
  }
  bool landed[OBJ_SCATTER_PIECES] = {};
  for (uint32_t pass = 0; pass < kPasses; ++pass) {
    for (uint32_t link = 0; link < OBJ_SCATTER_PIECES; ++link) {
      const uint32_t a = link, b = (link + 1) % OBJ_SCATTER_PIECES;
      Relax(&point[a], &point[b], rest[link]);
      // Clamping after each link lets the following links react to the floor's push. The landed
      // mark stays even if a later pass lifts the point again.
      for (uint32_t end : {a, b})
        if (point[end].y < floor) point[end].y = floor, landed[end] = true;
    }
  }
  uint32_t result = 0;
  const bool flat = variant == 2 || variant == 3;
  float speed2 = 0.0f;
  for (uint32_t i = 0; i < OBJ_SCATTER_PIECES; ++i) {
    Vec4& v = velocity[i];
    if (!landed[i]) {
      // A free piece takes the distance it really moved as its velocity, which feeds the pull of
      // the links into the next frame.
      v = Sub(point[i], old[i]);
    } else {
      // The impact is tested before the bounce below reverses and shrinks the speed.
      if (v.y < kHardLanding) result |= OBJ_SCATTER_LANDED;
      const float across = flat ? 0.4f + 0.2f * MathRandF() : 0.5f + 0.2f * MathRandF();
      const float up = flat ? 0.3f + 0.1f * MathRandF() : 0.5f + 0.2f * MathRandF();
      v.x *= across, v.z *= across, v.y *= -up;
      // A rebound no stronger than one frame of gravity is dropped so that pieces can rest: -30
      // with a factor of 0.5 gives 15, which becomes 0.
      if (v.y > 0.0f && v.y <= kGravity) v.y = 0.0f;
    }
    v.x *= kDamping, v.y *= kDamping, v.z *= kDamping, v.w = 0.0f;
    speed2 += v.x * v.x + v.y * v.y + v.z * v.z;
  }

  // The orientation from the points: along 1 -> 0 (x for variant 4, else z), the other axes by cross
  // products with the direction to point 2.
  const Vec4 along = Unit(Sub(point[0], point[1])), toThird = Sub(point[2], point[1]);
  Vec4 x, y, z;
  // Variant 4 has its first two anchors apart along x, the other variants along z, so the known
  // direction fills a different axis.
  if (variant == 4) {
    x = along;
    VecCross(&x, &toThird, &z);
    z = Unit(z);
    VecCross(&z, &x, &y);
  } else {
    z = along;
    VecCross(&z, &toThird, &y);
    y = Unit(y);
    VecCross(&y, &z, &x);
  }
  x = Unit(x), y = Unit(y);
  const Vec4& s = o->scale;
  Mtx44 m;
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  MtxMakeFromAxes(&m, &x, &y, &z, &origin);
  const Vec4 anchor = ObjScatterAnchor(variant, 0);
  const Vec4 scaled{anchor.x * s.x, anchor.y * s.y, anchor.z * s.z, 1.0f};
  Vec4 turned;
  MtxApplyVector(&m, &scaled, &turned);
  // Subtracting the turned anchor from point 0 gives the origin that puts anchor 0 exactly on its
  // point.
  o->position = Vec4{point[0].x - turned.x, point[0].y - turned.y, point[0].z - turned.z, 1.0f};
  // Copied before the scale goes in, because the Euler angles below need a pure rotation.
  const Mtx44 rotation = m;
  MtxMulScale(&m, &s);
  MtxSetTrans(&m, &o->position);
  o->local = o->world = m;
  // The limit applies to the squared speeds of all three pieces added together. Until it is met,
  // the rotation field keeps its old value and the pose lives only in the matrices.
  if (speed2 < kRestSpeed2) {
    MtxToEulerXYZ(&rotation, &o->rotation);
    result |= OBJ_SCATTER_SETTLED;
  }
  return result;
}
