// The game's maths on top of the runtime's vector and matrix library (prog/runtime/memory/vecmath.h):
// angles and turning, distances, Euler matrices in the game's order (X first, then Y, then Z, for row
// vectors), vector blends, the jump arc, and the numerics of the curve fitters. Angles are radians
// wrapped to [-pi, pi]; a yaw is atan2(dx, dz). Vector outputs carry w = 1 unless said otherwise, and
// an output may be the same object as an input.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

constexpr float kMathPi = 3.1415927f;
constexpr float kMathTwoPi = 6.2831855f;
constexpr float kMathHalfPi = 1.5707964f;
constexpr float kMathDegree = 0.017453292f;  // one degree in radians

// ---- Angles ------------------------------------------------------------------------------------

// Into [-pi, pi] by subtracting or adding 2 pi; pi itself stays. Angles beyond a few turns are first
// reduced by remainder; a non-finite angle gives 0.
float MathWrapAngle(float a);
float MathYawTo(const Vec4* a, const Vec4* b);    // wrap(atan2(b.x - a.x, b.z - a.z))
float MathAngleXY(const Vec4* a, const Vec4* b);  // wrap(atan2(b.y - a.y, b.x - a.x))
// The turn from yaw toward b, wrapped.
float MathYawDelta(const Vec4* a, const Vec4* b, float yaw);
// That turn clamped to +-max (never overshoots).
float MathYawStepTo(const Vec4* a, const Vec4* b, float yaw, float max);
// The shorter way round from one angle to another, clamped to +-max.
float MathAngleStep(float from, float to, float max);
float MathAngleStepToVec(float a, const Vec4* direction, float max);
// Whether the yaw from origin to point lies within +-halfAngle of yaw.
bool MathInYawCone(const Vec4* origin, float yaw, const Vec4* point, float halfAngle);
float MathPitch(const Vec4* v);  // atan2(y, horizontal length)
void VecWrapAngles(Vec4* v);
// The angle between two directions; 0 when either is the zero vector.
float VecAngleBetween(const Vec4* a, const Vec4* b);

// ---- Scalars -----------------------------------------------------------------------------------

float MathSqrt(float x);  // 0 for 0
float MathSinWrap(float a);
float MathCosWrap(float a);
float MathDistSq(const Vec4* a, const Vec4* b);
float MathDistSqB(const Vec4* a, const Vec4* b);
float MathDistSqXZ(const Vec4* a, const Vec4* b);
float MathLength(const Vec4* v);
float MathDistance(const Vec4* a, const Vec4* b);
bool MathSpheresOverlap(const Vec4* p, const Vec4* q, float ra, float rb);
// The distance covered while a speed v falls by d each frame: v + (v - d) + (v - 2d) + ... over the
// terms above 0 (v itself always counts; a d of 0 or less counts v alone).
float MathDecelDistance(float v, float d);
// The cubic of the motion evaluator: values (va, vb), tangents (ta, tb), parameter u in [0, 1].
float MathHermite(const float values[2], const float tangents[2], float u);

// ---- Vectors -----------------------------------------------------------------------------------

