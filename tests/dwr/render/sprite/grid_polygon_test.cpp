/*
 * Tests the grid sprite's size limits and the passes it draws, and the polygon node's vertex list
 * and colours. The drawing tests set up a camera, a viewport and the two filter targets on a
 * recording device, then reduce the log to one entry per draw, labelled with its target. A grid
 * first copies the screen into target A, builds its mask and warp in B, and finally draws to the
 * back buffer. The expected lists therefore fix the order of the passes as well as the number of
 * cells.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/render/dwr_render_env.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "dwr/render/target/dwr_render_target.h"

namespace dwr_render_sprite_grid_polygon_test {

namespace {

// A size with either number out of range is refused as a whole and the default 4 x 4 stays: 30 x 4
// does not even take its valid 4.
TEST(DwrGridSprite, SizesOutsideTwoToTwentyNineAndPointsOutsideTheGridAreIgnored) {
  struct Case {
    int columns, rows;
    bool taken;
  } cases[] = {{30, 4, false}, {4, 30, false}, {1, 4, false}, {5, 0, false}, {-3, 5, false}, {29, 2, true}, {2, 29, true}};
  for (const Case& c : cases) {
    DwrGridSprite g;
    g.SetGridSize(c.columns, c.rows);
    EXPECT_EQ(g.Columns(), c.taken ? c.columns : 4) << c.columns << "x" << c.rows;
    EXPECT_EQ(g.Rows(), c.taken ? c.rows : 4) << c.columns << "x" << c.rows;
  }
  DwrGridSprite g;
  g.SetGridSize(3, 2);
  g.SetGridPoint(2, 1, 0.5f, 0.25f);
  // In a 3 x 2 grid the columns run 0 to 2 and the rows 0 to 1, so this point and the next are one
  // past the end.
  g.SetGridPoint(3, 0, 1.0f, 1.0f);
  g.SetGridPoint(0, 2, 1.0f, 1.0f);
  EXPECT_EQ(g.GridPoint(2, 1)[0], 0.5f);
  EXPECT_EQ(g.GridPoint(2, 1)[1], 0.25f);
  EXPECT_EQ(g.GridPoint(3, 0)[0], 0.0f);
  EXPECT_EQ(g.GridPoint(0, 2)[1], 0.0f);
}

// The eye stands at z = -10 and looks towards +z, so a point with z below -10 is behind it.
class GridDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Created());
    DwrCreateFilterTargets();
    camera_.SetPosition(0, 0, -10);
    camera_.SetTarget(0, 0, 0);
    env_.SetCamera(&camera_);
    env_.SetNearFar(1.0f, 100.0f);
    env_.SetViewport(0, 15, 160, 90, 0.0f, 1.0f);
    env_.Draw();
    device_.Take();
  }
  // The filter targets are global and must let go of their textures before device_ is destroyed.
  void TearDown() override {
    DwrFilterTargetA().Release();
    DwrFilterTargetB().Release();
  }
  // The draws of the log by the target they went to, with the vertex counts.
  std::vector<std::string> DrawsByTarget() {
    auto id = [](const DwrRenderTarget& t) {
      return t.GetD3DTexture() ? "#" + std::to_string(t.GetD3DTexture()->Id()) : std::string("none");
    };
    const std::string a = id(DwrFilterTargetA()), b = id(DwrFilterTargetB());
    std::vector<std::string> out;
    std::string target = "back";
    for (const std::string& line : device_.Take()) {
      // The target applies to the draws after it until the next target line. The scan starts at
      // "back", so the back buffer must be in force when the log begins.
      if (line.rfind("target ", 0) == 0) target = line.substr(7, line.find(' ', 7) - 7);
      if (line.rfind("drawuser ", 0) == 0)
        out.push_back((target == a ? "A " : target == b ? "B " : target + " ") + line.substr(9, line.find(" vertices") - 9));
    }
    return out;
  }
  RecordedDwrDevice device_;
  DwrCamera camera_;
  DwrRenderEnv env_;
};

TEST_F(GridDraw, ACellWithOneCornerBehindTheEyeIsSkippedInEveryPass) {
  DwrGridSprite g;
  g.SetGridSize(3, 3);
  g.SetFlags(DWR_GRID_MASK_THRICE | DWR_GRID_STRIPS_THRICE);  // world positions, the repeats on
  // Point (2, 2) = corner 1 + corner 2 - corner 0 lands behind the eye; every other point is in front.
  g.SetCorner(0, -1, -1, 4);
  // The far point's z is -3.5 - 3.5 - 4 = -11, just past the eye at -10; its neighbours come to
  // -7.25 and stay in front.
  g.SetCorner(1, -1, 1, -3.5f);
  g.SetCorner(2, 1, -1, -3.5f);
  EXPECT_EQ(g.Draw(), 1u);
  std::vector<std::string> want = {"A tristrip 4"};            // the screen copy
  want.insert(want.end(), 9, "B tristrip 4");                  // mask: three cells, three times each
  want.insert(want.end(), 3, "B tristrip 4");                  // warp: three cells
  want.insert(want.end(), 3, "back tristrip 6");               // rows 0-1: one strip, three times
  want.insert(want.end(), 3, "back tristrip 4");               // rows 1-2: ended by the hidden point
  EXPECT_EQ(DrawsByTarget(), want);
}

TEST_F(GridDraw, AScreenGridDrawsEveryCellAndNothingWithoutItsTargets) {
  DwrGridSprite g;
  g.SetGridSize(3, 2);
  g.SetCorner(0, 10, 20, 0.5f);
  g.SetCorner(1, 10, 60, 0.5f);
  g.SetCorner(2, 90, 20, 0.5f);
  g.Draw();
  // A 3 x 2 grid has two cells: one screen copy, two mask and two warp draws into B, then two
  // cells on the back buffer. Without the flags nothing is repeated or joined into strips.
  EXPECT_EQ(DrawsByTarget(), (std::vector<std::string>{"A tristrip 4", "B tristrip 4", "B tristrip 4", "B tristrip 4",
                                                       "B tristrip 4", "back tristrip 4", "back tristrip 4"}));
  // Without the filter targets the grid draws nothing.
  DwrFilterTargetA().Release();
  g.Draw();
  EXPECT_TRUE(DrawsByTarget().empty());
}

// Two vertices make no triangle, so nothing is drawn. Setting index 5 fills the gap with default
// vertices of alpha 1, while a negative index or one at kMaxVertices changes nothing.
TEST_F(GridDraw, APolygonNodeNeedsATriangleAndLightsWithItsState) {
  DwrPolygonNode p;
  p.SetVertexPosition(0, 0, 0, 0);
  p.SetVertexPosition(1, 1, 0, 0);
  p.Draw();
  EXPECT_TRUE(DrawsByTarget().empty());
  p.SetVertexPosition(5, 1, 1, 0);  // grows to six default vertices
  EXPECT_EQ(p.VertexCount(), 6);
  EXPECT_EQ(p.VertexAt(3).a, 1.0f);
  p.SetVertexPosition(-1, 0, 0, 0);
  p.SetVertexUV(DwrPolygonNode::kMaxVertices, 0, 0);
  EXPECT_EQ(p.VertexCount(), 6);
  p.SetList(1);
  p.SetColor(0.5f, 0.25f, 1.0f, 1.0f);
  // Global colour 1 and no lights: every vertex takes the material's colour.
  const float white[4] = {1, 1, 1, 1};
  p.SetGlobalColor(1, white);
  p.SetLightsOverride(1);
  device_.Backend().EnableVertexLog(true);
  p.Draw();
  const std::vector<std::string> log = device_.Take();
  auto draw = std::find(log.begin(), log.end(), "drawuser trilist 6 vertices 192 bytes 0 indices");
  ASSERT_NE(draw, log.end());
  // The colour is truncated to bytes in ARGB order: 0.5 * 255 = 127.5 becomes 7f and 0.25 * 255 =
  // 63.75 becomes 3f. The line after the draw is its first vertex, logged because the vertex log
  // is on.
  EXPECT_NE(draw[1].find("; ff7f3fff; "), std::string::npos) << draw[1];
  EXPECT_EQ(env_.GetCurrentMaterial(), nullptr);
}

}  // namespace

}  // namespace dwr_render_sprite_grid_polygon_test
