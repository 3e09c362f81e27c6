// The item showcase: what it changes on the borrowed model and puts back, and the examine view's zoom.
#include "prog/scenario/showcase/showcase.h"

#include <gtest/gtest.h>

#include "prog/runtime/input/pad.h"
#include "scenario/scene_fixture.h"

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
  EXPECT_FLOAT_EQ(model->position.x, 0.0f);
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
