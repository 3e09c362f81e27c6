#include "prog/world/camera/cam_movers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "world/camera/cam_fixtures.h"

namespace world_camera_cam_movers_test {

namespace {

using namespace camtest;  // the block builders

TEST(CamViewBlends, ReachTheTargetOnTheLastFrame) {
  CamView b{P(0, 0, 0), P(0, 0, 100), 0.0f, 60.0f}, v{P(800, 80, -800), P(8, 8, 8), 0.4f, 20.0f};
  int32_t n = 4;
  for (int k = 1; k <= 4; ++k) {
    CamViewBlend(&b, v, &n);
    EXPECT_EQ(n, 4 - k);
  }
  EXPECT_EQ(b.eye.x, v.eye.x);
  EXPECT_EQ(b.fov, v.fov);
  EXPECT_EQ(b.roll, v.roll);
  b.eye.x = 5;
  CamViewBlend(&b, v, &n);  // none left: taken at once
  EXPECT_EQ(b.eye.x, v.eye.x);
}

// Setting keys become a camera motion whose samples pass through the keys; one key and equal times
// give flat slopes, not divisions by zero.
TEST(CamMotions, BuiltFromSettingKeys) {
  Setting s = Keyed(6, CAM_TYPE_MOTION, 3, P(0, 1000, 0), P(0, 0, 500), P(300, 0, 0), 30.0f);
  s.times = {0, 10, 10};
  s.fovs = {30, 60, 90};
  OneSetting k(s);
  uint8_t buffer[4096];
  const uint32_t size = CamMotionBuild(&k.data, k.setting, buffer, sizeof buffer);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(CamMotionBuild(&k.data, k.setting, buffer, 40), 0u);  // does not fit
  MotionData motion;
  ASSERT_EQ(MotionDataBind(&motion, buffer, size, "built"), 1);
  EXPECT_EQ(motion.trackCount, 4);
  EXPECT_EQ(motion.frameWord, 10);
  CamMotionMover m(&motion, 0, 0, 0.0f);
  m.Update();
  ExpectNear(m.block.eye, P(0, 1000, 0));
  ExpectNear(m.block.target, P(0, 0, 500));
  EXPECT_NEAR(m.block.fov, 30.0f, 1e-3f);
  for (int f = 1; f <= 10; ++f) m.Update();
  EXPECT_TRUE(std::isfinite(m.block.eye.x));
  EXPECT_NEAR(m.block.eye.x, 600.0f, 0.5f);  // frame 10: the last of the keys at that time

  OneSetting one(Keyed(6, CAM_TYPE_MOTION, 1, P(5, 6, 7), P(0, 0, 0), P(0, 0, 0)));
  const MotionData* single = CamMotionBuildSetting(&one.data, one.setting);
  ASSERT_EQ(single->trackCount, 4);
  CamMotionMover m1(single, 0, 0, 0.0f);
  m1.Update();
  ExpectNear(m1.block.eye, P(5, 6, 7));
}

class MoverRoom : public camtest::CameraRoom {
 protected:
  void SetUp() override {
    CameraRoom::SetUp();
    Start(Block({}, {}, {}, "EMPT"));
  }
};

TEST_F(MoverRoom, ScriptedMotionsAndLoops) {
  Setting s = Keyed(6, CAM_TYPE_MOTION, 2, P(0, 1000, 0), P(0, 0, 500), P(300, 0, 0));
  s.times = {0, 5};
  OneSetting k(s);
  const MotionData motion = *CamMotionBuildSetting(&k.data, k.setting);
  CamPlayScript(&motion, 0.0f, 4);
  EXPECT_TRUE(CamScriptActive());
  EXPECT_TRUE(StatFlagTest(CAM_STAT_SCRIPT_STARTED));
  EXPECT_EQ(g_CamController.blendFrames, 4);
  int frames = 0;
  while (!CamMoveDone() && frames < 100) CamUpdate(), ++frames;
  EXPECT_EQ(frames, 7);  // frames 0 to 5 played, then the end is seen
  EXPECT_EQ(g_CamController.mode, CAM_MODE_STILL);
  CamReturnToArea(0);
  EXPECT_FALSE(CamScriptActive());

  CamPlayScript(&motion, 0.0f, 0);
  dynamic_cast<CamMotionMover*>(g_CamController.mover)->playFlags = MOT_PLAY_LOOP;
  for (int f = 0; f < 40; ++f) CamUpdate();
  EXPECT_FALSE(CamMoveDone());  // a looping motion never ends
  const Mtx44 shift = [] {
    Mtx44 m;
    MtxMakeTranslation(&m, 0, 0, 10000);
    return m;
  }();
  CamMotionSetAttach(&shift);
  CamUpdate();
  EXPECT_GT(g_CamController.view.eye.z, 9000.0f);  // played in the attach matrix's frame
}

TEST_F(MoverRoom, MotionCameraSlots) {
  ModelObject a, b, c, d;
  MotCameraRecord ra, rb, rc, rd;
  ra.blendFrames = 6;
  CamMotionCamAdd(&ra, &a);
  CamMotionCamAdd(&rb, &b);
  CamMotionCamAdd(&rc, &c);
  CamMotionCamAdd(&rd, &d);  // all three slots used: dropped
  EXPECT_EQ(g_CamController.motionCount, 3);
  CamMotionCamAdd(&rd, &a);  // the owner's record replaced
  EXPECT_EQ(g_CamController.motionRecords[0], &rd);
  CamMotionCamRemove(&ra, &a);  // record and owner must both match
  EXPECT_EQ(g_CamController.motionCount, 3);
  CamMotionCamRemove(&rd, &a);
  CamMotionCamRemove(&rc, &c);
  EXPECT_EQ(g_CamController.motionCount, 1);

  // The first owner shows its record's camera; a record with every track absent keeps the view.
  a.motion.camera = &ra;
  CamMotionCamAdd(&ra, &a);
  CamMotionCamRemove(&rb, &b);
  CamUpdate();
  EXPECT_EQ(g_CamController.mode, CAM_MODE_UNIT_MOTION);
  EXPECT_EQ(g_CamController.activeOwner, &a);
  EXPECT_EQ(g_CamController.blendFrames, 5);
  const Vec4 eye = g_CamController.view.eye;
  CamUpdate();
  ExpectNear(g_CamController.view.eye, eye, 0.0f);
  ra.slots[0] = 0;
  ra.vectors[0] = P(100, 200, -300);
  ra.flags = MOT_CAMERA_NO_CLAMP;
  CamUpdate();
  ExpectNear(g_CamController.view.eye, P(100, 200, -300));
  // The motion ends: the camera goes back to the areas (at the next decision) with the saved blend.
  CamMotionCamRemove(&ra, &a);
  CamUpdate();
  EXPECT_EQ(g_CamController.activeOwner, nullptr);
  EXPECT_EQ(g_CamController.areaControl, static_cast<uint32_t>(CAM_AREAS_REAPPLY));
  EXPECT_EQ(g_CamController.blendFrames, 5);
  CamUpdate();
  EXPECT_EQ(g_CamController.mode, CAM_MODE_FOLLOW);
}

TEST_F(MoverRoom, FocusPresetAndObjectViews) {
  Place(0, 0, 0);
  CamFocusPlayerParts(&player_);
  EXPECT_EQ(g_CamController.mode, CAM_MODE_FOCUS);
  CamUpdate();
  ExpectNear(g_CamController.view.eye, P(0, 1650, 40));  // between parts 32 and 33
  ExpectNear(g_CamController.view.target, P(0, 1300, 0));
  EXPECT_EQ(g_CamController.view.fov, 45.0f);

  Mtx44 frame;
  MtxMakeTranslation(&frame, 1000, 0, 0);
  CamStartPresetView(&frame, 1, 0);
  EXPECT_EQ(g_CamController.mode, CAM_MODE_PRESET);
  CamUpdate();
  ExpectNear(g_CamController.view.eye, P(1000, 600, -1020));
  EXPECT_EQ(g_CamController.view.fov, 40.0f);

  CamStartObjectView();  // no door or panel: the offsets over the player
  CamUpdate();
  ExpectNear(g_CamController.view.eye, P(0, 2000, -2000));
  ExpectNear(g_CamController.view.target, P(0, 1250, -300));
  CamReturnToAreaEx();
  EXPECT_TRUE(StatFlagTest(CAM_STAT_FOCUS_RETURNED));
  EXPECT_EQ(g_CamController.mover, nullptr);
}

}  // namespace

namespace {

// The room start runs the first frames itself: a mover they build (a motion area under the player,
// the low camera) lives on.
TEST_F(MoverRoom, MoversBuiltByTheRoomStartLive) {
  Setting s = Keyed(6, CAM_TYPE_MOTION, 2, P(0, 1000, 0), P(0, 0, 500), P(300, 0, 0));
  camtest::Entry e;
  e.area.points = {P(0, 0, 0)};
  e.setting = 0;
  Start(Block({e}, {s}));
  ASSERT_EQ(g_CamController.mode, CAM_MODE_SCRIPT);
  ASSERT_NE(dynamic_cast<CamMotionMover*>(g_CamController.mover), nullptr);
  CamUpdate();
  Crouch(100);
  Start(Block({}, {}, {}, "EMPT"));
  ASSERT_EQ(g_CamController.mode, CAM_MODE_LOW);
  ASSERT_NE(dynamic_cast<CamLowMover*>(g_CamController.mover), nullptr);
  CamUpdate();
}

}  // namespace

}  // namespace world_camera_cam_movers_test
