/*
 * Does the game's angle, vector and matrix arithmetic, plus the matrix inversion and B-spline
 * basis for curve fitting. Directions become angles through atan2 and are folded by MathWrapAngle,
 * so yaw comparisons take the short way round. Matrices keep their axes in rows 0 to 2 and the
 * translation in row 3, so a point multiplies from the left. The file-local helpers read x, y and
 * z alone and leave w to whoever builds the result. Nothing is remembered between calls.
 */
#include "prog/world/maths/game_math.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "prog/runtime/memory/main_mem.h"

namespace {

// Beyond this many radians the wrap first takes the remainder, so the loops below stay short.
constexpr float kWrapLoopLimit = 64.0f * kMathPi;

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 Cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// The negated test also catches a NaN length, so a zero or NaN vector gives zeros instead of a
// division.
Vec4 NormOrZero(const Vec4& v) {
  const float len = std::sqrt(Dot(v, v));
  if (!(len > 0.0f)) return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  return Vec4{v.x / len, v.y / len, v.z / len, 1.0f};
}

void SetRow(Mtx44* m, int row, const Vec4& v, float w) {
  m->at(row, 0) = v.x, m->at(row, 1) = v.y, m->at(row, 2) = v.z, m->at(row, 3) = w;
}
Vec4 Row(const Mtx44* m, int row) { return Vec4{m->at(row, 0), m->at(row, 1), m->at(row, 2), 0.0f}; }

void SinCos(float a, float* s, float* c) {
  if (a == 0.0f) {
    *s = 0.0f, *c = 1.0f;
    return;
  }
  *s = std::sin(a), *c = std::cos(a);
}

}  // namespace

// ---- Angles ------------------------------------------------------------------------------------

float MathWrapAngle(float a) {
  // An infinite angle would keep the loops below running for ever, since subtracting a turn never
  // changes it.
  if (!std::isfinite(a)) return 0.0f;
  // The result lies within -pi to pi with both ends allowed: 7.0 becomes about 0.717.
  if (std::fabs(a) > kWrapLoopLimit) a = std::fmod(a, kMathTwoPi);
  while (a > kMathPi) a -= kMathTwoPi;
  while (a < -kMathPi) a += kMathTwoPi;
  return a;
}

// Yaw 0 faces +Z and a positive quarter turn faces +X, hence x before z in atan2. Coinciding
// points give 0.
float MathYawTo(const Vec4* a, const Vec4* b) { return MathWrapAngle(std::atan2(b->x - a->x, b->z - a->z)); }

float MathAngleXY(const Vec4* a, const Vec4* b) { return MathWrapAngle(std::atan2(b->y - a->y, b->x - a->x)); }

float MathYawDelta(const Vec4* a, const Vec4* b, float yaw) { return MathWrapAngle(MathYawTo(a, b) - yaw); }

// Returns the signed turn to add to yaw, not the new yaw. max is a size and must not be negative.
float MathYawStepTo(const Vec4* a, const Vec4* b, float yaw, float max) {
  const float d = MathYawDelta(a, b, yaw);
  return d >= 0.0f ? std::fmin(d, max) : -std::fmin(-d, max);
}

// Also answers a step, not an angle. The two angles must lie within one turn of each other,
// because a single turn is added or removed. From 3.0 to -3.0, d is -6.0, then about 0.283, so the
// step crosses pi rather than going back through 0.
float MathAngleStep(float from, float to, float max) {
  float d = to - from;
  if (d < 0.0f) d += kMathTwoPi;
  if (d < kMathPi) return std::fmin(d, max);
  d -= kMathTwoPi;
  return -d < max ? d : -max;
}

float MathAngleStepToVec(float a, const Vec4* direction, float max) {
  return MathAngleStep(a, std::atan2(direction->x, direction->z), max);
}

// Wrapping the difference keeps the cone whole across the seam at pi. Both edges count as inside.
bool MathInYawCone(const Vec4* origin, float yaw, const Vec4* point, float halfAngle) {
  const float d = MathWrapAngle(MathYawTo(origin, point) - yaw);
  return d >= -halfAngle && d <= halfAngle;
}

float MathPitch(const Vec4* v) { return std::atan2(v->y, std::sqrt(v->x * v->x + v->z * v->z)); }

void VecWrapAngles(Vec4* v) {
  v->x = MathWrapAngle(v->x);
  v->y = MathWrapAngle(v->y);
  v->z = MathWrapAngle(v->z);
}