void VecAdd(const Vec4* a, const Vec4* b, Vec4* out);
void VecSub(const Vec4* a, const Vec4* b, Vec4* out);
void VecScale(const Vec4* v, Vec4* out, float s);  // all four components
void VecCross(const Vec4* a, const Vec4* b, Vec4* out);  // w = 0
float VecDot(const Vec4* a, const Vec4* b);
float VecDistSq(const Vec4* a, const Vec4* b);
float VecDistance(const Vec4* a, const Vec4* b);
float VecLength(const Vec4* v);
// out.xyz = v / |v| (w = 1); a zero vector stays zero.
void VecNormalizeOrZero(const Vec4* v, Vec4* out);
void VecBlend(const Vec4* a, float wa, const Vec4* b, float wb, Vec4* out);
void VecLerp(const Vec4* a, const Vec4* b, Vec4* out, float t);
void VecRotateXYZ(const Vec4* v, const Vec4* angles, Vec4* out);
// a turned toward b by the share wa / (wa + wb) of the angle between them, then normalised.
void VecTurnToward(const Vec4* a, float wa, const Vec4* b, float wb, Vec4* out);
// The weights with which p (in the plane of a and b) is wa a + wb b; both 0 when degenerate. The
// scale |p| / |meeting point| is signed: negative when p points away from where the line through it
// meets a->b, so p = wa a + wb b holds on both sides of the origin.
void VecDecompose2(const Vec4* p, const Vec4* a, const Vec4* b, float* wa, float* wb);
// Moves p toward target by step; 1 when it arrived (p = target).
int MathMoveToward(Vec4* p, const Vec4* target, float step);
// Eight corners turned by the angles and moved by the position.
void MathTransformCorners(const Vec4 in[8], Vec4 out[8], const Vec4* position, const Vec4* angles);
// 1 with out = p0 when p0 lies in the sphere, else 1 with out = where p0 -> p1 enters it when that
// lies on the segment; 0 when it misses or the segment is shorter than sqrt(0.1).
int MathSegmentSphereHit(const Vec4* p0, const Vec4* p1, const Vec4* centre, float r, Vec4* out);
// The launch velocity for a jump whose apex is h above the higher end (gravity 20 per frame^2); w
// is the reciprocal of the flight time in frames. h <= 0: the plain difference, w = 1.
void MathJumpVelocity(Vec4* out, const Vec4* from, const Vec4* to, float h);

// ---- Matrices ----------------------------------------------------------------------------------

inline void MtxIdentity(Mtx44* m) { MtxUnit(m); }
void MtxSetTrans(Mtx44* m, const Vec4* v);  // row 3 = (v.xyz, 1)
void MtxMakeFromAxes(Mtx44* m, const Vec4* x, const Vec4* y, const Vec4* z, const Vec4* position);
// X first, then Y, then Z (M = Rx Ry Rz); translation 0. Angles are used as they are.
void MtxMakeRotXYZ(Mtx44* m, const Vec4* angles);
// Z first, then X, then Y.
void MtxMakeRotZXY(Mtx44* m, const Vec4* angles);
// m = S(s) x m: the axis rows scaled, the translation row not.
void MtxMulScale(Mtx44* m, const Vec4* s);
// The angles of a rotation built by MtxMakeRotXYZ.
void MtxToEulerXYZ(const Mtx44* m, Vec4* out);
// A frame whose row 2 is the direction; zero vectors stay zero at each step.
void MtxMakeFromDir(const Vec4* dir, const Vec4* up, Mtx44* out);
void MtxMakeFromDirB(const Vec4* dir, const Vec4* up, Mtx44* out);
// m = a rotation about the axis through the point.
void MtxRotateAboutPoint(Mtx44* m, const Vec4* axis, const Vec4* point, float angle);
// Inverse of an affine matrix whose axis rows are orthogonal (scaled axes allowed); a zero axis gives
// a zero row.
void MtxInverseAffine(const Mtx44* src, Mtx44* dst);
// The three axis rows normalised (rows of length 0 left alone); their lengths into out.
void MtxNormalizeAxes(Mtx44* m, Vec4* lengths);

// ---- Curve-fitting numerics ----------------------------------------------------------------------

// In-place LU decomposition of the n x n row-major matrix with partial pivoting; perm gets the row
// order. The determinant, or 0 (with a message on the error stream) for a zero pivot.
float MathLUDecompose(int n, float* a, int* perm);
// out = a^-1 (work memory from the current area); the determinant, 0 when singular or out of memory
// (out untouched then).
float MathMatInverseN(int n, const float* a, float* out);
void MathMatVecMul(int rows, int n, const float* a, const float* v, float* out);
// The n B-spline basis values of degree k (0 to 3) at t; params are the knot parameters (null: 0 to
// n - 1). Returns 1, or 0 for an n below 1 or a k above 3.
int MathBSplineBasis(int n, const float* params, float t, int k, float* out);
