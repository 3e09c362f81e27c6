/*
 * Builds the camera's view volume and answers whether points and spheres lie in it. FrustumBuild
 * lays out corners in camera space and derives planes and a sphere from them; FrustumToWorld then
 * carries the results through the camera matrix. The view tests read only the world-space copies,
 * so a build has no effect on them until that move. Everything lives in g_ViewFrustum, which has
 * to be initialised or rebuilt before the first test.
 */
#include "prog/runtime/draw/frustum.h"

#include <cmath>

ViewFrustum g_ViewFrustum;
float g_ViewNear = 100.0f;
float g_ViewFar = 1000000.0f;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kAspect = 4.0f / 3.0f;

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The normalised cross product (w = 1); a zero one stays zero.
Vec4 PlaneNormal(const Vec4& a, const Vec4& b) {
  Vec4 c;
  VecOuter(&c, &a, &b);
  const float len = std::sqrt(Dot(c, c));
  // Corners that coincide give a zero normal. Its dot product is 0 with everything, so such a
  // plane rejects nothing as long as the margin is not negative.
  if (!(len > 0.0f)) return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  return Vec4{c.x / len, c.y / len, c.z / len, 1.0f};
}

// The order of the two edges decides which way a normal points. Plane 0 crosses an edge towards -x
// with one towards -y, which gives +z: back towards the eye, since the view runs along -z.
void Planes(FrustumShape& f) {
  const Vec4* c = f.corners;
  f.planes[0] = PlaneNormal(Sub(c[1], c[0]), Sub(c[3], c[0]));
  f.planes[1] = PlaneNormal(Sub(c[3], c[0]), Sub(c[4], c[0]));
  f.planes[2] = PlaneNormal(Sub(c[4], c[0]), Sub(c[1], c[0]));
  f.planes[3] = PlaneNormal(Sub(c[5], c[1]), Sub(c[2], c[1]));
  f.planes[4] = PlaneNormal(Sub(c[6], c[2]), Sub(c[3], c[2]));
  f.planes[5] = PlaneNormal(Sub(c[7], c[4]), Sub(c[5], c[4]));
}

float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The point equidistant from corners 0, 4, 5 and 6, by Cramer's rule on
// 2 (c_i - c_0) . x = |c_i|^2 - |c_0|^2.
void Sphere(const FrustumShape& f, Vec4* centre, float* radius) {
  // One near corner and three far ones are enough: the frustum is symmetric about the z axis, so
  // the point found is equally far from the other four.
  const Vec4& p0 = f.corners[0];
  const Vec4* q[3] = {&f.corners[4], &f.corners[5], &f.corners[6]};
  float m[3][3], r[3];
  for (int i = 0; i < 3; ++i) {
    m[i][0] = 2.0f * (q[i]->x - p0.x);
    m[i][1] = 2.0f * (q[i]->y - p0.y);
    m[i][2] = 2.0f * (q[i]->z - p0.z);
    r[i] = Dot(*q[i], *q[i]) - Dot(p0, p0);
  }
  const float det = Det3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
  Vec4 c{0.0f, 0.0f, 0.0f, 1.0f};
  // A zero determinant, as when near and far are equal, leaves the centre at the origin, and the
  // radius becomes the distance from there to corner 0.
  if (det != 0.0f) {
    c.x = Det3(r[0], m[0][1], m[0][2], r[1], m[1][1], m[1][2], r[2], m[2][1], m[2][2]) / det;
    c.y = Det3(m[0][0], r[0], m[0][2], m[1][0], r[1], m[1][2], m[2][0], r[2], m[2][2]) / det;
    c.z = Det3(m[0][0], m[0][1], r[0], m[1][0], m[1][1], r[1], m[2][0], m[2][1], r[2]) / det;
  }
  *centre = c;
  const Vec4 d = Sub(p0, c);
  *radius = std::sqrt(Dot(d, d));
}

void ShapeToWorld(const Mtx44* m, const FrustumShape& from, FrustumShape& to) {
  for (int i = 0; i < 6; ++i) MtxApplyVector(m, &from.planes[i], &to.planes[i]);
  for (int i = 0; i < 8; ++i) MtxApplyPoint(m, &from.corners[i], &to.corners[i]);
}

const CamBlock& Camera() {
  return g_ViewFrustum.camera ? *g_ViewFrustum.camera : g_SystemWork->camera;
}