// The clamp matters because rounding can push the quotient just past 1 for parallel vectors, where
// acos has no answer. A zero vector gives angle 0.
float VecAngleBetween(const Vec4* a, const Vec4* b) {
  const float lengths = std::sqrt(Dot(*a, *a)) * std::sqrt(Dot(*b, *b));
  if (!(lengths > 0.0f)) return 0.0f;
  return MathAcosClamped(Dot(*a, *b) / lengths);
}

// ---- Scalars -----------------------------------------------------------------------------------

float MathSqrt(float x) { return x == 0.0f ? 0.0f : std::sqrt(x); }
float MathSinWrap(float a) { return std::sin(MathWrapAngle(a)); }
float MathCosWrap(float a) { return std::sin(MathWrapAngle(a + kMathHalfPi)); }

float MathDistSq(const Vec4* a, const Vec4* b) {
  const Vec4 d = Sub(*b, *a);
  return Dot(d, d);
}
float MathDistSqB(const Vec4* a, const Vec4* b) { return MathDistSq(b, a); }
float MathDistSqXZ(const Vec4* a, const Vec4* b) {
  const float dz = b->z - a->z, dx = b->x - a->x;
  return dz * dz + dx * dx;
}
float MathLength(const Vec4* v) { return std::sqrt(Dot(*v, *v)); }
float MathDistance(const Vec4* a, const Vec4* b) { return std::sqrt(MathDistSq(a, b)); }

// Comparing squares spares a root. Spheres that just touch do not overlap.
bool MathSpheresOverlap(const Vec4* p, const Vec4* q, float ra, float rb) {
  return (ra + rb) * (ra + rb) > MathDistSq(p, q);
}

// Adds up the distance of a speed v that loses d each step until it reaches 0: v 10 and d 3 give
// 10 + 7 + 4 + 1 = 22. Without a positive speed and loss, v comes back unchanged.
float MathDecelDistance(float v, float d) {
  if (!(d > 0.0f) || !(v > 0.0f)) return v;
  // Term k (k >= 1) is v - k d; the terms above 0 are k < v / d. Summed one by one while that is a
  // sensible count, in closed form beyond.
  const double terms = std::ceil(static_cast<double>(v) / d) - 1.0;
  // The same series in closed form. For the example above, terms is 3 and the sum is 4 * 10 - 3 *
  // 3 * 4 / 2 = 22. Doubles hold the large intermediate products.
  if (terms > 100000.0) return static_cast<float>((terms + 1.0) * v - d * terms * (terms + 1.0) / 2.0);
  float sum = v;
  for (float run = v - d; run > 0.0f; run -= d) sum += run;
  return sum;
}

// At u 0 this is values[0] and at u 1 values[1]; the tangents set the slopes there and add nothing
// at the ends themselves.
float MathHermite(const float values[2], const float tangents[2], float u) {
  const float u2 = u * u, u3 = u2 * u;
  const float h = 3.0f * u2 - 2.0f * u3;
  return (1.0f - h) * values[0] + h * values[1] + (u3 - 2.0f * u2 + u) * tangents[0] + (u3 - u2) * tangents[1];
}

// ---- Vectors -----------------------------------------------------------------------------------

void VecAdd(const Vec4* a, const Vec4* b, Vec4* out) { *out = Vec4{a->x + b->x, a->y + b->y, a->z + b->z, 1.0f}; }
void VecSub(const Vec4* a, const Vec4* b, Vec4* out) { *out = Sub(*a, *b); }
// Scales w too, unlike VecAdd and VecSub, which set it to 1.
void VecScale(const Vec4* v, Vec4* out, float s) { *out = Vec4{v->x * s, v->y * s, v->z * s, v->w * s}; }
void VecCross(const Vec4* a, const Vec4* b, Vec4* out) { *out = Cross(*a, *b); }
float VecDot(const Vec4* a, const Vec4* b) { return Dot(*a, *b); }
float VecDistSq(const Vec4* a, const Vec4* b) { return MathDistSq(a, b); }
float VecDistance(const Vec4* a, const Vec4* b) { return MathDistance(a, b); }
float VecLength(const Vec4* v) { return MathLength(v); }
void VecNormalizeOrZero(const Vec4* v, Vec4* out) { *out = NormOrZero(*v); }

void VecBlend(const Vec4* a, float wa, const Vec4* b, float wb, Vec4* out) {
  *out = Vec4{a->x * wa + b->x * wb, a->y * wa + b->y * wb, a->z * wa + b->z * wb, 1.0f};
}

