/*
 * Builds, combines and applies the game's matrices, vectors and quaternions, and takes points to
 * screen coordinates. The upper layer mostly checks or reorders arguments and hands the work to
 * the lower one, where MtxMulRaw and MtxInverseRigidRaw do the products and inverses. Results are
 * formed in temporaries before they are stored, which is what lets callers chain operations in
 * place. Two values outlive a call: the projection scale left by MtxMakeProjection and the screen
 * matrix left by MtxSetScreenProjection, which also reads the view from the camera block.
 */
#include "prog/runtime/memory/vecmath.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "prog/runtime/memory/work.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kScreenCentre = 2048.0f;
constexpr float kHalfScreenLines = 224.0f;
constexpr float kDepthRange = 524288.0f;

// Zero until the first MtxMakeProjection, which overwrites it on each call whichever matrix it
// fills.
float g_projectionScale = 0.0f;
Mtx44 g_screenMatrix = {};

// Into [-pi, pi] by adding or subtracting 2 pi. Far-off angles are first brought near by remainder so
// the loop stays short; a non-finite angle is returned as it is.
float WrapAngle(float a) {
  // Remainder would turn an infinite angle into NaN, so it leaves here first.
  if (!std::isfinite(a)) return a;
  // At 1e9 neighbouring floats are 64 apart, so taking off 2 pi would change nothing and the loop
  // below would not end. Under the limit of 64 pi it takes about 32 turns at most.
  if (std::fabs(a) > 64.0f * kPi) a = std::remainder(a, kTwoPi);
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

void Identity(Mtx44* m) {
  std::memset(m->m, 0, sizeof m->m);
  m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

// The principal rotation with c and s on the elements of the axis; false for an unknown axis.
bool PrincipalRotation(Mtx44* r, int axis, float c, float s) {
  // Starting from the identity means an unknown axis still leaves a usable matrix. For row vectors
  // a positive angle turns y towards z about x, z towards x about y, and x towards y about z: with
  // c = 0 and s = 1 about z, (1, 0, 0) becomes (0, 1, 0).
  Identity(r);
  switch (axis) {
    case 'x':
    case 'X':
      r->m[5] = c, r->m[6] = s, r->m[9] = -s, r->m[10] = c;
      return true;
    case 'y':
    case 'Y':
      r->m[0] = c, r->m[8] = s, r->m[2] = -s, r->m[10] = c;
      return true;
    case 'z':
    case 'Z':
      r->m[0] = c, r->m[1] = s, r->m[4] = -s, r->m[5] = c;
      return true;
    default:
      return false;
  }
}

void RotateBy(Mtx44* out, const Mtx44* m, int axis, float angle) {
  Mtx44 r;
  PrincipalRotation(&r, axis, std::cos(angle), std::sin(angle));
  MtxMul(&r, m, out);  // m x R
}

float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v normalised, or the zero vector for a zero input.
Vec4 NormalizedOrZero(const Vec4& v) {
  const float len2 = Dot3(v, v);
  // Very short vectors count as zero too: components of 1e-30 have squares that underflow to 0.
  if (len2 <= 0.0f) return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  const float k = 1.0f / std::sqrt(len2);
  return Vec4{v.x * k, v.y * k, v.z * k, 0.0f};
}

int32_t TruncSaturate(float f) {
  if (std::isnan(f)) return 0;
  // As a float this limit rounds up to 2147483648, so whatever passes both tests fits the int;
  // converting a float outside the range is undefined in C++.
  if (f >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

}  // namespace

// A NaN passes both comparisons and gives NaN.
float MathAcosClamped(float x) {
  // A dot product of two unit vectors can round to just above 1, for which acos would give NaN.
  if (x < -1.0f) x = -1.0f;
  if (x > 1.0f) x = 1.0f;
  return std::acos(x);
}

float MathAsinClamped(float x) {
  if (x < -1.0f) x = -1.0f;
  if (x > 1.0f) x = 1.0f;
  return std::asin(x);
}

// ---- Upper layer -------------------------------------------------------------------------------

void MtxMakeTranslation(Mtx44* m, float tx, float ty, float tz) {
  Identity(m);
  m->m[12] = tx, m->m[13] = ty, m->m[14] = tz;
}

void MtxMakeScale(Mtx44* m, float sx, float sy, float sz) {
  Identity(m);
  m->m[0] = sx, m->m[5] = sy, m->m[10] = sz;
}

void MtxCopy(const Mtx44* src, Mtx44* dst) { *dst = *src; }

void MtxMul(const Mtx44* a, const Mtx44* b, Mtx44* out) { MtxMulRaw(out, a, b); }

void MtxTranslate(const Mtx44* src, Mtx44* dst, float tx, float ty, float tz) {
  Mtx44 t;
  MtxMakeTranslation(&t, tx, ty, tz);
  MtxMul(&t, src, dst);
}

void MtxScale(const Mtx44* src, Mtx44* dst, float sx, float sy, float sz) {
  Mtx44 s;
  MtxMakeScale(&s, sx, sy, sz);
  MtxMul(&s, src, dst);
}

void MtxMakeRotAxis(Mtx44* m, int axis, float angle) {
  const float a = WrapAngle(angle);
  // The result is dropped on purpose of the fallback: for an unknown axis m already holds the
  // identity.
  PrincipalRotation(m, axis, std::cos(a), std::sin(a));
}

void MtxEulerXYZ(Mtx44* out, const Vec4* angles) {
  // The order is the reverse of MtxRotateXYZ, which applies Z first, so the same three angles
  // generally give different rotations in the two.
  Mtx44 rx, ry, rz, m;
  MtxMakeRotAxis(&rx, 'x', angles->x);
  MtxMakeRotAxis(&ry, 'y', angles->y);
  MtxMakeRotAxis(&rz, 'z', angles->z);
  MtxMul(&ry, &rx, &m);  // rx, then ry
  MtxMul(&rz, &m, out);  // then rz
}

void MtxMakeRotAxisAngle(Mtx44* m, const float axis[3], float angle) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  if (axis[0] != 0.0f || axis[1] != 0.0f || axis[2] != 0.0f) {
    const float k = 1.0f / std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    x = axis[0] * k, y = axis[1] * k, z = axis[2] * k;
  }
  // For the axis (0, 0, 1) this reduces to e[0] = e[5] = c, e[1] = s, e[4] = -s and e[10] = c + t
  // = 1, the same matrix as the 'z' rotation of MtxMakeRotAxis.
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  float* e = m->m;
  e[0] = c + t * x * x, e[1] = t * x * y + z * s, e[2] = t * x * z - y * s, e[3] = 0.0f;
  e[4] = t * x * y - z * s, e[5] = c + t * y * y, e[6] = t * y * z + x * s, e[7] = 0.0f;
  e[8] = t * x * z + y * s, e[9] = t * y * z - x * s, e[10] = c + t * z * z, e[11] = 0.0f;
  e[12] = 0.0f, e[13] = 0.0f, e[14] = 0.0f, e[15] = 1.0f;
}

void MtxApplyPoint(const Mtx44* m, const Vec4* v, Vec4* out) {
  // v->w is not read; the point counts as having w = 1, which is what brings in the translation of
  // row 3.
  const float x = v->x, y = v->y, z = v->z;
  const float* e = m->m;
  const Vec4 r{x * e[0] + y * e[4] + z * e[8] + e[12], x * e[1] + y * e[5] + z * e[9] + e[13],
               x * e[2] + y * e[6] + z * e[10] + e[14], x * e[3] + y * e[7] + z * e[11] + e[15]};
  *out = r;
}

void MtxApplyPoint2(const Mtx44* m, const Vec4* v, Vec4* out) { MtxApplyPoint(m, v, out); }

void MtxApplyVector(const Mtx44* m, const Vec4* v, Vec4* out) {
  // Row 3 is left out, so a translation does not move a direction. Scale in m does change its
  // length.
  const float x = v->x, y = v->y, z = v->z;
  const float* e = m->m;
  const Vec4 r{x * e[0] + y * e[4] + z * e[8], x * e[1] + y * e[5] + z * e[9],
               x * e[2] + y * e[6] + z * e[10], 1.0f};
  *out = r;
}

int MtxInverseRigid(const Mtx44* src, Mtx44* dst) {
  MtxInverseRigidRaw(dst, src);
  return 1;
}

void MtxTranspose(const Mtx44* src, Mtx44* dst) { MtxTransposeRaw(dst, src); }

void VecNormalize(const Vec4* v, Vec4* out) {
  const float k = 1.0f / std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  *out = Vec4{v->x * k, v->y * k, v->z * k, 1.0f};
}

int VecReflect(const Vec4* dir, const Vec4* normal, Vec4* out) {
  // With d the reversed, normalised direction, the result is 2(d.n)n - d. For dir (1, -1, 0) and
  // normal (0, 1, 0), d is (-0.707, 0.707, 0), k is 1.414 and the result (0.707, 0.707, 0). A zero
  // normal makes k zero and returns dir itself, normalised.
  const Vec4 d = NormalizedOrZero(Vec4{-dir->x, -dir->y, -dir->z, 0.0f});
  const Vec4 n = NormalizedOrZero(*normal);
  const float k = 2.0f * Dot3(d, n);
  const Vec4 r{k * n.x - d.x, k * n.y - d.y, k * n.z - d.z, 0.0f};
  if (r.x == 0.0f && r.y == 0.0f && r.z == 0.0f) {
    // Reached when dir is zero. out->w keeps its old value here, while the normal path sets it to
    // 1.
    out->x = out->y = out->z = 0.0f;
    return 0;
  }
  const Vec4 u = NormalizedOrZero(r);
  *out = Vec4{u.x, u.y, u.z, 1.0f};
  return 1;
}

void QuatToMtx(Mtx44* m, const Quat* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  // Dividing by the squared length makes the result a pure rotation for a q of another length,
  // such as one from QuatSlerp; q must not be zero.
  const float k = 2.0f / (x * x + y * y + z * z + w * w);
  float* e = m->m;
  e[0] = 1.0f - k * (y * y + z * z), e[1] = k * (x * y + w * z), e[2] = k * (x * z - w * y);
  e[4] = k * (x * y - w * z), e[5] = 1.0f - k * (x * x + z * z), e[6] = k * (y * z + w * x);
  e[8] = k * (x * z + w * y), e[9] = k * (y * z - w * x), e[10] = 1.0f - k * (x * x + y * y);
  // The w column is left alone, so a fresh matrix needs it set beforehand, for instance by
  // MtxUnit.
  e[12] = e[13] = e[14] = 0.0f;
}

void MtxToQuat(Quat* q, const Mtx44* m) {
  const float trace = m->at(0, 0) + m->at(1, 1) + m->at(2, 2);
  // A quarter turn about z has trace 1, so r is 1.414 and both z and w come out as 0.707.
  if (trace > 0.0f) {
    const float r = std::sqrt(trace + 1.0f);
    const float f = 0.5f / r;
    *q = Quat{f * (m->at(1, 2) - m->at(2, 1)), f * (m->at(2, 0) - m->at(0, 2)),
              f * (m->at(0, 1) - m->at(1, 0)), r * 0.5f};
    return;
  }
  // With no positive trace w may be near zero and cannot serve as divisor, so the largest diagonal
  // element picks the component to solve first. A half turn about y has diagonal (-1, 1, -1): i is
  // 1, r is 2, and the quaternion is (0, 1, 0, 0).
  int i = 0;
  if (m->at(1, 1) > m->at(0, 0)) i = 1;
  if (m->at(2, 2) > m->at(i, i)) i = 2;
  // The other two axes in cyclic order; the order fixes the sign of w below.
  const int j = (i + 1) % 3, k = (j + 1) % 3;
  const float r = std::sqrt(m->at(i, i) - (m->at(j, j) + m->at(k, k)) + 1.0f);
  const float f = r != 0.0f ? 0.5f / r : r;
  float v[3];
  v[i] = r * 0.5f;
  v[j] = f * (m->at(j, i) + m->at(i, j));
  v[k] = f * (m->at(k, i) + m->at(i, k));
  *q = Quat{v[0], v[1], v[2], f * (m->at(j, k) - m->at(k, j))};
}

void QuatSlerp(const Quat* q0, const Quat* q1, Quat* out, float t) {
  const float d = q0->x * q1->x + q0->y * q1->y + q0->z * q1->z + q0->w * q1->w;
  // q and -q are the same rotation, so a negative dot product flips q1 to take the shorter way. At
  // t = 1 the result is then -q1.
  const float sign = d < 0.0f ? -1.0f : 1.0f;
  const float ad = std::fabs(d);
  float s0, s1;
  // Above this the angle is under about 0.0045 radians and sin(omega) nears zero, reaching 0 / 0
  // for equal inputs; the linear weights avoid the division.
  if (ad <= 0.99999f) {
    const float omega = MathAcosClamped(ad);
    const float sinOmega = std::sin(omega);
    s0 = std::sin((1.0f - t) * omega) / sinOmega;
    s1 = sign * std::sin(t * omega) / sinOmega;
  } else {
    s0 = 1.0f - t;
    s1 = sign * t;
  }
  *out = Quat{s0 * q0->x + s1 * q1->x, s0 * q0->y + s1 * q1->y, s0 * q0->z + s1 * q1->z,
              s0 * q0->w + s1 * q1->w};
}

void MtxLookAt(Mtx44* m, const Vec4* eye, const Vec4* up, const Vec4* target) {
  // The z axis points from the target back to the eye, so what the camera looks at has negative z
  // in view space. If eye and target coincide, z stays zero and MtxCameraBasis falls back to the
  // world axes.
  Vec4 z{eye->x - target->x, eye->y - target->y, eye->z - target->z, 0.0f};
  VecNormalizeSafe(&z, &z);
  z.w = 0.0f;
  const Vec4 position{eye->x, eye->y, eye->z, 0.0f};
  MtxCameraBasis(m, &position, &z, up);
}

void MtxMakeProjection(Mtx44* m, float fovDegrees, float, float nearZ, float farZ) {
  // A field of view of 90 degrees gives tan(45) = 1 and f = 224, so the half angle reaches 224
  // lines from the centre before the factors for x and y below.
  const float f = kHalfScreenLines / std::tan(WrapAngle(fovDegrees * kDegToRad) * 0.5f);
  MtxZero(m);
  m->m[0] = 0.863f * f;
  m->m[5] = (4.0f / 3.0f) * f;
  m->m[8] = kScreenCentre;
  m->m[9] = kScreenCentre;
  // Puts the incoming z into w, so the later divide is by depth and the centre offsets in row 2
  // come out as a constant 2048.
  m->m[11] = 1.0f;
  // After the divide, depth is m[10] + m[14] / z: at z = nearZ that is 524288, at z = farZ it is
  // 0. The two distances must differ.
  m->m[10] = -kDepthRange * nearZ / (farZ - nearZ);
  m->m[14] = kDepthRange * nearZ * farZ / (farZ - nearZ);
  g_projectionScale = f;
}

void MtxMakeOrtho(Mtx44* m, float top, float bottom, float left, float right, float zA, float zB) {
  Identity(m);
  // Maps left and right to -1 and 1, bottom and top to -1 and 1, and z from -zA to -zB onto -1 to
  // 0. The limits of each pair must differ, since their difference is a divisor.
  m->m[0] = 2.0f / (right - left);
  m->m[5] = 2.0f / (top - bottom);
  m->m[10] = 1.0f / (zA - zB);
  m->m[12] = (left + right) / (left - right);
  m->m[13] = (top + bottom) / (bottom - top);
  m->m[14] = zB / (zA - zB);
}

void MtxMakePerspectiveXY(Mtx44* m, float fovDegrees, float aspect, float scaleX, float scaleY, float u,
                          float v) {
  MtxZero(m);
  // The aspect multiplies the angle, not its tangent: 60 degrees with aspect 1.5 gives 90 degrees
  // across, so m[0] equals scaleX. The w column stays zero; MtxSetScreenProjection writes one of
  // its own.
  m->m[0] = scaleX / std::tan(WrapAngle(fovDegrees * aspect * kDegToRad) * 0.5f);
  m->m[5] = scaleY / std::tan(WrapAngle(fovDegrees * kDegToRad) * 0.5f);
  m->m[10] = -1.0f;
  m->m[14] = -1.0f;
  m->m[12] = u;
  m->m[13] = v;
}

void MtxSetScreenProjection(const Mtx44* m, int mode) {
  Mtx44 s;
  MtxZero(&s);
  s.m[0] = -m->m[0];
  s.m[5] = m->m[5];
  s.m[10] = m->m[10];
  if (mode != 0) {
    s.m[12] = m->m[12], s.m[13] = m->m[13], s.m[14] = m->m[14];
    s.m[15] = 1.0f;
  } else {
    s.m[8] = m->m[8], s.m[9] = m->m[9];
    // Makes w = -z, positive for points ahead of a camera built by MtxLookAt. The other mode keeps
    // w at 1, so nothing shrinks with distance.
    s.m[11] = -1.0f;
    s.m[14] = m->m[14];
  }
  // The product is taken now, so a later change of the camera's view shows up only after another
  // call.
  MtxMul(&s, &g_SystemWork->camera.view, &g_screenMatrix);
}

void MtxWorldToScreen(float x, float y, float z, const Mtx44* model, float, float, float* outX,
                      float* outY, float* outZ) {
  Mtx44 t;
  // The camera's view is not multiplied in here, so model or the stored projection must already
  // carry it.
  MtxMul(&g_SystemWork->camera.projection, model, &t);
  const Vec4 v{x, y, z, 1.0f};
  Vec4 p;
  MtxApplyPoint(&t, &v, &p);
  // The divide by w, then the move from a centre of 2048 to (256, 224) with y turned to run
  // downwards: projected (2148, 2148) becomes (356, 124).
  const float r = 1.0f / p.w;
  *outX = p.x * r - kScreenCentre + 256.0f;
  *outY = kHalfScreenLines - (p.y * r - kScreenCentre);
  *outZ = p.z * r;
}

void VecCopy(Vec4* dst, const Vec4* src) { *dst = *src; }
void VecLoad(Vec4* dst, const Vec4* src) { *dst = *src; }

void VecFtoi4(int32_t out[4], const Vec4* v) {
  out[0] = TruncSaturate(v->x * 16.0f);
  out[1] = TruncSaturate(v->y * 16.0f);
  out[2] = TruncSaturate(v->z * 16.0f);
  out[3] = TruncSaturate(v->w * 16.0f);
}

// A range test on the address alone: 0x100000 is the first value accepted, and nothing is read
// through p.
int SysIsValidPtr(const void* p) { return p != nullptr && reinterpret_cast<uintptr_t>(p) > 0xFFFFF; }

void MtxZero(Mtx44* m) { std::memset(m->m, 0, sizeof m->m); }

float ProjectionScaleGet() { return g_projectionScale; }
// Points at the live matrix, so its contents change with the next MtxSetScreenProjection.
const Mtx44* ScreenMatrixGet() { return &g_screenMatrix; }

// ---- Lower layer -------------------------------------------------------------------------------

void MtxUnit(Mtx44* m) { Identity(m); }

void MtxCopyAligned(Mtx44* dst, const Mtx44* src) { *dst = *src; }

void MtxMulRaw(Mtx44* out, const Mtx44* a, const Mtx44* b) {
  // Row i of b x a is row i of b times a; formed in a temporary so out may be a or b.
  Mtx44 r;
  for (int i = 0; i < 4; ++i) {
    const float b0 = b->m[4 * i], b1 = b->m[4 * i + 1], b2 = b->m[4 * i + 2], b3 = b->m[4 * i + 3];
    for (int j = 0; j < 4; ++j)
      r.m[4 * i + j] = b0 * a->m[j] + b1 * a->m[4 + j] + b2 * a->m[8 + j] + b3 * a->m[12 + j];
  }
  *out = r;
}

void MtxTransposeRaw(Mtx44* dst, const Mtx44* src) {
  Mtx44 t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t.m[4 * j + i] = src->m[4 * i + j];
  *dst = t;
}

void MtxInverseRigidRaw(Mtx44* dst, const Mtx44* src) {
  // Copied first because dst may be src. The transpose undoes a rotation but not a scale: a factor
  // of 2 would stay 2 and not become 0.5.
  const Mtx44 s = *src;
  Mtx44 d;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d.m[4 * i + j] = s.m[4 * j + i];
  // The w column of src is ignored and written as 0, 0, 0, 1.
  d.m[3] = d.m[7] = d.m[11] = 0.0f;
  d.m[15] = 1.0f;
  // -(t x R^T): component j is -(t . row j of R).
  const float tx = s.m[12], ty = s.m[13], tz = s.m[14];
  for (int j = 0; j < 3; ++j)
    d.m[12 + j] = -(tx * s.m[4 * j] + ty * s.m[4 * j + 1] + tz * s.m[4 * j + 2]);
  *dst = d;
}

void MtxAddTranslation(Mtx44* dst, const Mtx44* src, const Vec4* v) {
  // Copied before dst is written, since v may point into dst.
  const Vec4 t = *v;
  *dst = *src;
  // v's w goes into m[15] as well, so an offset should carry w = 0 to keep that element at 1.
  dst->m[12] += t.x, dst->m[13] += t.y, dst->m[14] += t.z, dst->m[15] += t.w;
}

void MtxRotateX(Mtx44* out, const Mtx44* m, float angle) { RotateBy(out, m, 'x', angle); }
void MtxRotateY(Mtx44* out, const Mtx44* m, float angle) { RotateBy(out, m, 'y', angle); }
void MtxRotateZ(Mtx44* out, const Mtx44* m, float angle) { RotateBy(out, m, 'z', angle); }

void MtxRotateXYZ(Mtx44* out, const Mtx44* m, const Vec4* angles) {
  const Vec4 a = *angles;
  // Only this first step reads m; the next two build on out, so the order sets the order of the
  // rotations.
  MtxRotateZ(out, m, a.z);
  MtxRotateY(out, out, a.y);
  MtxRotateX(out, out, a.x);
}

void MtxCameraBasis(Mtx44* out, const Vec4* position, const Vec4* zAxis, const Vec4* up) {
  // Defaults that survive when VecNormalizeSafe refuses a zero vector: with up parallel to zAxis
  // the cross product vanishes and the x axis stays (1, 0, 0).
  Vec4 row0{1.0f, 0.0f, 0.0f, 0.0f};
  Vec4 row2{0.0f, 0.0f, 1.0f, 0.0f};
  Vec4 cross;
  VecOuter(&cross, up, zAxis);
  VecNormalizeSafe(&row0, &cross);
  VecNormalizeSafe(&row2, zAxis);
  Vec4 row1;
  // Up is rebuilt at right angles to the other two axes, so the caller's up may lean; for z (0, 0,
  // 1) and up (0, 1, 0) the rows are the world axes.
  VecOuter(&row1, &row2, &row0);
  Mtx44 c;
  const Vec4* rows[3] = {&row0, &row1, &row2};
  for (int i = 0; i < 3; ++i) {
    c.m[4 * i] = rows[i]->x, c.m[4 * i + 1] = rows[i]->y, c.m[4 * i + 2] = rows[i]->z;
    c.m[4 * i + 3] = rows[i]->w;
  }
  c.m[12] = position->x, c.m[13] = position->y, c.m[14] = position->z, c.m[15] = 1.0f + position->w;
  MtxInverseRigidRaw(out, &c);
}

void VecNormalizeSafe(Vec4* out, const Vec4* v) {
  const float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  // Written as a negation so that a NaN length also leaves out alone.
  if (!(len > 0.0f)) return;
  const float k = 1.0f / len;
  *out = Vec4{v->x * k, v->y * k, v->z * k, 0.0f};
}

void VecOuter(Vec4* out, const Vec4* a, const Vec4* b) {
  *out = Vec4{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x, 0.0f};
}

// Undoes the scale of VecFtoi4 but not its truncation: 1.53 becomes 24 there and 1.5 here.
void VecItof4(Vec4* out, const int32_t v[4]) {
  *out = Vec4{v[0] / 16.0f, v[1] / 16.0f, v[2] / 16.0f, v[3] / 16.0f};
}

// Drops the fraction towards zero, so -1.9 gives -1.
void VecFtoi0(int32_t out[4], const Vec4* v) {
  out[0] = TruncSaturate(v->x);
  out[1] = TruncSaturate(v->y);
  out[2] = TruncSaturate(v->z);
  out[3] = TruncSaturate(v->w);
}
