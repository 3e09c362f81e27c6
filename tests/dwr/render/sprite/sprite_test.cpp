/*
 * Tests how a sprite turns its rectangle, offset, angle and scale into four screen vertices, and
 * what it sends when drawn. The first tests read the vertices straight from the sprite and need no
 * device. The drawing tests make a camera and viewport current on a recording device and compare
 * the logged states and vertices. Corners run top-left, bottom-left, top-right, bottom-right
 * throughout, which is the order of the triangle strip. World sprites also take their depth from
 * the current camera and are left out when they lie behind it.
 */
#include "dwr/render/sprite/dwr_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_sprite_sprite_test {

namespace {

using namespace host::d3d;

struct Corner {
  float x, y;
};

TEST(DwrSprite, VerticesAreOffsetScaledAndTurnedAboutTheTopLeftCorner) {
  // A quarter turn in radians, which maps a point (x, y) relative to the pivot to (-y, x).
  const float half = 1.5707964f;
  struct Case {
    const char* name;
    float angle, scale;
    Corner want[4];  // top-left, bottom-left, top-right, bottom-right
  } cases[] = {
      // Below the angle threshold and at scale 1: the rectangle moved by the offset, half a pixel off.
      {"unturned", 0.000005f, 1.0f, {{12.5f, 17.5f}, {12.5f, 57.5f}, {42.5f, 17.5f}, {42.5f, 57.5f}}},
      // Scale grows away from the top-left corner, offset scaled with it.
      {"scaled", 0.0f, 2.0f, {{15.5f, 15.5f}, {15.5f, 95.5f}, {75.5f, 15.5f}, {75.5f, 95.5f}}},
      // A quarter turn about the top-left corner: down the rectangle becomes to its left.
      {"turned", half, 1.0f, {{11.5f, 22.5f}, {-28.5f, 22.5f}, {11.5f, 52.5f}, {-28.5f, 52.5f}}},
  };
  for (const Case& c : cases) {
    DwrSprite s;
    // The offset is scaled and turned with the rectangle, and the half pixel comes off last. At
    // scale 2 the left edge is 10 + 2 * 3 - 0.5 = 15.5. Turned, the offset (3, -2) becomes (2, 3),
    // so the top-left corner lands on 10 + 2 - 0.5 = 11.5 and 20 + 3 - 0.5 = 22.5.
    s.SetRect(10, 20, 30, 40)->SetOffset(3, -2)->SetAngle(c.angle)->SetScale(c.scale);
    DwrTransformedVertex v[4];
    s.ScreenVertices(v);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(v[i].x, c.want[i].x, 1e-4) << c.name << " corner " << i;
      EXPECT_NEAR(v[i].y, c.want[i].y, 1e-4) << c.name << " corner " << i;
    }
  }
}

TEST(DwrSprite, SettersKeepTheRectangleAndTheTextureSize) {
  DwrSprite s;
  // Moving the sprite keeps its size, so the far corner follows to 10 + 3 = 13 and 20 + 4 = 24.
  s.SetRect(1, 2, 3, 4)->SetPosition(10, 20);
  EXPECT_EQ(s.GetW(), 3.0f);
  EXPECT_EQ(s.Vertex(DWR_SPRITE_BOTTOM_RIGHT).x, 13.0f);
  EXPECT_EQ(s.Vertex(DWR_SPRITE_BOTTOM_RIGHT).y, 24.0f);
  EXPECT_EQ(s.Vertex(DWR_SPRITE_TOP_LEFT).rhw, 1.0f);
  EXPECT_EQ(s.Vertex(DWR_SPRITE_TOP_LEFT).diffuse, 0xFFFFFFFFu);
  // Without a texture the pixel UVs divide by 256, as with a 256-wide one.
  s.SetUVPixels(0, 0, 128, 128);
  EXPECT_EQ(s.Vertex(DWR_SPRITE_BOTTOM_RIGHT).u, 0.5f);
  EXPECT_EQ(s.Vertex(DWR_SPRITE_BOTTOM_LEFT).v, 0.5f);
  EXPECT_EQ(s.Vertex(DWR_SPRITE_TOP_RIGHT).v, 0.0f);
  s.SetColors(1, 2, 3, 4)->SetDepth(0.25f);
  // SetColors takes the corners in strip order, so the third colour belongs to the top right.
  EXPECT_EQ(s.Vertex(DWR_SPRITE_TOP_RIGHT).diffuse, 3u);
  EXPECT_EQ(s.Vertex(DWR_SPRITE_BOTTOM_LEFT).z, 0.25f);
  s.Reset();
  EXPECT_EQ(s.Vertex(DWR_SPRITE_TOP_RIGHT).diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(s.GetX(), 0.0f);
}

// The eye is at z = -10 looking towards +z. Taking the log last keeps the setup's states out of
// what the tests read.
class SpriteDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Created());
    device_.Backend().EnableVertexLog(true);
    camera_.SetPosition(0, 0, -10);
    camera_.SetTarget(0, 0, 0);
    env_.SetCamera(&camera_);
    env_.SetNearFar(1.0f, 100.0f);
    env_.SetViewport(0, 0, 160, 120, 0.0f, 1.0f);
    env_.Draw();  // current, with the program's default states
    device_.Take();
  }
  RecordedDwrDevice device_;
  DwrCamera camera_;
  DwrRenderEnv env_;
};