void VecLerp(const Vec4* a, const Vec4* b, Vec4* out, float t) { VecBlend(a, 1.0f - t, b, t, out); }

void VecRotateXYZ(const Vec4* v, const Vec4* angles, Vec4* out) {
  Mtx44 r;
  MtxMakeRotXYZ(&r, angles);
  MtxApplyVector(&r, v, out);
}

// Turns a by the share wa / (wa + wb) of the angle between the vectors: weights 1 and 3 turn it a
// quarter of the way. Parallel or opposite vectors give no usable axis, so a is then only
// normalised.
void VecTurnToward(const Vec4* a, float wa, const Vec4* b, float wb, Vec4* out) {
  Vec4 v = *a;
  const float theta = VecAngleBetween(a, b);
  if (theta != 0.0f && theta != kMathPi && wa + wb != 0.0f) {
    const Vec4 axis = Cross(*a, *b);
    const float axis3[3] = {axis.x, axis.y, axis.z};
    Mtx44 r;
    MtxMakeRotAxisAngle(&r, axis3, theta * wa / (wa + wb));
    MtxApplyVector(&r, &v, &v);
  }
  *out = NormOrZero(v);
}

// Finds weights so that wa * a + wb * b gives p when p lies in their plane. With a (1,0,0), b
// (0,1,0) and p (2,2,0), e is 0.5, q is (0.5,0.5,0) and s is 4, so both weights are 2.
void VecDecompose2(const Vec4* p, const Vec4* a, const Vec4* b, float* wa, float* wb) {
  // The line from the origin through p meets a + e (b - a) where p x (a + e (b - a)) = 0.
  const Vec4 ab = Sub(*b, *a);
  const Vec4 pa = Cross(*p, *a), pab = Cross(*p, ab);
  const float den = Dot(pab, pab);
  *wa = *wb = 0.0f;
  // Here p is zero, a equals b, or p runs parallel to the line through them, so no crossing exists
  // and the weights stay 0.
  if (!(den > 0.0f)) return;
  const float e = -Dot(pa, pab) / den;
  const Vec4 q{a->x + e * ab.x, a->y + e * ab.y, a->z + e * ab.z, 1.0f};
  const float lq = std::sqrt(Dot(q, q));
  if (!(lq > 0.0f)) return;
  float s = std::sqrt(Dot(*p, *p)) / lq;
  // The line through the origin may meet a-b on the side away from p; a negative scale then points
  // q back at p.
  if (Dot(q, *p) < 0.0f) s = -s;
  *wa = s * (1.0f - e);
  *wb = s * e;
}

int MathMoveToward(Vec4* p, const Vec4* target, float step) {
  const Vec4 d = Sub(*target, *p);
  const float len = std::sqrt(Dot(d, d));
  // Landing exactly on the target prevents overshoot, and also keeps a zero distance out of the
  // division below when step is not negative.
  if (len <= step) {
    *p = Vec4{target->x, target->y, target->z, 1.0f};
    return 1;
  }
  const float k = step / len;
  *p = Vec4{p->x + d.x * k, p->y + d.y * k, p->z + d.z * k, 1.0f};
  return 0;
}

void MathTransformCorners(const Vec4 in[8], Vec4 out[8], const Vec4* position, const Vec4* angles) {
  Mtx44 r;
  MtxMakeRotXYZ(&r, angles);
  // Must follow MtxMakeRotXYZ, which clears the translation row.
  MtxSetTrans(&r, position);
  for (int i = 0; i < 8; ++i) {
    MtxApplyPoint(&r, &in[i], &out[i]);
    out[i].w = 1.0f;
  }
}

// Reports the first entry into the sphere. A segment from x -10 to 10 through a sphere of radius 5
// at the origin has len2 400, b -200 and c 75, so s is 0.25 and the hit is at x -5. out may be
// null and is left alone on a miss.
int MathSegmentSphereHit(const Vec4* p0, const Vec4* p1, const Vec4* centre, float r, Vec4* out) {
  const Vec4 c0 = Sub(*p0, *centre);
  // A start already inside counts as a hit at the start, since the smaller root would lie behind
  // it.
  if (Dot(c0, c0) < r * r) {
    if (out) *out = Vec4{p0->x, p0->y, p0->z, 1.0f};
    return 1;
  }
  const Vec4 d = Sub(*p1, *p0);
  const float len2 = Dot(d, d);
  if (len2 < 0.1f) return 0;
  // |c0 + s d|^2 = r^2, the smaller root.
  const float b = Dot(c0, d), c = Dot(c0, c0) - r * r;
  const float disc = b * b - len2 * c;
  if (disc < 0.0f) return 0;
  const float s = (-b - std::sqrt(disc)) / len2;
  if (s < 0.0f || s > 1.0f) return 0;
  if (out) *out = Vec4{p0->x + d.x * s, p0->y + d.y * s, p0->z + d.z * s, 1.0f};
  return 1;
}

