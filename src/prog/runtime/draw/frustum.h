// The camera's view frustum: a full and a narrow frustum (the full one with its corners' x and y
// halved), each with six planes and eight corners in camera space and in world space, and the full
// frustum's bounding sphere. Rebuilt when the field of view or the far distance changes, moved to
// world space every frame. Planes carry unit normals pointing out of the frustum (w = 1); the plane
// offsets come from the corners, which lie on them.
#pragma once

#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"

struct FrustumShape {
  Vec4 planes[6];   // 0 near, 1 to 4 the sides, 5 far
  Vec4 corners[8];  // 0 to 3 on the near plane, 4 to 7 on the far plane
};

struct ViewFrustum {
  const CamBlock* camera;
  float aspect;  // always 4/3
  float fov;     // degrees
  float farZ;
  float nearZ;
  float builtFov;
  float builtFar;
  FrustumShape narrowCamera;
  FrustumShape narrowWorld;
  FrustumShape fullCamera;
  FrustumShape fullWorld;
  Vec4 sphereCamera;
  float radiusCamera;
  Vec4 sphereWorld;
  float radiusWorld;
};

extern ViewFrustum g_ViewFrustum;

// The view's global near and far distances (100 and 1,000,000 until changed).
extern float g_ViewNear;
extern float g_ViewFar;

// At every soft reset: follows the camera block (null: SystemWork's), builds with its field of view,
// 4/3 and the global near and far distances, and moves the result to world space.
void FrustumInit(const CamBlock* camera = nullptr);
// At room load: the same build without changing the camera block.
void FrustumRebuild();
// Every frame from the camera: rebuilds when the camera's field of view or the far distance differs
// from the last build's; always moves to world space.
void FrustumUpdate();
// The far distance of the next update (fog).
void FrustumSetFar(float farZ);
// Builds both frustums and the sphere in camera space (fov in degrees).
void FrustumBuild(float fovDegrees, float aspect, float nearZ, float farZ);
// Moves planes, corners and the sphere to world space through the camera matrix.
void FrustumToWorld();

// Whether a point lies within margin + 0.01 of the inside of every plane of a frustum (planes 0 to 2
// measured from corner 0, planes 3 to 5 from corner 6): a point on a plane counts as inside.
bool FrustumShapeContains(const FrustumShape& f, const Vec4& point, float margin);

// True unless the sphere lies wholly outside one of the full frustum's world-space planes.
bool FrustumSphereInView(const Vec4* centre, float radius);
// True when the point lies inside all six planes of the narrow (or the full) world-space frustum.
bool FrustumPointInView(const Vec4* point, bool narrow);
