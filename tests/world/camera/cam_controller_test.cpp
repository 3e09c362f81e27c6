#include "prog/world/camera/cam_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_areas.h"
#include "prog/world/camera/cam_first_person.h"
#include "prog/world/camera/cam_modes.h"
#include "prog/world/camera/cam_movers.h"
#include "prog/world/camera/cam_player.h"
#include "world/camera/cam_fixtures.h"

namespace world_camera_cam_controller_test {

namespace {

using namespace camtest;  // the block builders

class CameraFrames : public camtest::CameraRoom {
 protected:
  // Two areas side by side: A (x 0 to 2000) rides a rail, B (x 2000 to 4000) plays a camera motion from
  // its keys; leaving A for B blends over 8 frames.
  std::vector<uint8_t> TwoAreas() {
    Setting rail = Keyed(10, CAM_TYPE_RAIL, 3, P(0, 1500, -2000), P(0, 0, 0), P(1000, 0, 0));
    Setting motion = Keyed(20, CAM_TYPE_MOTION, 3, P(2000, 1000, -1500), P(2000, 0, 0), P(1000, 0, 0), 40.0f);
    motion.times = {0, 10, 20};
    return Block({AreaOf(0, 1, Square(0, -1000, 2000, 1000), 0), AreaOf(0, 2, Square(2000, -1000, 4000, 1000), 1)},
                 {rail, motion}, {{CAM_LINK_BLEND, 0, 1, 0, 2, 8}});
  }
  void Frame(float x) {
    Place(x, 0, 0);
    CamUpdate();
  }
  const CamBlock& Published() const { return g_SystemWork->camera; }
};

// A scripted walk through both areas and out, checked frame by frame: the setting, the mode, the blend
// frames left and the published camera.
TEST_F(CameraFrames, WalkThroughTwoAreas) {
  Place(500, 0, 0);
  Start(TwoAreas());
  CamController& c = g_CamController;
  EXPECT_EQ(CamGetCurrentId(), 10);
  EXPECT_EQ(c.mode, CAM_MODE_RAIL);
  EXPECT_EQ(c.blendFrames, 0);
  // The first rail frame is taken unsmoothed: the rail point at the player's look point.
  ExpectNear(Published().eye, P(500, 1500, -2000));
  ExpectNear(Published().target, P(500, 0, 0));

  float lastX = Published().eye.x;
  for (int f = 1; f <= 6; ++f) {
    SCOPED_TRACE(f);
    Frame(500.0f + 250.0f * f);
    EXPECT_EQ(CamGetCurrentId(), 10);
    EXPECT_EQ(CamWasApplied(), 0);
    EXPECT_NEAR(g_CamSpline.parameter, (500.0f + 250.0f * f) / 1000.0f, 1e-4f);
    EXPECT_GT(Published().eye.x, lastX);  // smoothed after the player
    EXPECT_LT(Published().eye.x, 500.0f + 250.0f * f);
    lastX = Published().eye.x;
    ExpectNear(Published().eye, c.block.eye);
  }

  // Into B: the link's 8-frame blend starts from the rail's view and ends exactly on the motion's.
  Frame(2250);
  EXPECT_EQ(CamWasApplied(), 1);
  EXPECT_EQ(CamGetCurrentId(), 20);
  EXPECT_EQ(c.mode, CAM_MODE_SCRIPT);
  EXPECT_EQ(c.blendFrames, 7);
  EXPECT_FALSE(CamMoveDone());
  for (int f = 8; f <= 27; ++f) {
    SCOPED_TRACE(f);
    Frame(2500);
    EXPECT_EQ(c.blendFrames, f <= 14 ? 14 - f : 0);
    EXPECT_EQ(c.mode, CAM_MODE_SCRIPT);
    EXPECT_FALSE(CamMoveDone());
    ExpectNear(Published().eye, c.blended.eye);  // the mover's view is not smoothed
    if (f == 14) ExpectNear(c.blended.eye, c.view.eye, 0.0f);
    if (f == 17) ExpectNear(Published().eye, P(3000, 1000, -1500));  // motion frame 10: key 1
  }
  Frame(2500);  // the motion ends: the view stays
  EXPECT_TRUE(CamMoveDone());
  EXPECT_EQ(c.mode, CAM_MODE_STILL);
  EXPECT_EQ(c.mover, nullptr);
  EXPECT_FLOAT_EQ(Published().fov, 40.0f);
  const Vec4 held = Published().eye;
  Frame(3500);
  ExpectNear(Published().eye, held, 0.0f);

  // Out of every area: the follow camera.
  Frame(5000);
  EXPECT_EQ(CamGetCurrentId(), -1);
  EXPECT_EQ(CamGetCurrentGroup(), -1);
  EXPECT_EQ(c.mode, CAM_MODE_FOLLOW);
}

// Crouching to 500 above the feet takes the low camera with a 3-frame blend; rising returns through a
// full re-decision with a 30-frame blend.
TEST_F(CameraFrames, LowCameraEntryAndExit) {
  Place(500, 0, 0);
  Start(TwoAreas());
  CamController& c = g_CamController;
  Crouch(600);
  Frame(500);
  EXPECT_EQ(c.mode, CAM_MODE_RAIL);
  Crouch(500);
  Frame(500);
  EXPECT_EQ(c.mode, CAM_MODE_LOW);
  EXPECT_EQ(c.blendFrames, 2);
  EXPECT_NE(dynamic_cast<CamLowMover*>(c.mover), nullptr);
  Frame(500);
  Frame(500);
  EXPECT_EQ(c.blendFrames, 0);
  EXPECT_EQ(c.mode, CAM_MODE_LOW);
  const auto* low = dynamic_cast<CamLowMover*>(c.mover);
  ASSERT_NE(low, nullptr);
  ASSERT_TRUE(low->part == ModelGetJoint(&player_, 1) || low->part == ModelGetJoint(&player_, 2));
  ExpectNear(c.view.target, P(low->part->world.at(3, 0), low->part->world.at(3, 1), low->part->world.at(3, 2)));

  Crouch(1200);
  Frame(500);
  EXPECT_EQ(c.mode, CAM_MODE_LOW);
  EXPECT_EQ(c.blendFrames, 29);
  EXPECT_EQ(c.areaControl, static_cast<uint32_t>(CAM_AREAS_REAPPLY));
  Frame(500);
  EXPECT_EQ(CamWasApplied(), 1);  // the same setting, applied again
  EXPECT_EQ(c.mode, CAM_MODE_RAIL);
  EXPECT_EQ(c.blendFrames, 28);
}

// The crouched look takes the low camera at once, before the pose has dropped; a second start leaves the
// running one alone, and a player-driven view keeps the camera.
TEST_F(CameraFrames, TheCrouchViewTakesTheLowCameraAtOnce) {
  Place(500, 0, 0);
  Start(TwoAreas());
  CamController& c = g_CamController;
  Crouch(500);
  CamCrouchViewStart();
  EXPECT_EQ(c.mode, CAM_MODE_LOW);
  EXPECT_EQ(c.blendFrames, 3);
  const CamMover* mover = c.mover;
  ASSERT_NE(dynamic_cast<const CamLowMover*>(mover), nullptr);
  Frame(500);
  CamCrouchViewStart();
  EXPECT_EQ(c.mover, mover);
  EXPECT_EQ(c.blendFrames, 2);

  CamReturnToAreaClear();
  Crouch(1200);
  Frame(500);
  Frame(500);
  ASSERT_NE(c.mode, CAM_MODE_LOW);
  StatFlagSet(CAM_STAT_PLAYER_VIEW);
  CamCrouchViewStart();
  EXPECT_NE(c.mode, CAM_MODE_LOW);
  StatFlagClear(CAM_STAT_PLAYER_VIEW);
}

// A player without its skeleton (its package did not load) reads every part at its feet: that is no
// crouch, and the area's camera stays.
TEST_F(CameraFrames, APlayerWithoutPartsNeverTakesTheLowCamera) {
  Place(500, 0, 0);
  Start(TwoAreas());
  ModelReleaseParts(&player_);
  ASSERT_EQ(ModelGetJoint(&player_, 1), nullptr);
  Frame(500);
  Frame(500);
  EXPECT_EQ(g_CamController.mode, CAM_MODE_RAIL);
}

TEST_F(CameraFrames, OverrideIsIgnoredInTheFrameOfAReturn) {
  Place(500, 0, 0);
  Start(TwoAreas());
  CamBlock custom{};
  const Vec4 eye = P(9, 9, 9), target = P(0, 0, 100);
  CamBlockSet(&custom, &eye, &target, 0.0f, 30.0f);
  CamSetOverride(&custom);
  CamUpdate();
  ExpectNear(Published().eye, P(9, 9, 9), 0.0f);
  CamSetOverride(&custom);
  CamReturnToArea(0);
  CamUpdate();
  ExpectNear(Published().eye, g_CamController.block.eye, 0.0f);
  CamUpdate();  // set once, shown for one frame only
  ExpectNear(Published().eye, g_CamController.block.eye, 0.0f);
  CamSetOverride(&custom);
  CamUpdate();
  ExpectNear(Published().eye, P(9, 9, 9), 0.0f);
}

}  // namespace

}  // namespace world_camera_cam_controller_test