// Builds a launch velocity for an arc peaking h above the higher end, with w holding the inverse
// of the flight time. The constants agree with a gravity of 20: a rise H takes sqrt(0.1 H) and
// needs speed sqrt(40 H). Level ends and h 10 give 1 up, 1 down, k 0.5 and a vertical speed of 20.
void MathJumpVelocity(Vec4* out, const Vec4* from, const Vec4* to, float h) {
  // With no arc asked for, the plain offset is the velocity and w is 1, as for a flight of one
  // time unit.
  if (h <= 0.0f) {
    *out = Vec4{to->x - from->x, to->y - from->y, to->z - from->z, 1.0f};
    return;
  }
  const float apex = h + std::fmax(from->y, to->y);
  const float up = std::sqrt(0.1f * (apex - from->y)), down = std::sqrt(0.1f * (apex - to->y));
  const float k = 1.0f / (up + down);
  *out = Vec4{(to->x - from->x) * k, std::sqrt(40.0f * (apex - from->y)), (to->z - from->z) * k, k};
}

// ---- Matrices ----------------------------------------------------------------------------------

void MtxSetTrans(Mtx44* m, const Vec4* v) { SetRow(m, 3, *v, 1.0f); }

void MtxMakeFromAxes(Mtx44* m, const Vec4* x, const Vec4* y, const Vec4* z, const Vec4* position) {
  SetRow(m, 0, *x, 0.0f);
  SetRow(m, 1, *y, 0.0f);
  SetRow(m, 2, *z, 0.0f);
  SetRow(m, 3, *position, 1.0f);
}

// The product turns about x first, then y, then z. MtxToEulerXYZ relies on this order and on these
// element positions.
void MtxMakeRotXYZ(Mtx44* m, const Vec4* angles) {
  float sx, cx, sy, cy, sz, cz;
  SinCos(angles->x, &sx, &cx);
  SinCos(angles->y, &sy, &cy);
  SinCos(angles->z, &sz, &cz);
  float* e = m->m;
  e[0] = cy * cz, e[1] = cy * sz, e[2] = -sy, e[3] = 0.0f;
  e[4] = sx * sy * cz - cx * sz, e[5] = sx * sy * sz + cx * cz, e[6] = sx * cy, e[7] = 0.0f;
  e[8] = cx * sy * cz + sx * sz, e[9] = cx * sy * sz - sx * cz, e[10] = cx * cy, e[11] = 0.0f;
  e[12] = e[13] = e[14] = 0.0f, e[15] = 1.0f;
}

void MtxMakeRotZXY(Mtx44* m, const Vec4* angles) {
  Mtx44 rz, rx, ry, t;
  MtxMakeRotAxis(&rz, 'z', angles->z);
  MtxMakeRotAxis(&rx, 'x', angles->x);
  MtxMakeRotAxis(&ry, 'y', angles->y);
  // MtxMul applies its second operand first, so the order of arguments here sets the order of the
  // turns.
  MtxMul(&rx, &rz, &t);  // Rz Rx
  MtxMul(&ry, &t, m);    // then Ry
}

// Scaling rows applies the scale before the matrix's own rotation; row 3 is untouched, so the
// position stays.
void MtxMulScale(Mtx44* m, const Vec4* s) {
  const float k[3] = {s->x, s->y, s->z};
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 4; ++c) m->at(row, c) *= k[row];
}

void MtxToEulerXYZ(const Mtx44* m, Vec4* out) {
  // With z still 0, x and y come from the elements sx * cy, cx * cy and -sy. The matrix should
  // carry no scale, or the arcsine reads a wrong sine.
  Vec4 a{std::atan2(m->at(1, 2), m->at(2, 2)), -MathAsinClamped(m->at(0, 2)), 0.0f, 0.0f};
  Mtx44 r, rt, z;
  MtxMakeRotXYZ(&r, &a);
  MtxTranspose(&r, &rt);
  // Undoing x and y leaves a pure z turn, whose first row is (cos z, sin z). Working from the
  // remainder lets z absorb what x leaves over when y is near a quarter turn.
  MtxMul(m, &rt, &z);  // R^-1 x m
  a.z = std::atan2(z.at(0, 1), z.at(0, 0));
  *out = a;
}

