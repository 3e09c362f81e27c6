/*
 * Simulates a box as a rigid body, one fixed step per Move. Contacts with other boxes and the room
 * are gathered first, and each one then shifts the centre, adds forces and applies a friction
 * impulse. Gravity, water and the player's push follow, and Integrate turns the summed force and
 * torque into motion and clears them. Spin is held in body axes, where the inertia is diagonal,
 * with a world copy for contact velocities. Mass and the three inertia values are divisors, so
 * they must not be zero.
 */
#include <algorithm>
#include <cmath>

#include "prog/object/common/obj_calls.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr float kLost = -10000.0f;
constexpr Vec4 kReturn{8000.0f, 10000.0f, 8000.0f, 1.0f};
constexpr float kGravity = 400.0f;
constexpr float kBuoyancy = 1.2f * kGravity;
constexpr float kSpring = 100.0f, kDepthMax = 50.0f, kNormalDamping = -4.0f, kFriction = 10000.0f;
constexpr float kSpinMax = 16.0f;
constexpr float kDamping = 0.99f, kWaterSpin = 0.92f, kWaterDrag = -0.5f, kBlocked = 0.6f;
constexpr float kPushLift = 1000.0f, kPushNear = 500.0f, kPushFar = 1500.0f;
constexpr float kPushNearForce = -2500.0f, kPushFarForce = -0.25f, kPushCarry = -0.015f;

// These helpers return w as 0, a direction. Code that needs a point has to rebuild the vector with
// w set to 1.
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 Mul(const Vec4& a, float k) { return Vec4{a.x * k, a.y * k, a.z * k, 0.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 Cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Length(const Vec4& v) { return MathSqrt(Dot(v, v)); }
Vec4 Row(const Mtx44& m, int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), 0.0f}; }
void SetRow(Mtx44* m, int r, const Vec4& v) { m->at(r, 0) = v.x, m->at(r, 1) = v.y, m->at(r, 2) = v.z; }
// Body axes to world (the orientation's rows are the body axes) and back.
Vec4 ToWorld(const Mtx44& m, const Vec4& v) {
  return Add(Add(Mul(Row(m, 0), v.x), Mul(Row(m, 1), v.y)), Mul(Row(m, 2), v.z));
}
Vec4 ToBody(const Mtx44& m, const Vec4& v) { return Vec4{Dot(Row(m, 0), v), Dot(Row(m, 1), v), Dot(Row(m, 2), v), 0.0f}; }

// The corner of a box (bits 0 to 2: +x, +y, +z) in world space.
Vec4 Corner(const ObjRigidBox& b, int i) {
  // Corner 5 (bits 0 and 2) of a box sized 20, 10, 40 is +10, -5, +20 in body axes.
  const Vec4 local{(i & 1 ? 0.5f : -0.5f) * b.size[0], (i & 2 ? 0.5f : -0.5f) * b.size[1],
                   (i & 4 ? 0.5f : -0.5f) * b.size[2], 0.0f};
  const Vec4 w = ToWorld(b.orientation, local);
  return Vec4{b.centre.x + w.x, b.centre.y + w.y, b.centre.z + w.z, 1.0f};
}

// 3x3 matrices as row-major float[9].
struct M3 {
  float m[9];
};
// Multiplying this matrix by v gives Cross(r, v), which lets the friction code write cross
// products as matrix products.
M3 Skew(const Vec4& r) { return M3{{0, -r.z, r.y, r.z, 0, -r.x, -r.y, r.x, 0}}; }
M3 MulM(const M3& a, const M3& b) {
  M3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) out.m[3 * i + j] += a.m[3 * i + k] * b.m[3 * k + j];
  return out;
}
Vec4 Apply(const M3& a, const Vec4& v) {
  return Vec4{a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
              a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z, 0.0f};
}
// Solves a * out = rhs by Cramer's rule, putting rhs in each column in turn. A near-zero or
// non-finite determinant returns false and leaves out unwritten.
bool Solve(const M3& a, const Vec4& rhs, Vec4* out) {
  const float* m = a.m;
  const float det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                    m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-20f) return false;
  const float inv = 1.0f / det;
  const float b[3] = {rhs.x, rhs.y, rhs.z};
  float x[3];
  for (int c = 0; c < 3; ++c) {
    float t[9];
    for (int i = 0; i < 9; ++i) t[i] = m[i];
    for (int r = 0; r < 3; ++r) t[3 * r + c] = b[r];
    x[c] = (t[0] * (t[4] * t[8] - t[5] * t[7]) - t[1] * (t[3] * t[8] - t[5] * t[6]) + t[2] * (t[3] * t[7] - t[4] * t[6])) * inv;
  }
  *out = Vec4{x[0], x[1], x[2], 0.0f};
  return true;
}

}  // namespace