TEST_F(SpriteDraw, ASpriteDrawsOneStripThroughItsRenderState) {
  DwrImage image;
  image.Create(64, 32, 32);
  DwrTexture texture;
  ASSERT_EQ(texture.CopyFromImage(image), 1);
  DwrSprite s;
  // Pixel UVs divide by the texture's own size: 32 / 64 and 16 / 32 both give 0.5. The texture
  // therefore has to be set before them.
  s.SetTexture(&texture)->SetRect(10, 20, 32, 16)->SetUVPixels(0, 0, 32, 16)->SetColor(0x80FF0000u);
  s.SetBlend(DWR_BLEND_ADD);
  s.SetZTest(0);
  device_.Take();
  EXPECT_EQ(s.Draw(), 1u);
  const std::string tex = "texture 0 #" + std::to_string(texture.GetD3DTexture()->Id());
  const std::vector<std::string> log = device_.Take();
  // The draw and its four vertex lines must be the last things logged; any state sent after them
  // would shift this window.
  const std::vector<std::string> draw(log.end() - 5, log.end());
  EXPECT_EQ(draw, (std::vector<std::string>{"drawuser tristrip 4 vertices 128 bytes 0 indices",
                                            "vertex 9.5 19.5 0 1; 80ff0000; 00000000; 0 0",
                                            "vertex 9.5 35.5 0 1; 80ff0000; 00000000; 0 0.5",
                                            "vertex 41.5 19.5 0 1; 80ff0000; 00000000; 0.5 0",
                                            "vertex 41.5 35.5 0 1; 80ff0000; 00000000; 0.5 0.5"}));
  // Additive blending, no depth test, the texture, pre-transformed vertices.
  auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  // Source alpha (5) and one (2) are the additive factors. The depth line keeps depth on and uses
  // compare function 8, always, so the test passes everywhere.
  EXPECT_TRUE(has("blend 1 5 2 15")) << testing::PrintToString(log);
  EXPECT_TRUE(has("depth 1 1 8"));
  EXPECT_TRUE(has(tex));
  // Restored after the draw.
  uint32_t src = 0;
  DwrSharedDevice->GetRenderState(D3DRS_DESTBLEND, &src);
  EXPECT_EQ(src, uint32_t{D3DBLEND_INVSRCALPHA});

  // A hidden sprite still returns 1, so the return value does not tell whether anything was drawn.
  s.SetVisible(0);
  EXPECT_EQ(s.Draw(), 1u);
  EXPECT_TRUE(device_.Take().empty());
}

TEST_F(SpriteDraw, AWorldSpriteBehindTheEyeIsNotDrawnAndOneInFrontTakesItsDepth) {
  DwrWorldSprite s;
  s.SetRect(0, 0, 8, 8);
  s.SetProjected(1);
  s.SetWorldPosition(0, 0, -30);  // 20 behind the eye: its depth comes out above 1, its 1 / w below 0
  float behind[4];
  const float back[3] = {0, 0, -30};
  // The projection is checked first, so the empty log below comes from a point that really is
  // behind the eye.
  env_.ProjectPoint4(back, behind);
  ASSERT_GT(behind[2], 1.0f);
  ASSERT_LT(behind[3], 0.0f);
  EXPECT_EQ(s.Draw(), 1u);
  EXPECT_TRUE(device_.Take().empty());
  s.SetWorldPosition(0, 0, 10);  // 20 in front
  EXPECT_EQ(s.Draw(), 1u);
  float p[3];
  const float at[3] = {0, 0, 10};
  env_.ProjectPoint(at, p);
  ASSERT_GT(p[2], 0.0f);
  ASSERT_LT(p[2], 1.0f);
  // Only the depth comes from the world position, and all four corners share it exactly; x and y
  // stay as the rectangle set them.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Vertex(i).z, p[2]);
  EXPECT_EQ(s.Vertex(0).x, 0.0f);  // the owner places it
  EXPECT_FALSE(device_.Take().empty());
}

}  // namespace

}  // namespace dwr_render_sprite_sprite_test
