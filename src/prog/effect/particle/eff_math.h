// Small value-style vector and matrix helpers of the particle code (row vectors, v' = v M): the
// classes' moves and hooks compose many short steps, which read better as expressions than as the
// out-argument calls of the maths library underneath.
#pragma once

#include <cmath>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/maths/game_math.h"

namespace eff {

inline Vec4 V(float x, float y, float z, float w = 1.0f) { return Vec4{x, y, z, w}; }
inline Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
inline Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline Vec4 Mul(const Vec4& a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, a.w}; }
inline float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const Vec4& a) { return std::sqrt(Dot(a, a)); }
inline bool IsZero(const Vec4& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
inline Vec4 Cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// The unit vector; a zero vector stays zero.
inline Vec4 Unit(const Vec4& a) {
  const float l = Length(a);
  return l > 0.0f ? Vec4{a.x / l, a.y / l, a.z / l, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// a followed by b.
inline Mtx44 Then(const Mtx44& a, const Mtx44& b) {
  Mtx44 out;
  MtxMul(&b, &a, &out);
  return out;
}
inline Mtx44 Identity() {
  Mtx44 m;
  MtxUnit(&m);
  return m;
}
inline Mtx44 RotZ(float a) {
  Mtx44 m;
  MtxMakeRotAxis(&m, 'z', a);
  return m;
}
inline Mtx44 RotY(float a) {
  Mtx44 m;
  MtxMakeRotAxis(&m, 'y', a);
  return m;
}
// X, then Y, then Z.
inline Mtx44 Rot(float x, float y, float z) {
  Mtx44 m;
  const Vec4 angles{x, y, z, 0.0f};
  MtxMakeRotXYZ(&m, &angles);
  return m;
}
inline Mtx44 Rot(const Vec4& angles) { return Rot(angles.x, angles.y, angles.z); }
inline Mtx44 Scale(float x, float y, float z) {
  Mtx44 m;
  MtxMakeScale(&m, x, y, z);
  return m;
}
inline Mtx44 WithTranslation(Mtx44 m, const Vec4& t) {
  m.m[12] = t.x, m.m[13] = t.y, m.m[14] = t.z;
  return m;
}
inline Vec4 Translation(const Mtx44& m) { return Vec4{m.m[12], m.m[13], m.m[14], 1.0f}; }
inline Vec4 Point(const Mtx44& m, const Vec4& p) {
  Vec4 out;
  const Vec4 in{p.x, p.y, p.z, 1.0f};
  MtxApplyPoint(&m, &in, &out);
  out.w = 1.0f;
  return out;
}
inline Vec4 Dir(const Mtx44& m, const Vec4& v) {
  Vec4 out;
  MtxApplyVector(&m, &v, &out);
  out.w = 0.0f;
  return out;
}
inline Mtx44 InverseAffine(const Mtx44& m) {
  Mtx44 out;
  MtxInverseAffine(&m, &out);
  return out;
}
inline Mtx44 InverseRigid(const Mtx44& m) {
  Mtx44 out;
  MtxInverseRigid(&m, &out);
  return out;
}

}  // namespace eff