// Adds to the sums that Integrate consumes. The arm is taken from the centre as it stands at the
// call, so a force at the centre gives no torque, while a y force of 3 at 2 units along x gives a
// z torque of 6.
void ObjRigidBox::ForceAt(const Vec4& f, const Vec4& point) {
  force = Add(force, f);
  torque = Add(torque, Cross(Sub(point, centre), f));
}

// Fills at most five contacts and returns their number. Other boxes come first, so when they fill
// the array the room is not tested.
uint32_t ObjRigidBox::FindContacts(Contact out[CONTACTS_MAX]) const {
  uint32_t n = 0;
  // Corners inside another box: the face the centre-to-corner segment crosses nearest the corner.
  const UnitPool* pool = g_RoomObjectPool ? g_RoomObjectPool : &g_ObjPool;
  for (BaseObject* u = pool->LiveHead(); u && n < CONTACTS_MAX; u = u->next) {
    auto* other = static_cast<const RoomObject*>(u);
    if (other == this || other->id != OBJ_KIND_RIGID_BOX) continue;
    const auto& b = *static_cast<const ObjRigidBox*>(other);
    // Both ends of the segment are taken into the other box's body axes, where its faces are
    // planes of constant x, y or z.
    const Vec4 from = ToBody(b.orientation, Sub(centre, b.centre));
    for (int i = 0; i < 8 && n < CONTACTS_MAX; ++i) {
      const Vec4 corner = Corner(*this, i);
      const Vec4 local = ToBody(b.orientation, Sub(corner, b.centre));
      const float l[3] = {local.x, local.y, local.z}, f[3] = {from.x, from.y, from.z};
      bool inside = true;
      for (int a = 0; a < 3; ++a) inside &= std::fabs(l[a]) < 0.5f * b.size[a];
      if (!inside) continue;
      float bestT = -1.0f;
      int bestAxis = 1;
      float bestSign = 1.0f;
      for (int a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f}) {
          const float plane = sign * 0.5f * b.size[a], d = l[a] - f[a];
          // A segment parallel to this pair of faces never crosses them, and dividing by d would
          // fail.
          if (d == 0.0f) continue;
          // t runs from 0 at this box's centre to 1 at the corner, so the largest t is the face
          // through which the segment finally enters. With a half size of 50, a centre at x 100
          // and a corner at x 40, the +x plane gives t = -50 / -60, about 0.83, and the -x plane
          // gives 2.5, which is out of range.
          const float t = (plane - f[a]) / d;
          if (t >= 0.0f && t <= 1.0f && t > bestT) bestT = t, bestAxis = a, bestSign = sign;
        }
      // No plane is crossed when the centre also lies inside the other box, so there is no face to
      // push out of and the corner is skipped.
      if (bestT < 0.0f) continue;
      Vec4 axisVec{0.0f, 0.0f, 0.0f, 0.0f};
      (bestAxis == 0 ? axisVec.x : bestAxis == 1 ? axisVec.y : axisVec.z) = bestSign;
      const Vec4 normal = ToWorld(b.orientation, axisVec);
      const Vec4 crossing = Add(from, Mul(Sub(local, from), bestT));
      const Vec4 hitWorld = Add(b.centre, ToWorld(b.orientation, crossing));
      out[n++] = Contact{corner, Vec4{hitWorld.x, hitWorld.y, hitWorld.z, 1.0f}, normal};
    }
  }
  // The room: a line from the centre to each corner.
  for (int i = 0; i < 8 && n < CONTACTS_MAX; ++i) {
    const Vec4 corner = Corner(*this, i);
    Vec4 hit, normal;
    if (HitCheckLine(&HitSysSat, &centre, &corner, &hit, &normal, 0, 0)) out[n++] = Contact{corner, hit, normal};
  }
  return n;
}

