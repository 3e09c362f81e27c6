// The item showcase: what it changes on the borrowed model and puts back, and the examine view's zoom.
#include "prog/scenario/showcase/showcase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "scenario/scene_fixture.h"

namespace scenario_showcase_showcase_test {

namespace {

using scene_test::Recorded;

class ShowcaseTest : public scene_test::SceneTest {};

TEST_F(ShowcaseTest, RestorePutsBackThePlacementFlagsAndColours) {
  static const ShowcasePose kPoses[] = {{20, {90.0f, 0.0f, 0.0f}, 0, 0}};
  ShowcasePoseTablesSet(kPoses, 1, nullptr, 0);
  ModelObject* model = player_;
  const Vec4 place{100.0f, 200.0f, 300.0f, 1.0f};
  Place(model, place, 0.5f);
  const uint32_t flags = model->flags;
  ShowcaseBegin(20, model, SHOWCASE_PICKUP);
  EXPECT_NE(model->position.x, place.x);
  EXPECT_NEAR(model->rotation.x, 90.0f * 0.017453292f, 1e-4);
  EXPECT_EQ(Recorded().effects, (std::vector<std::pair<int, int>>{{213, 20}}));
  for (int i = 0; i < 30; ++i) ShowcaseFrame();
  ShowcaseEnd();
  ShowcaseRestore();
  EXPECT_EQ(model->flags, flags);
  EXPECT_FLOAT_EQ(model->position.x, 100.0f);
  EXPECT_FLOAT_EQ(model->position.z, 300.0f);
  EXPECT_FLOAT_EQ(model->rotation.y, 0.5f);
  ShowcasePoseTablesSet(nullptr, 0, nullptr, 0);
}

// The pickup view holds the item on the game camera's line of sight, nearer through a wider field of
// view, so that the room's camera shows it wherever it looks; the examine view keeps it at the origin
// the item screens' camera looks at.
TEST_F(ShowcaseTest, ThePickupViewHoldsTheItemInFrontOfTheGameCamera) {
  struct Case {
    Vec4 eye, target;
    float fov;
    int mode;
    Vec4 want;
  };
  const float wide = 5000.0f * std::tan(10.0f * 0.017453292f) / std::tan(30.0f * 0.017453292f);
  const Case cases[] = {
      {{-90000, 1800, -3000, 1}, {-90000, 1800, -3010, 1}, 20.0f, SHOWCASE_PICKUP, {-90000, 1800, -8000, 1}},
      {{100, 0, 0, 1}, {200, 0, 0, 1}, 60.0f, SHOWCASE_PICKUP, {100 + wide, 0, 0, 1}},
      {{100, 0, 0, 1}, {200, 0, 0, 1}, 60.0f, SHOWCASE_SPECIAL, {100 + wide, 0, 0, 1}},
      // No line of sight, or a field of view that is none: the origin, the screens' distance.
      {{5, 5, 5, 1}, {5, 5, 5, 1}, 20.0f, SHOWCASE_PICKUP, {0, 0, 0, 1}},
      {{0, 0, 0, 1}, {0, -1, 0, 1}, 0.0f, SHOWCASE_PICKUP, {0, -5000, 0, 1}},
      {{-90000, 1800, -3000, 1}, {-90000, 1800, -3010, 1}, 20.0f, SHOWCASE_EXAMINE, {0, 0, 0, 1}},
  };
  CamBlock& camera = g_SystemWork->camera;
  const CamBlock saved = camera;
  for (const Case& c : cases) {
    camera.eye = c.eye, camera.target = c.target, camera.fov = c.fov;
    ShowcaseBegin(20, player_, c.mode);
    if (c.mode != SHOWCASE_EXAMINE) ShowcaseFrame();
    // The examine view centres the model's volume on the origin.
    const Vec4& centre = player_->volume.centre;
    const Vec4 want = c.mode == SHOWCASE_EXAMINE ? Vec4{-centre.x, -centre.y, -centre.z, 1} : c.want;
    const Vec4& at = player_->position;
    EXPECT_NEAR(at.x, want.x, 0.5f) << "mode " << c.mode << " fov " << c.fov;
    EXPECT_NEAR(at.y, want.y, 0.5f) << "mode " << c.mode << " fov " << c.fov;
    EXPECT_NEAR(at.z, want.z, 0.5f) << "mode " << c.mode << " fov " << c.fov;
    ShowcaseEnd();
    ShowcaseRestore();
  }
  camera = saved;
}

TEST_F(ShowcaseTest, TheExamineViewZoomsBetweenFiveAndTenThousand) {
  ShowcaseBegin(20, player_, SHOWCASE_EXAMINE);
  EXPECT_TRUE(Recorded().effects.empty());
  g_PadWork.ON = 0x400000;  // zoom in
  for (int i = 0; i < 40; ++i) ShowcaseFrame();
  EXPECT_FLOAT_EQ(ShowcaseCameraGet().distance, 5000.0f);
  g_PadWork.ON = 0x800000;
  for (int i = 0; i < 40; ++i) ShowcaseFrame();
  EXPECT_FLOAT_EQ(ShowcaseCameraGet().distance, 10000.0f);
  // Pitching up stops at pi / 3.
  g_PadWork.ON = 0x2000000;
  for (int i = 0; i < 2000; ++i) ShowcaseFrame();
  EXPECT_FLOAT_EQ(ShowcaseCameraGet().pitch, 1.0471976f);
  g_PadWork.ON = 0;
  ShowcaseEnd();
  ShowcaseRestore();
  EXPECT_EQ(ShowcaseGlowNumber(27, SHOWCASE_PICKUP), 150);
  EXPECT_EQ(ShowcaseGlowNumber(10, SHOWCASE_SPECIAL), 27);
}

}  // namespace

}  // namespace scenario_showcase_showcase_test
