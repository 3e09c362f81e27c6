#include "prog/world/camera/cam_modes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/runtime/draw/room_block.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "world/camera/cam_fixtures.h"

namespace world_camera_cam_modes_test {

namespace {

using namespace camtest;  // the block builders

TEST(CamSplines, PassesThroughEveryKeyAndLocatesAlongTheRail) {
  Setting bent = Keyed(1, CAM_TYPE_RAIL, 5, P(0, 1000, -2000), P(0, 0, 0), P(1000, 0, 0));
  bent.eyes[2].z = -1000;  // a bend in the eye path
  bent.fovs = {40, 50, 60, 50, 40};
  OneSetting r(bent);
  CamSpline s;
  CamSplineBuild(&r.data, r.setting, &s);
  ASSERT_EQ(s.keyCount, 5);
  for (int j = 0; j < 5; ++j) {
    const CamView v = CamSplineEvalAt(&s, static_cast<float>(j));
    EXPECT_NEAR(v.eye.z, bent.eyes[j].z, 0.05f) << j;
    EXPECT_NEAR(v.fov, bent.fovs[j], 0.01f) << j;
  }
  // Moving along the straight target line moves the parameter continuously; beyond the ends the
  // nearest key holds it.
  float last = -1.0f;
  for (float x = -500.0f; x <= 4500.0f; x += 125.0f) {
    const Vec4 q = P(x, 1000, 0);
    CamSplineLocate(&s, &r.data, r.setting, &q);
    const float expected = x < 0 ? 0.0f : (x > 4000 ? 4.0f : x / 1000.0f);
    EXPECT_NEAR(s.parameter, expected, 1e-4f) << x;
    EXPECT_GE(s.parameter, last);
    last = s.parameter;
  }
  // Fewer than two keys build nothing: the old record stays.
  OneSetting one(Keyed(1, CAM_TYPE_RAIL, 1, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0)));
  CamSplineBuild(&one.data, one.setting, &s);
  EXPECT_EQ(s.keyCount, 5);
  const Vec4 q = P(7, 7, 7);
  CamSplineLocate(&s, &one.data, one.setting, &q);
  EXPECT_EQ(s.parameter, 0.0f);  // the one key decides
}

class SettingModes : public camtest::CameraRoom {
 protected:
  void StartWith(const Setting& s) {
    Entry e;
    e.area.points = {P(0, 0, 0)};  // everywhere
    e.setting = 0;
    Start(Block({e}, {s}));
  }
  PadChannel& Pad() { return g_PadChannels[0]; }
};

// Rail-free looks: a short flick down turns to -pi/8, a second keeps it, a flick up centres it.
TEST_F(SettingModes, RailFreeLookFlicks) {
  Place(1000, 0, 0);
  StartWith(Keyed(4, CAM_TYPE_RAIL_FREE, 3, P(0, 1500, -2000), P(0, 0, 0), P(1000, 0, 0)));
  ASSERT_EQ(g_CamController.mode, CAM_MODE_RAIL_FREE);
  auto flick = [&](uint32_t bit) {
    Pad().TRG = bit, Pad().button = bit;
    CamUpdate();
    Pad().TRG = 0, Pad().button = 0;
    CamUpdate();
  };
  const uint32_t down = 0x800000u, up = 0x400000u;
  flick(down);
  EXPECT_FLOAT_EQ(g_CamRailFree.pitch, -kMathPi / 8.0f);
  flick(down);
  EXPECT_FLOAT_EQ(g_CamRailFree.pitch, -kMathPi / 8.0f);
  flick(up);
  EXPECT_FLOAT_EQ(g_CamRailFree.pitch, 0.0f);
  EXPECT_EQ(g_CamRailFree.direction, 0);
  // Held past the hold frames the stick turns the look, within its limit, and it stays on release.
  Pad().TRG = 0x100000u, Pad().button = 0x100000u;
  CamUpdate();
  Pad().TRG = 0;
  Pad().SUB_STICK_X = -100;
  for (int f = 0; f < 30; ++f) CamUpdate();
  EXPECT_FLOAT_EQ(g_CamRailFree.yaw, kMathPi / 4.0f);
  Pad() = PadChannel{};
  CamUpdate();
  EXPECT_FLOAT_EQ(g_CamRailFree.yaw, kMathPi / 4.0f);
  // The camera rides beside the player: the eye keeps the default offset's height.
  EXPECT_NEAR(g_CamController.view.eye.y, 1800.0f, 600.0f);
}

// At a held rail end the camera stands on the floor under the rail point; with no floor there (the
// query answers its no-floor height) it keeps the rail point's height.
TEST_F(SettingModes, RailFreeEndStandsOnTheFloorOrKeepsTheRailHeight) {
  const std::vector<uint8_t> floor = worldtest::HitMesh(worldtest::FloorAndWallBox());
  for (const bool withFloor : {true, false}) {
    HitSystemInit(1, 4, withFloor ? floor.data() : nullptr, withFloor ? static_cast<uint32_t>(floor.size()) : 0);
    Place(3000, 0, 0);  // beyond the last key: the parameter holds the rail's end
    Setting s = Keyed(4, CAM_TYPE_RAIL_FREE, 3, P(0, 500, -800), P(0, 0, 0), P(300, 0, 0));
    s.flags = CAM_SET_RAIL_HOLD_ENDS;
    StartWith(s);
    ASSERT_EQ(g_CamController.mode, CAM_MODE_RAIL_FREE);
    for (int f = 0; f < 3; ++f) CamUpdate();
    EXPECT_EQ(g_CamRailFree.railEnd, 1);
    EXPECT_NEAR(g_CamController.view.eye.y, (withFloor ? 0.0f : 500.0f) + 1800.0f, 0.01f) << withFloor;
    EXPECT_NEAR(g_CamController.view.target.y, 1550.0f, 0.01f);
  }
}

// Orbit: the pitch holds at its upper bound; a yaw passing pi jumps to -pi.
TEST_F(SettingModes, OrbitBoundsAndWrap) {
  Place(0, 0, 0);
  StartWith(Keyed(5, CAM_TYPE_ORBIT, 0, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0)));
  ASSERT_EQ(g_CamController.mode, CAM_MODE_ORBIT);
  Pad().SUB_STICK_X = -127, Pad().SUB_STICK_Y = -127;
  bool wrapped = false;
  for (int f = 0; f < 30; ++f) {
    CamUpdate();
    EXPECT_LE(g_CamOrbit.pitch, kCamOrbitPitchMax);
    EXPECT_LE(g_CamOrbit.yaw, kMathPi);
    EXPECT_GE(g_CamOrbit.yaw, -kMathPi);
    wrapped = wrapped || g_CamOrbit.yaw == -kMathPi;
  }
  EXPECT_EQ(g_CamOrbit.pitch, kCamOrbitPitchMax);
  EXPECT_TRUE(wrapped);
  // Held 0x20: the orbit returns behind the player.
  Pad() = PadChannel{};
  Pad().button = PAD_R1;
  for (int f = 0; f < 200; ++f) CamUpdate();
  EXPECT_NEAR(g_CamOrbit.pitch, 0.0f, 1e-3f);
  EXPECT_NEAR(MathWrapAngle(g_CamOrbit.yaw), 0.0f, 1e-3f);
}

