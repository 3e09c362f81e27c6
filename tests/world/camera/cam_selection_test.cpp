// The area decision on the controller: hysteresis, priority areas, the set change, one-time areas and
// the return to the follow camera.
#include <gtest/gtest.h>

#include "prog/world/camera/cam_areas.h"
#include "prog/world/camera/cam_controller.h"
#include "world/camera/cam_fixtures.h"

namespace world_camera_cam_selection_test {

namespace {

using namespace camtest;  // the block builders

Setting Fixed(uint8_t id) { return Keyed(id, CAM_TYPE_FIXED, 1, P(0, 2000, -3000), P(0, 0, 0), P(0, 0, 0)); }

class AreaSelection : public camtest::CameraRoom {
 protected:
  int At(float x, float z) {
    Place(x, z, 0);
    CamUpdate();
    return CamGetCurrentId();
  }
};

// A (x 0 to 2000) and B (x 1000 to 3000) overlap; C, a priority area, sits inside the overlap.
TEST_F(AreaSelection, HysteresisAndPriority) {
  Place(500, 0, 0);
  Start(Block({AreaOf(1, 1, Square(0, -1000, 2000, 1000), 0), AreaOf(1, 2, Square(1000, -1000, 3000, 1000), 1),
               AreaOf(1, 3, Square(1400, -100, 1600, 100), 2, CAM_AREA_CALM | CAM_AREA_PRIORITY)},
              {Fixed(1), Fixed(2), Fixed(3)}));
  EXPECT_EQ(CamGetCurrentId(), 1);
  EXPECT_EQ(At(1200, 500), 1);   // in both: the current area holds
  EXPECT_EQ(At(2500, 500), 2);   // A left: the first eligible area
  EXPECT_EQ(At(1200, 500), 2);   // back in both: B holds
  EXPECT_EQ(At(1500, 0), 3);     // the priority area wins over the current one
  EXPECT_EQ(At(1500, 0), 3);
  EXPECT_EQ(At(1200, 500), 1);   // out of C: the first eligible area in data order
  EXPECT_EQ(CamGetCurrentGroup(), 1);
  // An area without a setting is never applied; selection off keeps the camera.
  g_CamController.areaControl |= CAM_AREAS_OFF;
  EXPECT_EQ(At(2500, 500), 1);
}

TEST_F(AreaSelection, SetChangeReappliesAndOneTimeAreasClose) {
  Place(500, 0, 0);
  Start(Block({AreaOf(1, 1, Square(0, -1000, 2000, 1000), 0, CAM_AREA_CALM | CAM_AREA_ALERT | CAM_AREA_ONE_TIME),
               AreaOf(1, 2, Square(2000, -1000, 4000, 1000), 1)},
              {Fixed(1), Fixed(2)}));
  EXPECT_EQ(At(600, 0), 1);
  EXPECT_EQ(CamWasApplied(), 0);
  g_CamController.areaControl |= CAM_AREAS_FORCE_ALERT;  // the alert set: the same setting again
  EXPECT_EQ(At(600, 0), 1);
  EXPECT_EQ(CamWasApplied(), 1);
  EXPECT_EQ(g_CamController.areaSet, CAM_SET_ALERT);
  g_CamController.areaControl &= ~CAM_AREAS_FORCE_ALERT;
  EXPECT_EQ(At(700, 0), 1);
  EXPECT_EQ(CamWasApplied(), 1);  // back to calm; re-applied, the one-time area stays open

  EXPECT_EQ(At(3000, 0), 2);      // leaving the one-time area closes it
  EXPECT_EQ(At(600, 0), -1);
  CamAreaSetState(1, 1, CAM_AREA_ENABLED);
  EXPECT_EQ(At(600, 0), 1);
}

// Leaving every area from a follow setting starts a 10-frame follow transition; with a re-apply
// pending the follow camera snaps instead.
TEST_F(AreaSelection, LeavingEveryArea) {
  Setting follow;
  follow.id = 8, follow.type = CAM_TYPE_FOLLOW;
  Place(500, 0, 0);
  Start(Block({AreaOf(1, 1, Square(0, -1000, 2000, 1000), 0)}, {follow}));
  CamFollow& f = g_CamController.follow;
  EXPECT_EQ(At(600, 0), 8);
  EXPECT_EQ(g_CamController.mode, CAM_MODE_FOLLOW);
  EXPECT_EQ(At(5000, 0), -1);
  EXPECT_EQ(g_CamController.mode, CAM_MODE_FOLLOW);
  EXPECT_TRUE(f.flags & CAM_FOLLOW_BLENDING);
  EXPECT_EQ(f.transitionFrames, 10);
  EXPECT_EQ(f.transitionCounter, 9);  // one row step of the transition has run
  EXPECT_EQ(f.snap, 0);

  EXPECT_EQ(At(600, 0), 8);
  CamReturnToArea(0);  // a re-apply pending: leaving now snaps
  EXPECT_EQ(At(5000, 0), -1);
  EXPECT_EQ(g_CamController.step, 0);
  EXPECT_EQ(g_CamSmoother.flags & CAM_SMOOTH_SNAP, 0u);  // taken by this frame's smoothing
  EXPECT_EQ(g_CamSmoother.output.eye.x, g_CamController.follow.view.eye.x);
}

TEST_F(AreaSelection, SetByIdFreezeAndRoomsWithoutAreas) {
  Place(500, 0, 0);
  Start(Block({AreaOf(1, 1, Square(0, -1000, 2000, 1000), 0), AreaOf(1, 2, Square(5000, 5000, 6000, 6000), 1)},
              {Fixed(1), Fixed(2)}));
  CamSetById(2);  // applied at once and published in the same update
  EXPECT_EQ(CamGetCurrentId(), 2);
  EXPECT_TRUE(g_CamController.areaControl & CAM_AREAS_OFF);
  CamUpdate();
  EXPECT_FLOAT_EQ(g_SystemWork->camera.eye.y, 2000.0f);
  CamSetById(77);  // no such id: nothing changes
  EXPECT_EQ(CamGetCurrentId(), 2);
  EXPECT_EQ(At(500, 0), 2);  // selection stays off
  CamReturnToArea(0);
  EXPECT_EQ(CamGetCurrentId(), 1);
  CamFreeze();
  EXPECT_EQ(g_CamController.mode, CAM_MODE_STILL);

  // "EMPT" and a refused block put the room on the follow camera; no block switches the controller off.
  for (const char* magic : {"EMPT", "XXXX"}) {
    SCOPED_TRACE(magic);
    Start(Block({}, {}, {}, magic));
    EXPECT_EQ(g_CamController.mode, CAM_MODE_FOLLOW);
    EXPECT_TRUE(g_CamController.state & CAM_CTRL_ON);
    EXPECT_TRUE(g_CamController.areaControl & CAM_AREAS_FOLLOW_ONLY);
  }
  CamDataInstall(nullptr, 0);
  CamInitRoom();
  EXPECT_EQ(g_CamController.state, 0);
  EXPECT_EQ(CamControllerBlock(), nullptr);
}

// A fixed camera keeps its view after its first frame while the player moves.
TEST_F(AreaSelection, FixedCameraHoldsItsView) {
  Place(500, 0, 0);
  Start(Block({AreaOf(1, 1, Square(0, -1000, 2000, 1000), 0)}, {Fixed(1)}));
  EXPECT_EQ(g_CamController.mode, CAM_MODE_STILL);
  const Vec4 eye = g_SystemWork->camera.eye;
  At(1900, 900);
  EXPECT_EQ(g_SystemWork->camera.eye.x, eye.x);
  EXPECT_EQ(g_SystemWork->camera.eye.z, eye.z);
  EXPECT_FLOAT_EQ(eye.y, 2000.0f);
}

}  // namespace

}  // namespace world_camera_cam_selection_test