void ObjRigidBox::Respond(const Contact& c) {
  const Vec4& n = c.normal;
  const float depth = std::fabs(Dot(Sub(c.hit, c.point), n));
  // The centre is moved out by the full depth at once. The arms below are measured from this new
  // centre.
  centre = Vec4{centre.x + n.x * depth, centre.y + n.y * depth, centre.z + n.z * depth, 1.0f};
  // The spring adds speed on top of the shift: depth 10 with mass 2 gives a force of 2000. The
  // depth cap stops a deep overlap from throwing the box away.
  ForceAt(Mul(n, kSpring * mass * std::min(depth, kDepthMax)), c.point);
  const Vec4 r = Sub(c.point, centre);
  // The velocity of the contact point is the centre's velocity plus what the spin adds at that
  // arm.
  const Vec4 v = Add(linearVelocity, Cross(angularVelocity, r));
  const float vn = Dot(v, n);
  ForceAt(Mul(n, kNormalDamping * mass * vn), c.point);
  // Friction: the impulse that cancels twice the sliding velocity, held to the normal's share.
  const Vec4 vt = Sub(v, Mul(n, vn));
  M3 inverseInertia{};
  {
    M3 body{{1.0f / inertia[0], 0, 0, 0, 1.0f / inertia[1], 0, 0, 0, 1.0f / inertia[2]}};
    M3 rot{}, rotT{};  // world = v x R (rows are body axes): columns of R^T
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rot.m[3 * i + j] = orientation.at(j, i), rotT.m[3 * i + j] = orientation.at(i, j);
    inverseInertia = MulM(MulM(rot, body), rotT);
  }
  // k maps an impulse at the contact point to the velocity change there: 1 / mass on the diagonal,
  // less skew * inverse inertia * skew for the turning it causes.
  const M3 skew = Skew(r);
  M3 k = MulM(MulM(skew, inverseInertia), skew);
  for (int i = 0; i < 9; ++i) k.m[i] = -k.m[i];
  for (int i = 0; i < 3; ++i) k.m[4 * i] += 1.0f / mass;
  Vec4 impulse;
  // Without a solution only friction is dropped; the shift and the normal forces above remain.
  if (!Solve(k, Mul(vt, -2.0f), &impulse)) return;
  const float limit = std::fabs(vn) * mass * kFriction, length = Length(impulse);
  if (length > limit && length > 0.0f) impulse = Mul(impulse, std::sqrt(limit / length));
  linearVelocity = Add(linearVelocity, Mul(impulse, 1.0f / mass));
  const Vec4 spinWorld = Apply(inverseInertia, Cross(r, impulse));
  // The spin change goes into the body-axis value. Integrate derives the world copy from it later,
  // so the remaining contacts of this step still read the old angularVelocity.
  bodyAngularVelocity = Add(bodyAngularVelocity, ToBody(orientation, spinWorld));
}

void ObjRigidBox::Integrate() {
  // Velocity is updated before the centre, so this step's forces already act on this step's
  // movement.
  linearVelocity = Add(linearVelocity, Mul(force, kDt / mass));
  const Vec4 tb = ToBody(orientation, torque);
  // Euler's equations for a spinning body: the products of two spin components appear because the
  // inertia differs between axes, and they vanish for equal inertias.
  const auto rate = [&](const Vec4& w) {
    return Vec4{((inertia[1] - inertia[2]) * w.y * w.z + tb.x) / inertia[0],
                ((inertia[2] - inertia[0]) * w.z * w.x + tb.y) / inertia[1],
                ((inertia[0] - inertia[1]) * w.x * w.y + tb.z) / inertia[2], 0.0f};
  };
  // A midpoint step: the rate is taken again at a spin advanced by half the time, which follows
  // the spin-dependent terms better than one plain step.
  const Vec4 half = Add(bodyAngularVelocity, Mul(rate(bodyAngularVelocity), 0.5f * kDt));
  bodyAngularVelocity = Add(bodyAngularVelocity, Mul(rate(half), kDt));
  const float spinLength = Length(bodyAngularVelocity);
  if (spinLength > kSpinMax) bodyAngularVelocity = Mul(bodyAngularVelocity, kSpinMax / spinLength);
  angularVelocity = ToWorld(orientation, bodyAngularVelocity);
  // Cleared here because ForceAt only adds; otherwise each step would apply the earlier forces
  // again.
  force = torque = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  centre = Vec4{centre.x + linearVelocity.x * kDt, centre.y + linearVelocity.y * kDt, centre.z + linearVelocity.z * kDt, 1.0f};
  // Each axis turns with the spin, then the axes are made orthonormal again.
  Vec4 x = Row(orientation, 0), y = Row(orientation, 1);
  x = Add(x, Mul(Cross(angularVelocity, x), kDt));
  y = Add(y, Mul(Cross(angularVelocity, y), kDt));
  // Turning by a small linear step stretches and skews the axes. x keeps its direction, z is made
  // perpendicular to x and y, and y is rebuilt from both, so the matrix stays a pure rotation.
  VecNormalizeOrZero(&x, &x);
  Vec4 z = Cross(x, y);
  VecNormalizeOrZero(&z, &z);
  y = Cross(z, x);
  SetRow(&orientation, 0, x), SetRow(&orientation, 1, y), SetRow(&orientation, 2, z);
}

