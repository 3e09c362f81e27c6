#include "prog/world/camera/cam_follow.h"

#include <gtest/gtest.h>

#include "prog/world/collision/hit_system.h"
#include "world/camera/cam_fixtures.h"

namespace world_camera_cam_follow_test {

namespace {

using namespace camtest;  // the block builders

Mtx44 Identity() {
  Mtx44 m;
  MtxUnit(&m);
  return m;
}

class FollowCamera : public camtest::CameraRoom {
 protected:
  void SetUp() override {
    CameraRoom::SetUp();
    Start(camtest::Block({}, {}, {}, "EMPT"));
    f_.active = CamWalkPreset(0);
    f_.CalcEye(Identity());  // the reset's transition flag clears
  }
  CamFollow& f_ = g_CamController.follow;
};

TEST_F(FollowCamera, VerticalInputBlendsTheRows) {
  const CamPreset& w = *CamWalkPreset(0);
  f_.vertical = 0.0f;
  ExpectNear(f_.CalcEye(Identity()).eye, w.rows[1].eye);
  f_.vertical = 1.0f;
  ExpectNear(f_.CalcEye(Identity()).eye, w.rows[0].eye);
  f_.vertical = -0.5f;
  const CamPresetRow r = f_.CalcEye(Identity());
  ExpectNear(r.look, P(0.5f * w.rows[2].look.x + 0.5f * w.rows[1].look.x, 0.5f * w.rows[2].look.y + 0.5f * w.rows[1].look.y,
                       0.5f * w.rows[2].look.z + 0.5f * w.rows[1].look.z));
  EXPECT_EQ(r.fov, w.rows[1].fov);
}

// A 10-frame transition keeps 9/10, 8/10 ... 0 of the previous preset on the following frames.
TEST_F(FollowCamera, TransitionFromTheSnapshot) {
  CamFollowLoadPresets(CamAimPreset(0), CamWalkPreset(1));
  f_.previous = CamWalkPreset(CAM_PRESET_SNAPSHOT_WALK);
  f_.vertical = 0.0f;
  f_.StartTransition(10);
  const Vec4 from = CamWalkPreset(1)->rows[1].eye, to = CamWalkPreset(0)->rows[1].eye;
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    const CamPresetRow r = f_.CalcEye(Identity());
    const float share = (10 - k) / 10.0f;
    EXPECT_FLOAT_EQ(f_.fraction, share);
    ExpectNear(r.eye, P(share * from.x + (1 - share) * to.x, share * from.y + (1 - share) * to.y,
                        share * from.z + (1 - share) * to.z));
  }
  EXPECT_FALSE(f_.flags & CAM_FOLLOW_BLENDING);
}

TEST_F(FollowCamera, StickInputAndItsDecay) {
  f_.vertical = 1.0f, f_.horizontal = 0.5f;
  f_.UpdateStick();
  EXPECT_FLOAT_EQ(f_.vertical, 0.9f);
  EXPECT_FLOAT_EQ(f_.horizontal, 0.45f);
  g_PadWork.SUB_STICK_Y = 118, g_PadWork.SUB_STICK_X = 59;
  f_.UpdateStick();
  EXPECT_FLOAT_EQ(f_.vertical, 1.0f);
  EXPECT_FLOAT_EQ(f_.horizontal, -1.0471976f);
  g_OptionWork->optionBits = kCamOptionInvert;
  f_.UpdateStick();
  EXPECT_FLOAT_EQ(f_.vertical, -1.0f);
}

TEST_F(FollowCamera, RowNormalisation) {
  CamPresetRow pushed{P(0, 0, -1000), P(0, 0, -500), P(0, 0, 1000), 0, 50};
  CamFollowNormaliseRow(&pushed);
  ExpectNear(pushed.pivot, P(0, 0, -320));
  CamPresetRow beyond{P(0, 0, -1000), P(0, 0, -100), P(0, 0, 1000), 0, 50};
  CamFollowNormaliseRow(&beyond);
  ExpectNear(beyond.pivot, P(0, 0, -100));
  CamPresetRow flat{P(0, 0, -1000), P(100, 0, -1000), P(0, 0, 1000), 0, 50};  // no z change: no division
  CamFollowNormaliseRow(&flat);
  ExpectNear(flat.pivot, P(100, 0, -1000));
  CamPresetRow none{P(5, 5, 5), P(5, 5, 5), P(0, 0, 0), 0, 50};
  CamFollowNormaliseRow(&none);
  ExpectNear(none.pivot, P(5, 5, 5));
  // Every built-in pivot ends on or in front of the plane.
  for (int i = 0; i < CAM_AIM_PRESETS; ++i)
    for (int r = 0; r < 3; ++r) EXPECT_GE(CamAimPreset(i)->rows[r].pivot.z, -320.001f) << i << " " << r;
}

TEST_F(FollowCamera, PresetChoiceByClassAndWeapon) {
  const struct {
    uint8_t cls;
    uint32_t weapon;
    uint8_t variant;
    uint8_t index;
  } cases[] = {{0, 8, 0, 1}, {0, 8, 2, 0}, {0, 16, 0, 1}, {2, 46, 0, 3}, {0, 31, 0, 2}, {0, 99, 0, 0},
               {3, 11, 0, 6}, {3, 11, 2, 5}, {3, 48, 0, 8}, {3, 1, 0, 5}, {4, 16, 0, 10}, {4, 1, 0, 9},
               {5, 1, 0, 13}, {1, 1, 0, 4}};
  for (const auto& c : cases) {
    g_SystemWork->game.weaponVariant = c.variant;
    EXPECT_EQ(CamFollowAimIndex(c.cls, c.weapon), c.index) << int{c.cls} << " " << c.weapon;
  }
  const uint8_t classes[6] = {0, 2, 3, 0, 4, 5};
  for (uint8_t kind = 0; kind < 6; ++kind) {
    g_SystemWork->game.playerKind = kind;
    EXPECT_EQ(CamFollowClass(), classes[kind]) << int{kind};
  }
  g_SystemWork->game.playerKind = 3;  // class 0: walk preset 0, class 2: walk preset 2
  f_.UseDefaultPresets();
  f_.SelectPreset();
  EXPECT_EQ(f_.walkPreset, CamWalkPreset(0));
}

// A wall between the pivot and the eye pulls the eye to the nearest of the three line hits.
TEST_F(FollowCamera, WallsPullTheEyeIn) {
  const auto room = worldtest::HitMesh(worldtest::FloorAndWallBox());  // a box at x 200 to 400, z -100 to 100
  ASSERT_EQ(HitSystemInit(0, 4, room.data(), static_cast<uint32_t>(room.size())), 1);
  const CamPresetRow row{P(300, 100, -1000), P(300, 100, 300), P(300, 100, 1000), 0.0f, 50.0f};
  const CamView v = f_.Resolve(row, Identity());
  // The side tests hit the box's face at z 100 and are pulled toward the pivot by the near distance.
  ExpectNear(v.eye, P(300, 100, 100 + g_ViewNear), 0.05f);
  ExpectNear(v.target, row.look);
  // In the open the eye stays.
  const CamPresetRow open{P(-600, 100, -1000), P(-600, 100, 300), P(-600, 100, 1000), 0.0f, 50.0f};
  ExpectNear(f_.Resolve(open, Identity()).eye, open.eye);
}

}  // namespace

}  // namespace world_camera_cam_follow_test
