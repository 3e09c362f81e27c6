/*
 * Simulates a tumbling body as three points joined by three edges of fixed length.
 * ObjemTumbleStart sets the points and lengths and ObjemTumbleSpread the launch velocities. Each
 * frame then needs ObjemTumbleMove first, since ObjemTumbleVelocity reads the previous points and
 * contact marks it leaves, and ObjemTumbleMatrix turns the result into a pose.
 */
#include "prog/objem/frame/objem_tumble.h"

#include <cmath>

#include "prog/world/maths/game_math.h"

namespace {

constexpr int kPasses = 30;
constexpr float kHalfPi = 1.5707964f;

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 Unit(const Vec4& v) {
  Vec4 out{};
  VecNormalizeOrZero(&v, &out);
  out.w = 0.0f;
  return out;
}
Vec4 TurnYaw(const Vec4& v, float yaw) {
  const float s = std::sin(yaw), c = std::cos(yaw);
  return Vec4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
}

}  // namespace

void ObjemTumbleStart(ObjemTumble* t, const Mtx44& world, const float local[3][3]) {
  for (int i = 0; i < 3; ++i) {
    const Vec4 p{local[i][0], local[i][1], local[i][2], 1.0f};
    MtxApplyPoint(&world, &p, &t->point[i]);
    t->previous[i] = t->point[i];
  }
  for (int i = 0; i < 3; ++i) {
    const Vec4 d = Sub(t->point[(i + 1) % 3], t->point[i]);
    t->rest[i] = std::sqrt(Dot(d, d));
  }
}

void ObjemTumbleSpread(ObjemTumble* t, const Vec4& v) {
  const float yaw = (v.x == 0.0f && v.z == 0.0f) ? 0.0f : std::atan2(v.x, v.z);
  t->velocity[0] = Vec4{v.x, v.y, v.z, 0.0f};
  // A launch of (0, 0, 10) has yaw 0, so point 1 gets (10, 0, 0) and point 2 gets (-10, 0, 0),
  // which sets the body spinning.
  t->velocity[1] = TurnYaw(v, yaw + kHalfPi);
  t->velocity[2] = TurnYaw(v, yaw - kHalfPi);
}

void ObjemTumbleMove(ObjemTumble* t, float gravity, float floor, bool contact[3]) {
  for (int i = 0; i < 3; ++i) {
    t->previous[i] = t->point[i];
    t->velocity[i].y -= gravity;
    t->point[i].x += t->velocity[i].x, t->point[i].y += t->velocity[i].y, t->point[i].z += t->velocity[i].z;
    contact[i] = false;
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    for (int i = 0; i < 3; ++i) {
      Vec4& a = t->point[i];
      Vec4& b = t->point[(i + 1) % 3];
      const Vec4 d = Sub(b, a);
      const float l = std::sqrt(Dot(d, d));
      if (l <= 0.0f) continue;
      // With a rest length of 10 and a length of 12, k is -1/12, so each end moves 1 towards the
      // other.
      const float k = (t->rest[i] - l) * 0.5f / l;
      b.x += d.x * k, b.y += d.y * k, b.z += d.z * k;
      a.x -= d.x * k, a.y -= d.y * k, a.z -= d.z * k;
    }
    // The floor comes after the edges in each pass, so no point ends below it. A contact mark
    // stays set even if a later pass lifts the point again.
    for (int i = 0; i < 3; ++i)
      if (t->point[i].y < floor) t->point[i].y = floor, contact[i] = true;
  }
}

void ObjemTumbleVelocity(ObjemTumble* t, int i, bool contact, float keep, float bounce, float gravity) {
  Vec4& v = t->velocity[i];
  if (contact) {
    v.x *= keep, v.z *= keep, v.y = -v.y * bounce;
    if (v.y > 0.0f && v.y <= gravity) v.y = 0.0f;
  } else {
    // The displacement includes the edge corrections, which is how the rigid shape feeds back into
    // the speed.
    v = Sub(t->point[i], t->previous[i]);
  }
  v.x *= 0.999f, v.y *= 0.999f, v.z *= 0.999f, v.w *= 0.999f;
}

void ObjemTumbleMatrix(const ObjemTumble& t, const float local0[3], Mtx44* m) {
  const Vec4 a = Sub(t.point[0], t.point[1]), b = Sub(t.point[2], t.point[1]);
  Vec4 across{};
  VecCross(&a, &b, &across);
  const Vec4 z = Unit(a), y = Unit(across);
  Vec4 x{};
  VecCross(&y, &z, &x);
  x = Unit(x);
  m->at(0, 0) = x.x, m->at(0, 1) = x.y, m->at(0, 2) = x.z, m->at(0, 3) = 0.0f;
  m->at(1, 0) = y.x, m->at(1, 1) = y.y, m->at(1, 2) = y.z, m->at(1, 3) = 0.0f;
  m->at(2, 0) = z.x, m->at(2, 1) = z.y, m->at(2, 2) = z.z, m->at(2, 3) = 0.0f;
  // The rotation rows must be filled before this point, as they turn local point 0. If it turns to
  // (5, 0, 0) and point 0 is at x 20, the translation's x is 15.
  const Vec4 p0{local0[0], local0[1], local0[2], 0.0f};
  Vec4 turned{};
  MtxApplyVector(m, &p0, &turned);
  m->at(3, 0) = t.point[0].x - turned.x, m->at(3, 1) = t.point[0].y - turned.y;
  m->at(3, 2) = t.point[0].z - turned.z, m->at(3, 3) = 1.0f;
}

float ObjemTumbleEnergy(const ObjemTumble& t) {
  float e = 0.0f;
  for (const Vec4& v : t.velocity) e += Dot(v, v);
  return e;
}