// Row 2 faces along dir and row 0 leans toward up, with row 1 square to both. The rows form a
// right-handed set. If dir and up are parallel, or either is zero, rows 0 and 1 become zero.
void MtxMakeFromDir(const Vec4* dir, const Vec4* up, Mtx44* out) {
  MtxUnit(out);
  const Vec4 z = NormOrZero(*dir);
  const Vec4 y = NormOrZero(Cross(z, NormOrZero(*up)));
  const Vec4 x = NormOrZero(Cross(y, z));
  SetRow(out, 0, x, 0.0f);
  SetRow(out, 1, y, 0.0f);
  SetRow(out, 2, z, 0.0f);
}

void MtxMakeFromDirB(const Vec4* dir, const Vec4* up, Mtx44* out) {
  MtxUnit(out);
  const Vec4 z = NormOrZero(*dir);
  // The swapped cross product reverses row 1 compared with MtxMakeFromDir while row 0 stays the
  // same, so this set is left-handed.
  const Vec4 y = NormOrZero(Cross(NormOrZero(*up), z));
  const Vec4 x = NormOrZero(Cross(z, y));
  SetRow(out, 0, x, 0.0f);
  SetRow(out, 1, y, 0.0f);
  SetRow(out, 2, z, 0.0f);
}

// Overwrites m with the whole transform rather than turning what it held.
void MtxRotateAboutPoint(Mtx44* m, const Vec4* axis, const Vec4* point, float angle) {
  Mtx44 to, r, back, t;
  MtxMakeTranslation(&to, -point->x, -point->y, -point->z);
  const float a[3] = {axis->x, axis->y, axis->z};
  MtxMakeRotAxisAngle(&r, a, angle);
  MtxMakeTranslation(&back, point->x, point->y, point->z);
  MtxMul(&r, &to, &t);  // T(-p) R
  MtxMul(&back, &t, m);  // then T(p)
}

// Valid for rows at right angles to one another, each with its own scale; a sheared matrix is not
// inverted by this. Building in d lets src and dst be the same matrix.
void MtxInverseAffine(const Mtx44* src, Mtx44* dst) {
  // Rows r_i = s_i u_i with orthonormal u_i: the inverse's column i is r_i / s_i^2.
  Mtx44 d;
  MtxUnit(&d);
  for (int i = 0; i < 3; ++i) {
    const Vec4 r = Row(src, i);
    const float len2 = Dot(r, r);
    // An axis of zero length has no inverse, so its column becomes 0 instead of infinite.
    const float k = len2 > 0.0f ? 1.0f / len2 : 0.0f;
    d.at(0, i) = r.x * k, d.at(1, i) = r.y * k, d.at(2, i) = r.z * k;
  }
  const Vec4 t = Row(src, 3);
  // The inverse translation is the old one negated and passed through the inverted axes, so those
  // must be complete first.
  for (int j = 0; j < 3; ++j) d.at(3, j) = -(t.x * d.at(0, j) + t.y * d.at(1, j) + t.z * d.at(2, j));
  *dst = d;
}

void MtxNormalizeAxes(Mtx44* m, Vec4* lengths) {
  float len[3];
  for (int i = 0; i < 3; ++i) {
    const Vec4 r = Row(m, i);
    len[i] = std::sqrt(Dot(r, r));
    // A zero axis is left as it is and reports length 0.
    if (len[i] > 0.0f)
      for (int c = 0; c < 3; ++c) m->at(i, c) /= len[i];
  }
  if (lengths) *lengths = Vec4{len[0], len[1], len[2], 1.0f};
}

// ---- Curve-fitting numerics ----------------------------------------------------------------------

float MathLUDecompose(int n, float* a, int* perm) {
  for (int i = 0; i < n; ++i) perm[i] = i;
  float det = 1.0f;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    // Taking the largest entry of the column keeps the factors f at or below 1 in size, which
    // limits rounding growth.
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
    if (a[pivot * n + c] == 0.0f) {
      std::fputs("Error: Can't calc Inverse Matrix !\n", stderr);
      return 0.0f;
    }
    if (pivot != c) {
      for (int k = 0; k < n; ++k) std::swap(a[pivot * n + k], a[c * n + k]);
      std::swap(perm[pivot], perm[c]);
      det = -det;
    }
    const float p = a[c * n + c];
    det *= p;
    for (int r = c + 1; r < n; ++r) {
      const float f = a[r * n + c] / p;
      a[r * n + c] = f;
      for (int k = c + 1; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
    }
  }
  return det;
}

