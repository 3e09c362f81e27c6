#include "prog/world/view/camera_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "prog/world/maths/game_math.h"
#include "prog/world/view/cam_shake.h"

namespace world_view_camera_view_test {

namespace {

constexpr float kTol = 1e-4f;

class CameraView : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkRecordsClear();
    g_ViewNear = 100.0f;
    g_ViewFar = 1000000.0f;
    CamShakeReset();
    CamResetBlock();
    FrustumInit();
  }
  // The published camera at eye looking at target.
  static CamBlock& Look(Vec4 eye, Vec4 target, float fov = 90.0f) {
    CamBlock& b = g_SystemWork->camera;
    CamBlockSet(&b, &eye, &target, 0.0f, fov);
    CamUpdate();
    return b;
  }
};

TEST_F(CameraView, BasisFollowsTheConsoleScreen) {
  const CamBlock& b = g_SystemWork->camera;  // reset: eye (0, 1000, 2000) looking at the origin
  EXPECT_NEAR(b.right.x, -1.0f, kTol);       // to the viewer's left
  EXPECT_LT(b.up.y, 0.0f);                   // down in the world
  EXPECT_NEAR(b.back.z, 2000.0f / std::sqrt(5e6f), kTol);
  EXPECT_EQ(b.fov, 50.0f);
  CamUpdate();
  EXPECT_NEAR(b.distance, std::sqrt(5e6f), 0.01f);
  // The view matrix takes the eye to the origin and the target onto -z.
  Vec4 v;
  MtxApplyPoint(&b.view, &b.target, &v);
  EXPECT_NEAR(v.x, 0.0f, 0.01f);
  EXPECT_NEAR(v.z, -b.distance, 0.1f);
}

TEST_F(CameraView, RollAndLookingStraightDown) {
  CamBlock b = g_SystemWork->camera;
  const Vec4 eye{0, 500, 800, 1}, target{100, 0, 0, 1};
  CamBlockSet(&b, &eye, &target, 0.3f, 50.0f);
  EXPECT_NEAR(CamCalcRoll(&b), 0.3f, kTol);
  const Vec4 right = b.right;
  const Vec4 above{100, 900, 0, 1};
  CamBlockSet(&b, &above, &target, 0.0f, 50.0f);  // no x or z in the back axis: the right axis stays
  EXPECT_NEAR(b.right.x, right.x, kTol);
  EXPECT_NEAR(b.right.z, right.z, kTol);
  EXPECT_NEAR(b.back.y, 1.0f, kTol);
}

TEST_F(CameraView, TurnOrbitAndEyeDistance) {
  CamBlock b = g_SystemWork->camera;
  const Vec4 eye{0, 0, 2000, 1}, target{0, 0, 0, 1};
  CamBlockSet(&b, &eye, &target, 0.0f, 50.0f);
  CamTurn(&b, 'q', 1.0f);  // not an axis: unchanged
  EXPECT_EQ(b.eye.z, 2000.0f);
  CamOrbit(&b, 'Y', kMathPi);  // half way round the target, about the camera's up axis
  EXPECT_NEAR(b.eye.z, -2000.0f, 0.05f);
  EXPECT_NEAR(b.eye.y, 0.0f, 0.05f);
  CamTurn(&b, 'y', 0.5f);  // about the eye: the eye stays
  EXPECT_NEAR(b.eye.z, -2000.0f, 0.05f);
  CamSetEyeDistance(&b, 100.0f);
  EXPECT_NEAR(MathDistance(&b.eye, &b.target), 100.0f, 0.01f);
}

TEST_F(CameraView, FrustumTableOnAKnownCamera) {
  Look({0, 0, 0, 1}, {0, 0, -100, 1});  // 90 degrees, near 100, far 1e6, looking down -z
  const FrustumShape* f = CamGetFrustum();
  struct Case {
    Vec4 p;
    float radius;
    bool inside;
  } cases[] = {
      {{0, 0, -1000, 1}, 0, true},
      {{0, 0, 1000, 1}, 0, false},        // behind
      {{0, 0, -100, 1}, 0, true},         // on the near plane
      {{0, 0, -99.995f, 1}, 0, true},     // within 0.01
      {{0, 0, -99.98f, 1}, 0, false},     // beyond it
      {{1300, 0, -1000, 1}, 0, true},     // 4:3: x reaches 1333 at 1000
      {{1400, 0, -1000, 1}, 0, false},
      {{0, 1100, -1000, 1}, 0, false},    // y reaches 1000
      {{0, 1100, -1000, 1}, 80, true},    // 100 / sqrt(2) = 70.7 from the plane
      {{0, 0, -2e6f, 1}, 0, false},       // past the far plane
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CamSphereInView(&c.p, c.radius, f), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    if (c.radius == 0) {
      EXPECT_EQ(CamPointInView(&c.p, f), c.inside);
    }
  }
  const Vec4 left{-1e5f, 0, -1000, 1}, right{1e5f, 0, -1000, 1};
  EXPECT_TRUE(CamSegmentInView(&left, &right, f));  // the midpoint is inside
  const Vec4 ahead{0, 0, -500, 1}, behind{0, 0, 2000, 1};
  EXPECT_TRUE(CamSegmentInView(&ahead, &behind, f));  // crosses the near plane inside
  const Vec4 b1{0, 0, 500, 1}, b2{0, 0, 2000, 1};
  EXPECT_FALSE(CamSegmentInView(&b1, &b2, f));
  const Vec4 base{0, -2000, -1000, 1};
  EXPECT_TRUE(CamCylinderInView(&base, 1500, f));   // its top reaches into view
  EXPECT_FALSE(CamCylinderInView(&base, 500, f));
}

