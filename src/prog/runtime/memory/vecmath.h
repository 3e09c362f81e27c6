// The vector and matrix library of the game code. Row vectors multiplied on the left (v' = v M), row-
// major matrices (element 4 * row + column) with the translation in row 3, and the console's screen
// space: projected x and y centred on 2048, a screen of 448 lines, and depth running from 524,288 at
// the near plane to 0 at the far plane.
//
// Where an operation takes an out argument it may be the same object as an input unless its comment
// says otherwise.
#pragma once

#include <cstdint>

struct alignas(16) Vec4 {
  float x, y, z, w;
};
static_assert(sizeof(Vec4) == 16);

struct alignas(16) Mtx44 {
  float m[16];

  float& at(int row, int column) { return m[4 * row + column]; }
  float at(int row, int column) const { return m[4 * row + column]; }
};
static_assert(sizeof(Mtx44) == 64);

// Quaternion x, y, z, w.
using Quat = Vec4;

// acos and asin of x clamped to [-1, 1].
float MathAcosClamped(float x);
float MathAsinClamped(float x);

// ---- Upper layer -------------------------------------------------------------------------------

void MtxMakeTranslation(Mtx44* m, float tx, float ty, float tz);
void MtxMakeScale(Mtx44* m, float sx, float sy, float sz);
void MtxCopy(const Mtx44* src, Mtx44* dst);
// out = b x a: b applied first, then a.
void MtxMul(const Mtx44* a, const Mtx44* b, Mtx44* out);
// dst = src x T(t): src followed by a translation.
void MtxTranslate(const Mtx44* src, Mtx44* dst, float tx, float ty, float tz);
// dst = src x S(s): src followed by a scale.
void MtxScale(const Mtx44* src, Mtx44* dst, float sx, float sy, float sz);
// A principal rotation by the wrapped angle about 'x', 'y' or 'z' (either case); any other letter gives
// the identity.
void MtxMakeRotAxis(Mtx44* m, int axis, float angle);
// Rotation for row vectors with X applied first, then Y, then Z (angles in radians, translation 0).
void MtxEulerXYZ(Mtx44* out, const Vec4* angles);
// Rotation about an arbitrary axis, normalised here (a zero axis leaves cos(angle) on the diagonal and
// nothing else); translation 0. The angle is not wrapped.
void MtxMakeRotAxisAngle(Mtx44* m, const float axis[3], float angle);
// out = (v.xyz, 1) x m, all four components.
void MtxApplyPoint(const Mtx44* m, const Vec4* v, Vec4* out);
void MtxApplyPoint2(const Mtx44* m, const Vec4* v, Vec4* out);
// out.xyz = v.xyz x the upper 3 x 3 of m; out.w = 1.
void MtxApplyVector(const Mtx44* m, const Vec4* v, Vec4* out);
// Inverse of a rotation-plus-translation matrix (not checked to be one); returns 1.
int MtxInverseRigid(const Mtx44* src, Mtx44* dst);
void MtxTranspose(const Mtx44* src, Mtx44* dst);
// out.xyz = v.xyz / |v.xyz|, out.w = 1. A zero vector is not guarded: its components become
// non-finite (VecNormalizeSafe is the guarded form).
void VecNormalize(const Vec4* v, Vec4* out);
// The reflection of -dir about normal, normalised. Returns 0 (out.xyz = 0) when it is the zero vector.
int VecReflect(const Vec4* dir, const Vec4* normal, Vec4* out);
// Writes elements 0-2, 4-6, 8-10 and zeroes 12-14; elements 3, 7, 11 and 15 keep their values.
void QuatToMtx(Mtx44* m, const Quat* q);
void MtxToQuat(Quat* q, const Mtx44* m);
// Spherical interpolation along the shorter arc; linear when the two are nearly parallel. Not
// renormalised.
void QuatSlerp(const Quat* q0, const Quat* q1, Quat* out, float t);
// World-to-camera matrix of a camera at eye looking at target.
void MtxLookAt(Mtx44* m, const Vec4* eye, const Vec4* up, const Vec4* target);
// The console screen projection; the second argument is not used. Also records the projection scale
// 224 / tan(fov / 2) (ProjectionScaleGet).
void MtxMakeProjection(Mtx44* m, float fovDegrees, float unused, float nearZ, float farZ);
void MtxMakeOrtho(Mtx44* m, float top, float bottom, float left, float right, float zA, float zB);
void MtxMakePerspectiveXY(Mtx44* m, float fovDegrees, float aspect, float scaleX, float scaleY, float u,
                          float v);
// Builds the screen matrix from a projection record (mode 0 perspective, else orthographic) and stores
// view x screen as the current screen matrix (ScreenMatrixGet); the view is the camera block's.
void MtxSetScreenProjection(const Mtx44* m, int mode);
// Screen position of a model-space point through the camera block's projection.
void MtxWorldToScreen(float x, float y, float z, const Mtx44* model, float unused1, float unused2,
                      float* outX, float* outY, float* outZ);
void VecCopy(Vec4* dst, const Vec4* src);
void VecLoad(Vec4* dst, const Vec4* src);
// Each component x 16 truncated toward zero (4 fraction bits); saturates outside the int range,
// NaN gives 0.
void VecFtoi4(int32_t out[4], const Vec4* v);
// 1 when p is not null and above the console's reserved low megabyte (> 0xFFFFF).
int SysIsValidPtr(const void* p);
void MtxZero(Mtx44* m);

// The draw environment's current projection scale and screen matrix.
float ProjectionScaleGet();
const Mtx44* ScreenMatrixGet();

// ---- Lower layer -------------------------------------------------------------------------------

void MtxUnit(Mtx44* m);
void MtxCopyAligned(Mtx44* dst, const Mtx44* src);
// out = b x a, by rows.
void MtxMulRaw(Mtx44* out, const Mtx44* a, const Mtx44* b);
void MtxTransposeRaw(Mtx44* dst, const Mtx44* src);
void MtxInverseRigidRaw(Mtx44* dst, const Mtx44* src);
// dst = src with v added to row 3 (all four components).
void MtxAddTranslation(Mtx44* dst, const Mtx44* src, const Vec4* v);
// out = m x R, the principal rotations of MtxMakeRotAxis; the angle is not wrapped.
void MtxRotateX(Mtx44* out, const Mtx44* m, float angle);
void MtxRotateY(Mtx44* out, const Mtx44* m, float angle);
void MtxRotateZ(Mtx44* out, const Mtx44* m, float angle);
// out = m x Rz(z) x Ry(y) x Rx(x).
void MtxRotateXYZ(Mtx44* out, const Mtx44* m, const Vec4* angles);
// The camera-to-world basis from a position, the back axis z and up, inverted into out.
void MtxCameraBasis(Mtx44* out, const Vec4* position, const Vec4* zAxis, const Vec4* up);
// out.xyz = v / |v|, out.w = 0 when |v| > 0; otherwise out is left unchanged.
void VecNormalizeSafe(Vec4* out, const Vec4* v);
// out.xyz = a x b, out.w = 0.
void VecOuter(Vec4* out, const Vec4* a, const Vec4* b);
void VecItof4(Vec4* out, const int32_t v[4]);
void VecFtoi0(int32_t out[4], const Vec4* v);