// Returns the determinant. 0 means singular, no memory or n not positive, and out is then
// unwritten, so callers must test it. a is copied before anything is written, so out may be the
// same array.
float MathMatInverseN(int n, const float* a, float* out) {
  if (n <= 0) return 0.0f;
  // One block holds the n * n factors, then n floats for the column, then n ints for the
  // permutation.
  const uint32_t bytes = static_cast<uint32_t>(n) * static_cast<uint32_t>(n + 2) * sizeof(float);
  auto* work = static_cast<float*>(MemAlloc(bytes, nullptr, 0, 0, MEM_AREA_CURRENT, 16));
  if (!work) return 0.0f;
  float* lu = work;
  float* column = work + n * n;
  int* perm = reinterpret_cast<int*>(column + n);
  std::memcpy(lu, a, sizeof(float) * n * n);
  const float det = MathLUDecompose(n, lu, perm);
  if (det != 0.0f) {
    for (int c = 0; c < n; ++c) {
      // L y = P e_c, then U x = y.
      for (int i = 0; i < n; ++i) {
        float s = perm[i] == c ? 1.0f : 0.0f;
        for (int k = 0; k < i; ++k) s -= lu[i * n + k] * column[k];
        column[i] = s;
      }
      for (int i = n - 1; i >= 0; --i) {
        float s = column[i];
        for (int k = i + 1; k < n; ++k) s -= lu[i * n + k] * column[k];
        column[i] = s / lu[i * n + i];
      }
      for (int i = 0; i < n; ++i) out[i * n + c] = column[i];
    }
  }
  MemFree(work);
  return det;
}

void MathMatVecMul(int rows, int n, const float* a, const float* v, float* out) {
  for (int i = 0; i < rows; ++i) {
    float s = 0.0f;
    for (int j = 0; j < n; ++j) s += a[i * n + j] * v[j];
    out[i] = s;
  }
}

// Writes the weight of each of n control points at t, for degree k from 0 to 3. Null params mean
// evenly spaced parameters 0 to n - 1. A return of 0 leaves out untouched.
int MathBSplineBasis(int n, const float* params, float t, int k, float* out) {
  if (n < 1 || k < 0 || k > 3) return 0;
  const int knotCount = n + k + 1;
  std::vector<float> knot(knotCount);
  const float first = params ? params[0] : 0.0f;
  const float last = params ? params[n - 1] : static_cast<float>(n - 1);
  // Interior knots sit midway between parameters k + 1 apart. With n 5, k 3 and null params the
  // single one is 2, giving knots 0,0,0,0,2,4,4,4,4.
  for (int j = 0; j + k + 1 < n; ++j)
    knot[k + 1 + j] = params ? (params[j] + params[j + k + 1]) / 2.0f : j + (k + 1) / 2.0f;
  for (int i = 0; i <= k; ++i) knot[i] = first;
  for (int i = n; i < knotCount; ++i) knot[i] = last;

  // Degree 0 over the knot spans, then raised to degree k.
  const int spans = knotCount - 1;
  std::vector<float> b(spans, 0.0f);
  bool any = false;
  for (int i = 0; i < spans; ++i)
    if (knot[i] <= t && t < knot[i + 1]) b[i] = 1.0f, any = true;
  // The spans are half-open, so t at the very end falls in none. The last span with any width
  // takes it, with a little room for rounding; t further outside leaves every weight 0.
  if (!any && t >= knot[spans] && t <= knot[spans] + 0.00001f)
    for (int i = spans - 1; i >= 0; --i)
      if (knot[i] < knot[i + 1]) {
        b[i] = 1.0f;
        break;
      }
  // Rising i lets b be updated in place, because b[i + 1] still holds the lower degree when b[i]
  // is computed. Repeated knots give zero widths, whose terms count as 0.
  for (int p = 1; p <= k; ++p)
    for (int i = 0; i + p < spans; ++i) {
      const float d1 = knot[i + p] - knot[i], d2 = knot[i + p + 1] - knot[i + 1];
      const float left = d1 != 0.0f ? (t - knot[i]) / d1 * b[i] : 0.0f;
      const float right = d2 != 0.0f ? (knot[i + p + 1] - t) / d2 * b[i + 1] : 0.0f;
      b[i] = left + right;
    }
  for (int i = 0; i < n; ++i) out[i] = b[i];
  return 1;
}