TEST_F(CameraView, RendererGetsTheFieldOfViewInRadiansAndPcUnits) {
  Look({100, 200, 300, 1}, {0, 0, 0, 1}, 50.0f);
  const CamRendererRecord* r = CamRendererView(0);
  EXPECT_NEAR(r->fov, 50.0f * 1.32f * kMathPi / 180.0f, 1e-5f);
  EXPECT_NEAR(r->eye.x, 1.0f, kTol);
  EXPECT_NEAR(r->eye.z, 3.0f, kTol);
  EXPECT_EQ(r->changed, 1);
  EXPECT_EQ(CamRendererView(1)->changed, 0);  // no event camera
}

TEST_F(CameraView, ProjectionAndScreenDirections) {
  Look({0, 0, 0, 1}, {0, 0, -100, 1}, 90.0f);
  Vec4 s;
  const Vec4 ahead{0, 0, -500, 1};
  EXPECT_EQ(CamProjectPoint(&ahead, &s), 1);
  EXPECT_NEAR(s.x, 256.0f, 0.01f);  // the screen centre
  EXPECT_NEAR(s.y, 224.0f, 0.01f);
  const Vec4 behind{0, 0, 500, 1};
  s = Vec4{-1, -1, -1, -1};
  EXPECT_EQ(CamProjectPoint(&behind, &s), 0);
  EXPECT_NE(s.x, -1.0f);  // written all the same
  Vec4 d;
  CamScreenToWorldDir(320.0f, 224.0f, &d);  // the centre of a 640 x 448 display
  EXPECT_NEAR(d.x, 0.0f, kTol);
  EXPECT_LT(d.z, 0.0f);
}

TEST_F(CameraView, ConesAndKeyTables) {
  CamCone cone{{0, 0, 0, 1}, {0, 0, 1, 0}, 0.5f, 1000.0f, 0.0f};
  const Vec4 inside{0, 100, 500, 1}, outside{0, 400, 500, 1}, past{0, 0, 1200, 1};
  EXPECT_TRUE(CamConeContains(&inside, 0.0f, &cone));
  EXPECT_NEAR(cone.baseRadius, 1000.0f * std::sin(0.5f), 0.01f);
  EXPECT_FALSE(CamConeContains(&outside, 0.0f, &cone));
  EXPECT_TRUE(CamConeContains(&outside, 200.0f, &cone));
  EXPECT_FALSE(CamConeContains(&past, 0.0f, &cone));
  const Vec4 facing{0, 0, -1, 0};
  EXPECT_TRUE(CamConeSees(&inside, &cone, 0.0f, &facing, 0.1f));

  const HermiteKey keys[3] = {{0, 1, 0, 0}, {10, 3, 0, 0}, {20, 5, 0, 0}};
  EXPECT_EQ(MathTableLerp(keys, 3, 20.0f), 5.0f);
  EXPECT_EQ(MathTableLerp(keys, 3, 25.0f), 0.0f);
  EXPECT_NEAR(MathTableLerp(keys, 3, 5.0f), 2.0f, kTol);
  float out = -1;
  EXPECT_FALSE(MathTableSample(keys, 3, -1.0f, &out));
  EXPECT_FALSE(MathTableSample(nullptr, 3, 1.0f, &out));
  EXPECT_TRUE(MathTableSample(keys, 3, 10.0f, &out));
  EXPECT_EQ(out, 3.0f);
  // A key table as data hold it: a count past the keys the table's length holds reads only those
  // (the bytes after the table hold keys that would answer at 25).
  const HermiteKey after[2] = {{20, 5, 0, 0}, {30, 100, 0, 0}};
  std::vector<uint8_t> table(4 + sizeof keys + sizeof after);
  std::memcpy(table.data() + 4, keys, sizeof keys);
  std::memcpy(table.data() + 4 + sizeof keys, after, sizeof after);
  const uint32_t length = 4 + sizeof keys;
  for (int32_t stated : {3, 5, 1000, 0x7FFFFFFF}) {
    std::memcpy(table.data(), &stated, 4);
    EXPECT_EQ(MathTableLerpBlock(table.data(), length, 20.0f), 5.0f) << stated;
    EXPECT_NEAR(MathTableLerpBlock(table.data(), length, 5.0f), 2.0f, kTol) << stated;
    EXPECT_EQ(MathTableLerpBlock(table.data(), length, 25.0f), 0.0f) << stated;
  }
  const int32_t negative = -5;
  std::memcpy(table.data(), &negative, 4);
  EXPECT_EQ(MathTableLerpBlock(table.data(), length, 5.0f), 0.0f);
  EXPECT_EQ(MathTableLerpBlock(table.data(), 3, 5.0f), 0.0f);
  const HermiteKey same[2] = {{4, 7, 1, 1}, {4, 9, 1, 1}};
  EXPECT_EQ(MathHermiteKey(&same[0], &same[1], 4.0f), 7.0f);  // a zero interval holds the key
  EXPECT_NEAR(MathHermiteKeySlope(&keys[0], &keys[1], 5.0f), 0.3f, kTol);
}