void ObjRigidBox::Move() {
  prevCentre = centre;
  if (centre.y < kLost) centre = kReturn;
  Contact contacts[CONTACTS_MAX];
  const uint32_t count = FindContacts(contacts);
  for (uint32_t i = 0; i < count; ++i) Respond(contacts[i]);
  // Gravity changes the velocity directly and is not scaled by kDt. From rest, with nothing else
  // acting, the first step drops the box 400 / 30, about 13.3 units.
  linearVelocity.y -= kGravity;
  float surface = 0.0f;
  if (ObjWaterHeight(&centre, &surface) && centre.y < surface) {
    // Buoyancy outweighs gravity by 80 a step, so a sunken box rises. A vertical speed of -100
    // becomes -500 with gravity, -20 here and -10 after the halving below.
    linearVelocity.y += kBuoyancy;
    ObjWaterRipple(&centre, linearVelocity.y * -2e-6f);
    ObjWaterRipple(&centre, Length(linearVelocity) * 1e-5f);
    linearVelocity.y *= 0.5f;
    bodyAngularVelocity = Mul(bodyAngularVelocity, kWaterSpin);
    const Vec4 sizeVec{size[0], size[1], size[2], 0.0f};
    // Drag acts one box diagonal to the side of the centre, so it also turns the box as it slows
    // it.
    const Vec4 at{centre.x + Length(sizeVec), centre.y, centre.z, 1.0f};
    ForceAt(Mul(linearVelocity, mass * kWaterDrag), at);
  }
  if (const ModelObject* player = g_PlayerUnit) {
    // The push spreads from a point 1000 above the player's position rather than from the position
    // itself.
    const Vec4 d = Sub(centre, Vec4{player->position.x, player->position.y + kPushLift, player->position.z, 1.0f});
    const float r = Length(d);
    // At zero distance there is no direction, so a zero vector avoids the division and gives no
    // push.
    const Vec4 n = r > 0.0f ? Mul(d, 1.0f / r) : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    // The distance term and the constant are both negative, so the force points away from the
    // player: at r = 400 it is 250000 times the mass. Integrate divides by mass, so heavy and
    // light boxes react alike.
    if (r < kPushNear) ForceAt(Mul(n, (r - kPushNear) * mass * kPushNearForce), centre);
    if (r < kPushFar) {
      Vec4 carry{0.0f, 0.0f, 0.0f, 0.0f};
      if (const ModelPart* first = player->parts) carry = Sub(first->jointWorld, first->jointPrev);
      // Beyond the weak push, the box is dragged along with the movement of the player's first
      // part, and both fade to nothing at 1500.
      ForceAt(Add(Mul(n, (r - kPushFar) * mass * kPushFarForce), Mul(carry, (r - kPushFar) * mass * kPushCarry)), centre);
    }
  }
  // Must follow every ForceAt of the step, as it uses up the sums.
  Integrate();
  linearVelocity = Mul(linearVelocity, kDamping);
  bodyAngularVelocity = Mul(bodyAngularVelocity, kDamping);
  // Catches a centre that passed through a room surface in this step, which corner contacts could
  // miss at speed. The box goes back to where the step began and loses 40 percent of its speeds,
  // but keeps its new orientation.
  if (HitCheckLine(&HitSysSat, &prevCentre, &centre, nullptr, nullptr, 0, 0)) {
    centre = prevCentre;
    linearVelocity = Mul(linearVelocity, kBlocked);
    bodyAngularVelocity = Mul(bodyAngularVelocity, kBlocked);
  }
  position = centre;
  // The scale goes into a copy, because orientation must stay unscaled for the next step's
  // contacts and inertia.
  Mtx44 m = orientation;
  MtxSetTrans(&m, &centre);
  const Vec4 drawn{drawScale[0], drawScale[1], drawScale[2], 1.0f};
  MtxMulScale(&m, &drawn);
  world = local = m;
  ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
}