// A setting of an unknown type only changes the bookkeeping: the rail mode goes on, reading no more
// keys than a rail holds, whatever count the setting claims.
TEST_F(SettingModes, UnknownTypeKeepsTheRailWithinItsCapacity) {
  Place(1000, 0, 0);
  Setting odd;
  odd.id = 99, odd.type = 200;
  odd.keyCountOverride = 1000000000;
  Start(Block({AreaOf(0, 1, {P(0, 0, 0)}, 0), AreaOf(0, 2, {P(0, 0, 0)}, 1)},
              {Keyed(3, CAM_TYPE_RAIL, 3, P(0, 1500, -2000), P(0, 0, 0), P(1000, 0, 0)), odd}));
  ASSERT_EQ(g_CamController.mode, CAM_MODE_RAIL);
  CamSetById(99);
  EXPECT_EQ(CamGetCurrentId(), 99);
  EXPECT_EQ(g_CamController.mode, CAM_MODE_RAIL);
  CamUpdate();
  EXPECT_LE(g_CamSpline.parameter, static_cast<float>(CAM_SPLINE_MAX_KEYS - 1));
}

TEST_F(SettingModes, TrackingEyeStaysAndLooksAtThePlayer) {
  Place(500, 0, 500);
  Setting track = Keyed(2, CAM_TYPE_TRACK, 1, P(0, 3000, -3000), P(0, 0, 0), P(0, 0, 0));
  track.flags = CAM_SET_LOOK_GIVEN;
  track.look = Vec4{0, 800, 0, 0};
  StartWith(track);
  for (int f = 0; f < 3; ++f) {
    Place(500.0f + 300.0f * f, 0, 500);
    CamUpdate();
    EXPECT_EQ(g_CamController.view.eye.y, 3000.0f);
    EXPECT_EQ(g_CamController.view.target.x, 500.0f + 300.0f * f);
    EXPECT_EQ(g_CamController.view.target.y, 800.0f);
  }
  EXPECT_FLOAT_EQ(g_CamSmoother.factor, kCamTrackSmoothing);
}

// Entered from a rail area through a link blend, the tracking camera keeps the eye, roll and fov
// shown when it took over (its own first keys stand far away) and only turns after the player.
TEST_F(SettingModes, TrackingTakesTheShownEyeThroughALinkBlend) {
  Place(-1000, 0, 0);
  const Setting rail = Keyed(1, CAM_TYPE_RAIL, 3, P(-3000, 1500, -2000), P(-3000, 0, 0), P(1000, 0, 0));
  Setting track = Keyed(2, CAM_TYPE_TRACK, 1, P(4000, 3000, 4000), P(0, 0, 0), P(0, 0, 0), 30.0f);
  track.rolls = {0.5f};
  Link link;
  link.fromId = 1, link.toId = 2, link.frames = 10;
  Start(Block({AreaOf(0, 1, Square(-5000, -5000, 0, 5000), 0), AreaOf(0, 2, Square(0, -5000, 5000, 5000), 1)},
              {rail, track}, {link}));
  ASSERT_EQ(g_CamController.mode, CAM_MODE_RAIL);
  for (int f = 0; f < 5; ++f) CamUpdate();
  const CamBlock shown = g_CamController.block;
  Place(1000, 0, 0);
  CamUpdate();
  ASSERT_EQ(g_CamController.mode, CAM_MODE_TRACK);
  EXPECT_GT(g_CamController.blendFrames, 0);  // the link's blend runs
  ExpectNear(g_CamController.view.eye, shown.eye);
  EXPECT_EQ(g_CamController.view.fov, shown.fov);
  EXPECT_EQ(g_CamController.view.roll, shown.roll);
  for (int f = 0; f < 90; ++f) {
    CamUpdate();
    ExpectNear(g_CamController.block.eye, shown.eye, 0.5f);
    EXPECT_NEAR(g_CamController.block.fov, shown.fov, 1e-3f);
  }
  EXPECT_NEAR(g_CamController.block.target.x, 1000.0f, 1.0f);  // turned after the player
  EXPECT_NEAR(g_CamController.block.target.y, 1000.0f, 1.0f);
}

}  // namespace

}  // namespace world_camera_cam_modes_test