// ---- Screen shake --------------------------------------------------------------------------------

TEST_F(CameraView, ShakeSlotsAndTheStrongestFirstRule) {
  for (int i = 0; i < 17; ++i) CamShakeStart(static_cast<uint8_t>(i), 0, 5, 1.0f, CAM_SHAKE_X);
  EXPECT_EQ(CamShakeSlots()[15].id, 15);
  int used = 0;
  for (uint32_t i = 0; i < CAM_SHAKE_SLOTS; ++i) used += CamShakeSlots()[i].flags & 1;
  EXPECT_EQ(used, 16);  // the 17th was dropped
  CamShakeReset();

  CamShakeStart(1, 0, 5, 2.0f, CAM_SHAKE_X);
  CamShakeStart(2, 0, 5, 5.0f, CAM_SHAKE_Y);
  CamShakeStep();
  EXPECT_EQ(CamShakeAmplitude(), 5.0f);
  EXPECT_EQ(CamShakeAxes(), uint32_t{CAM_SHAKE_X | CAM_SHAKE_Y});
  CamShakeReset();
  CamShakeStart(2, 0, 5, 5.0f, CAM_SHAKE_Y);
  CamShakeStart(1, 0, 5, 2.0f, CAM_SHAKE_X);
  CamShakeStep();
  EXPECT_EQ(CamShakeAxes(), uint32_t{CAM_SHAKE_Y});  // the weaker one after it adds no axes
  CamShakeStop(77);  // no such id
  EXPECT_TRUE(CamShakeSlots()[0].flags & 1);
  CamShakeStop(2);
  EXPECT_FALSE(CamShakeSlots()[0].flags & 1);
}

TEST_F(CameraView, ShakeWaitsShakesAndFrees) {
  // Delay 2, duration 3: two quiet frames, three shaking, freed on the next.
  CamShakeStart(9, 2, 3, 10.0f, CAM_SHAKE_X | CAM_SHAKE_Z);
  const bool shaking[6] = {false, false, true, true, true, false};
  for (bool expected : shaking) {
    CamShakeStep();
    EXPECT_EQ(CamShakeAmplitude() > 0.0f, expected);
  }
  EXPECT_FALSE(CamShakeSlots()[0].flags & 1);
  CamShakeStart(3, 0, 0, 10.0f, CAM_SHAKE_X);  // duration 0: freed without shaking
  CamShakeStep();
  EXPECT_EQ(CamShakeAmplitude(), 0.0f);
  EXPECT_FALSE(CamShakeSlots()[0].flags & 1);
}

TEST_F(CameraView, ShakeMovesEyeAndTargetTogetherUnlessHeld) {
  const CamBlock& b = Look({0, 0, 0, 1}, {0, 0, -100, 1});
  CamShakeStart(1, 0, 10, 4.0f, CAM_SHAKE_Y);
  g_SystemWork->room.gameFlags = 0x10000u;  // shake held off
  CamUpdate();
  EXPECT_EQ(b.eye.y, 0.0f);
  g_SystemWork->room.gameFlags = 0;
  Vec4 eye = b.eye;
  // Pattern steps 1, 2, 3: -1, 1, 2 times the amplitude, along the camera's up axis (world -y).
  for (float step : {-1.0f, 1.0f, 2.0f}) {
    CamUpdate();
    EXPECT_NEAR(b.eye.y - eye.y, -4.0f * step, kTol);
    EXPECT_NEAR(b.target.y - b.eye.y, 0.0f, kTol);  // moved together
    eye = b.eye;
  }
}

}  // namespace

}  // namespace world_view_camera_view_test
