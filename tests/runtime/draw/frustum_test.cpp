#include "prog/runtime/draw/frustum.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/draw_fixtures.h"

namespace runtime_draw_frustum_test {

namespace {

constexpr float kTol = 1e-3f;

float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(Frustum, BuildGivesOutwardUnitPlanesThroughTheCorners) {
  drawtest::CameraAt(0, 0, 0, 90.0f);
  FrustumBuild(90.0f, 4.0f / 3.0f, 10.0f, 100.0f);
  const FrustumShape& f = g_ViewFrustum.fullCamera;
  // tan(45 degrees) = 1: the near corners at (+-13.33, +-10, -10), the far ones ten times out.
  EXPECT_NEAR(f.corners[0].x, 13.3333f, kTol);
  EXPECT_NEAR(f.corners[0].y, 10.0f, kTol);
  EXPECT_NEAR(f.corners[6].x, -133.333f, 1e-2f);
  EXPECT_NEAR(f.corners[6].z, -100.0f, kTol);
  EXPECT_NEAR(f.planes[0].z, 1.0f, kTol);   // near: toward the eye
  EXPECT_NEAR(f.planes[5].z, -1.0f, kTol);  // far: away from it
  EXPECT_NEAR(f.planes[1].x, 0.6f, kTol);   // right side: (3, 0, 4) / 5 for a 53.13-degree half angle
  EXPECT_NEAR(f.planes[1].z, 0.8f, kTol);
  EXPECT_NEAR(f.planes[3].x, -0.6f, kTol);  // left side
  EXPECT_GT(f.planes[2].y, 0.5f);           // top
  EXPECT_LT(f.planes[4].y, -0.5f);          // bottom
  // Every corner of the far plane is as far from the sphere centre as corner 0.
  for (int i : {4, 5, 6, 7}) {
    const Vec4 d{f.corners[i].x - g_ViewFrustum.sphereCamera.x, f.corners[i].y - g_ViewFrustum.sphereCamera.y,
                 f.corners[i].z - g_ViewFrustum.sphereCamera.z, 0};
    EXPECT_NEAR(std::sqrt(Dot(d, d)), g_ViewFrustum.radiusCamera, 1e-2f) << i;
  }
  // The narrow frustum halves x and y.
  EXPECT_NEAR(g_ViewFrustum.narrowCamera.corners[4].x, f.corners[4].x / 2, kTol);
  EXPECT_NEAR(g_ViewFrustum.narrowCamera.corners[4].z, f.corners[4].z, kTol);
}

TEST(Frustum, SpheresAndBoxesAgainstTheWorldFrustum) {
  drawtest::CameraAt(1000, 0, 500, 60.0f);  // looks down -z from (1000, 0, 500); near 100, far 1e6
  struct Case {
    Vec4 centre;
    float radius;
    bool visible;
  } cases[] = {
      {{1000, 0, -1000, 1}, 10, true},    // straight ahead
      {{1000, 0, 1500, 1}, 10, false},    // behind
      {{1000, 0, 450, 1}, 10, false},     // between the eye and the near plane
      {{1000, 0, 450, 1}, 60, true},      // reaching over the near plane
      {{9000, 0, -1000, 1}, 10, false},   // far off to the right
      {{9000, 0, -1000, 1}, 5000, false},  // 5,420 from the side plane
      {{9000, 0, -1000, 1}, 6000, true},
      {{1000, 0, -2e6f, 1}, 10, false},   // beyond the far plane
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrustumSphereInView(&c.centre, c.radius), c.visible) << c.centre.x << " " << c.centre.z << " r " << c.radius;

  // A box 200 units on a side 2,000 in front: all corners inside the full frustum; in the narrow one
  // only when it is near the axis.
  int inside = 0, narrowInside = 0, movedInside = 0;
  for (int i = 0; i < 8; ++i) {
    const Vec4 p{1000.0f + ((i & 1) ? 100.0f : -100.0f), (i & 2) ? 100.0f : -100.0f,
                 -1500.0f + ((i & 4) ? 100.0f : -100.0f), 1};
    inside += FrustumPointInView(&p, false);
    const Vec4 q{p.x + 1000.0f, p.y, p.z, 1};  // moved right: out of the narrow frustum
    narrowInside += FrustumPointInView(&q, true);
    movedInside += FrustumPointInView(&q, false);
  }
  EXPECT_EQ(inside, 8);
  EXPECT_EQ(narrowInside, 0);
  EXPECT_EQ(movedInside, 8);
}

TEST(Frustum, UpdateRebuildsOnlyOnChangeButAlwaysMoves) {
  drawtest::CameraAt(0, 0, 0, 60.0f);
  const Vec4 before = g_ViewFrustum.fullCamera.corners[4];
  CamBlock& cam = g_SystemWork->camera;
  cam.camera.at(3, 0) = 250.0f;  // the camera moves, the lens stays
  FrustumUpdate();
  EXPECT_EQ(g_ViewFrustum.fullCamera.corners[4].x, before.x);
  EXPECT_NEAR(g_ViewFrustum.fullWorld.corners[4].x, before.x + 250.0f, 1.0f);

  FrustumSetFar(5000.0f);
  FrustumUpdate();
  EXPECT_NEAR(g_ViewFrustum.fullCamera.corners[4].z, -5000.0f, kTol);
  EXPECT_EQ(g_ViewFrustum.builtFar, 5000.0f);

  cam.fov = 30.0f;
  FrustumUpdate();
  EXPECT_EQ(g_ViewFrustum.builtFov, 30.0f);
  EXPECT_NEAR(g_ViewFrustum.fullCamera.corners[4].y, std::tan(15.0f * 0.017453292f) * 5000.0f, 0.1f);

  FrustumRebuild();  // room load: back to the global far distance
  EXPECT_NEAR(g_ViewFrustum.fullCamera.corners[4].z, -1000000.0f, 1.0f);
}

TEST(Frustum, AZeroFieldOfViewLeavesZeroPlanes) {
  drawtest::CameraAt(0, 0, 0, 0.0f);
  for (int i = 1; i <= 4; ++i) {
    const Vec4& p = g_ViewFrustum.fullCamera.planes[i];
    EXPECT_EQ(p.x * p.x + p.y * p.y + p.z * p.z, 0.0f) << i;
  }
}

}  // namespace

}  // namespace runtime_draw_frustum_test
