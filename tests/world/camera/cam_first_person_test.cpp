#include "prog/world/camera/cam_first_person.h"

#include <gtest/gtest.h>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/seam/world_player_port.h"
#include "world/camera/cam_fixtures.h"

namespace world_camera_cam_first_person_test {

namespace {

using namespace camtest;  // the block builders

class FirstPerson : public camtest::CameraRoom {
 protected:
  void SetUp() override {
    CameraRoom::SetUp();
    Place(0, 0, 0);
    Start(camtest::Block({}, {}, {}, "EMPT"));
  }
  PadChannel& Pad() { return g_PadChannels[0]; }
};

// The scope's textures are the weapon data's slot 3, loaded with the slot's length (the checked load:
// a block without its length registers nothing).
TEST_F(FirstPerson, TheScopeLoadsItsTexturesWithTheSlotsLength) {
  struct Weapon final : WorldPlayerLeast {
    bool askedLength = false;
    const uint8_t* WeaponDataSlot(uint32_t slot, uint32_t* length) override {
      if (slot == 3) askedLength = length != nullptr;
      return nullptr;
    }
  } weapon;
  WorldPlayerPortBind(&weapon);
  CamScopeOverlay scope;
  scope.Load(0);
  WorldPlayerPortBind(nullptr);
  EXPECT_TRUE(weapon.askedLength);
}

TEST_F(FirstPerson, ScopeZoomAndTurnSpeed) {
  for (const auto& c : {std::pair<int, float>{0, 9.0f}, {1, 3.0f}}) {
    SCOPED_TRACE(c.first);
    g_SystemWork->game.weaponId = 9;
    g_SystemWork->game.weaponVariant = static_cast<uint8_t>(c.first);
    CamEventStart(nullptr, nullptr);
    ASSERT_EQ(g_CamController.mode, CAM_MODE_SCOPE);
    EXPECT_TRUE(StatFlagTest(CAM_STAT_SCOPE_VIEW));
    EXPECT_TRUE(g_SystemWork->stopFlags & kCamStopPlayer);
    EXPECT_EQ(g_CamScopeDisplay.texture, 154);
    auto* scope = dynamic_cast<CamEventMover*>(g_CamController.mover);
    ASSERT_NE(scope, nullptr);

    // Without the held bit neither the zoom nor the aim moves.
    Pad().SUB_STICK_Y = 100, Pad().STICK_X = 50;
    CamUpdate();
    EXPECT_EQ(scope->zoom, 0.0f);
    EXPECT_EQ(player_.rotation.y, 0.0f);
    EXPECT_FLOAT_EQ(g_SystemWork->camera.fov, 45.0f);

    Pad().button = PAD_SELECT;
    Pad().STICK_X = 0;
    for (int f = 0; f < 20; ++f) CamUpdate();
    EXPECT_EQ(scope->zoom, 1.0f);  // held within [0, 1]
    EXPECT_FLOAT_EQ(scope->block.fov, c.second);
    EXPECT_FLOAT_EQ(g_SystemWork->camera.fov, c.second);

    // At full zoom the stick turns at a tenth of its unzoomed speed.
    Pad().SUB_STICK_Y = 0, Pad().STICK_X = 50;
    const float before = player_.rotation.y;
    CamUpdate();
    EXPECT_NEAR(player_.rotation.y - before, 50 * 0.1f * -0.05f * 0.017453292f, 1e-7f);
    Pad().SUB_STICK_Y = -100, Pad().STICK_X = 0;
    for (int f = 0; f < 20; ++f) CamUpdate();
    EXPECT_EQ(scope->zoom, 0.0f);

    CamEventStart(nullptr, nullptr);  // ignored while the scope view is on
    EXPECT_EQ(g_CamController.mover, scope);
    CamReturnIfOverride();
    EXPECT_FALSE(StatFlagTest(CAM_STAT_SCOPE_VIEW));
    EXPECT_FALSE(g_SystemWork->stopFlags & kCamStopPlayer);
    EXPECT_EQ(g_CamScopeDisplay.shown, 0);
    EXPECT_EQ(g_CamController.mover, nullptr);
    EXPECT_EQ(g_CamController.mode, CAM_MODE_FOLLOW);
    Pad() = PadChannel{};
    player_.rotation.y = 0.0f;
  }
}

TEST_F(FirstPerson, ScopeSavesZoomAndPitchAcrossAScreen) {
  CamEventStart(nullptr, nullptr);
  auto* scope = dynamic_cast<CamEventMover*>(g_CamController.mover);
  ASSERT_NE(scope, nullptr);
  scope->zoom = 0.5f;
  scope->angles.x = 0.25f;
  CamEventSaveView();
  scope->zoom = 0.0f;
  CamEventRestoreView();
  EXPECT_EQ(scope->zoom, 0.5f);
  EXPECT_EQ(scope->angles.x, 0.25f);
  EXPECT_EQ(scope->fade.length, 5.0f);
  Vec4 eye{}, target{};
  CamEventGetEye(&eye, &target);
  EXPECT_EQ(eye.x, scope->block.eye.x);
}

// The look view turns within its limits and stops exactly on them.
TEST_F(FirstPerson, LookViewStopsAtItsLimits) {
  const Vec4 eye = P(0, 1600, 0), target = P(0, 1600, 1000);
  CamStartOverlayView(&eye, &target, nullptr, nullptr);
  ASSERT_EQ(g_CamController.mode, CAM_MODE_LOOK_VIEW);
  EXPECT_TRUE(StatFlagTest(CAM_STAT_OVERLAY_VIEW));
  auto* look = dynamic_cast<CamOverlayMover*>(g_CamController.mover);
  ASSERT_NE(look, nullptr);
  for (int8_t x : {int8_t{127}, int8_t{-127}}) {
    Pad().STICK_X = x;
    for (int f = 0; f < 400; ++f) CamUpdate();
    EXPECT_EQ(look->yaw, x > 0 ? -kCamLookLimit : kCamLookLimit);
  }
  Pad().STICK_X = 0;
  Pad().STICK_Y = 127;
  for (int f = 0; f < 400; ++f) CamUpdate();
  EXPECT_EQ(look->pitch, -kCamLookLimit);
  CamOverlaySetLimits(-0.5f, 0.5f, -0.25f, 0.25f);
  Pad().STICK_Y = -127;
  for (int f = 0; f < 400; ++f) CamUpdate();
  EXPECT_EQ(look->pitch, 0.5f);  // pitch runs within the negated limits

  Pad().SUB_STICK_Y = 127;  // the look view zooms without a button
  for (int f = 0; f < 20; ++f) CamUpdate();
  EXPECT_FLOAT_EQ(look->block.fov, 3.0f);
  EXPECT_EQ(CamZoomReadout(3.0f), 16);
  EXPECT_EQ(CamZoomReadout(45.0f), 1);
  CamReturnToAreaClear();
  EXPECT_FALSE(StatFlagTest(CAM_STAT_OVERLAY_VIEW));
  EXPECT_EQ(g_CamController.mover, nullptr);
}

// A start over a live view ends that view first: the look overlay lets go of the screen.
TEST_F(FirstPerson, StartsEndTheViewTheyReplace) {
  CamStartOverlayView(nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(g_SystemWork->room.gameFlags & CAM_GAME_LOOK_OVERLAY);
  CamStartObjectView();
  EXPECT_FALSE(g_SystemWork->room.gameFlags & CAM_GAME_LOOK_OVERLAY);
  EXPECT_EQ(g_CamController.mode, CAM_MODE_OBJECT);
  CamStartOverlayView(nullptr, nullptr, nullptr, nullptr);
  CamEventStart(nullptr, nullptr);
  EXPECT_FALSE(g_SystemWork->room.gameFlags & CAM_GAME_LOOK_OVERLAY);
  EXPECT_NE(dynamic_cast<CamEventMover*>(g_CamController.mover), nullptr);
}

// The filter rises while the zoom changes and falls within 5 frames after it stops.
TEST(CamFades, RiseHoldAndFall) {
  CamFade f{1, 30, 30.0f, 255};
  f.Step(false);
  EXPECT_EQ(f.counter, 29);
  f = CamFade{0, 0, 5.0f, 220};
  for (int i = 1; i <= 5; ++i) f.Step(true);
  EXPECT_EQ(f.state, 1);
  f.Step(true);
  EXPECT_EQ(f.counter, 5);
  for (int i = 0; i < 5; ++i) f.Step(false);
  EXPECT_EQ(f.state, 1);
  EXPECT_EQ(f.counter, 0);
  f.Step(false);
  EXPECT_EQ(f.state, 0);
  EXPECT_EQ(f.length, 5.0f);
}

TEST(CamLookHeadings, MarksOfTheCompass) {
  // Looking along +z the back axis is -z: heading 1.5 half turns.
  EXPECT_NEAR(CamLookHeading(Vec4{0, 0, -1, 0}), 1.5f, 1e-5f);
  EXPECT_NEAR(CamLookHeading(Vec4{-1, 0, 0, 0}), 1.0f, 1e-5f);
  EXPECT_NEAR(CamZoomFov(0.5f, 9.0f), 27.0f, 1e-5f);
}

}  // namespace

}  // namespace world_camera_cam_first_person_test