void BuildAndMove(float fov, float farZ) {
  ViewFrustum& f = g_ViewFrustum;
  f.fov = fov;
  f.farZ = farZ;
  f.nearZ = g_ViewNear;
  FrustumBuild(fov, kAspect, g_ViewNear, farZ);
  FrustumToWorld();
  f.builtFov = fov;
  f.builtFar = farZ;
}

}  // namespace

void FrustumBuild(float fovDegrees, float aspect, float nearZ, float farZ) {
  ViewFrustum& f = g_ViewFrustum;
  f.aspect = aspect;
  // Half the angle gives the half height at distance 1. With 90 degrees and near 100, t is 1, h is
  // 100 and w at 4/3 is about 133.
  const float t = std::tan(fovDegrees * kDegToRad / 2.0f);
  const float h = t * nearZ, w = h * aspect;
  const float hf = t * farZ, wf = hf * aspect;
  const Vec4 corners[8] = {{w, h, -nearZ, 1.0f},   {-w, h, -nearZ, 1.0f},  {-w, -h, -nearZ, 1.0f},
                           {w, -h, -nearZ, 1.0f},  {wf, hf, -farZ, 1.0f},  {-wf, hf, -farZ, 1.0f},
                           {-wf, -hf, -farZ, 1.0f}, {wf, -hf, -farZ, 1.0f}};
  for (int i = 0; i < 8; ++i) {
    f.fullCamera.corners[i] = corners[i];
    // Halving x and y at the same depth halves the tangent of the view angle, not the angle
    // itself.
    f.narrowCamera.corners[i] = Vec4{corners[i].x * 0.5f, corners[i].y * 0.5f, corners[i].z, 1.0f};
  }
  Planes(f.fullCamera);
  Planes(f.narrowCamera);
  Sphere(f.fullCamera, &f.sphereCamera, &f.radiusCamera);
}

void FrustumToWorld() {
  ViewFrustum& f = g_ViewFrustum;
  const Mtx44* m = &Camera().camera;
  ShapeToWorld(m, f.fullCamera, f.fullWorld);
  ShapeToWorld(m, f.narrowCamera, f.narrowWorld);
  MtxApplyPoint(m, &f.sphereCamera, &f.sphereWorld);
  // The radius is carried over as it is, which holds for a camera matrix without scale.
  f.radiusWorld = f.radiusCamera;
}

void FrustumInit(const CamBlock* camera) {
  g_ViewFrustum.camera = camera ? camera : &g_SystemWork->camera;
  BuildAndMove(Camera().fov, g_ViewFar);
}

// Goes back to g_ViewFar, so a distance given to FrustumSetFar before this is dropped.
void FrustumRebuild() { BuildAndMove(Camera().fov, g_ViewFar); }

void FrustumUpdate() {
  ViewFrustum& f = g_ViewFrustum;
  const float fov = Camera().fov;
  // A new g_ViewNear does not start a rebuild by itself; it is picked up by the next one.
  if (fov != f.builtFov || f.farZ != f.builtFar) {
    f.fov = fov;
    f.nearZ = g_ViewNear;
    FrustumBuild(fov, kAspect, g_ViewNear, f.farZ);
  }
  FrustumToWorld();
  f.builtFov = fov;
  f.builtFar = f.farZ;
}

void FrustumSetFar(float farZ) { g_ViewFrustum.farZ = farZ; }

// With unit normals the dot product is the distance outside the plane. With margin 50, a point
// 50.005 outside still passes and one 50.02 outside fails.
bool FrustumShapeContains(const FrustumShape& f, const Vec4& point, float margin) {
  constexpr float kOnPlane = 0.01f;
  for (int i = 0; i < 6; ++i)
    if (Dot(f.planes[i], Sub(point, f.corners[i < 3 ? 0 : 6])) > margin + kOnPlane) return false;
  return true;
}

bool FrustumSphereInView(const Vec4* centre, float radius) {
  return FrustumShapeContains(g_ViewFrustum.fullWorld, *centre, radius);
}

bool FrustumPointInView(const Vec4* point, bool narrow) {
  return FrustumShapeContains(narrow ? g_ViewFrustum.narrowWorld : g_ViewFrustum.fullWorld, *point, 0.0f);
}
