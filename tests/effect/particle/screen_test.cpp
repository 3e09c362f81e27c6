// Screen layers, wraps, flares and filter requests: the layer's tiles and its place on a 1280 by 720
// display, its alpha ramp, the wrap's second copy, the flare's weights, cone and depth test, the flare
// source's smoothed visibility and the colour filter's request.
#include "prog/effect/particle/screen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dwr/entry/dwr_config.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "effect/particle/class_fixtures.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/world/view/camera_view.h"

namespace effect_particle_screen_test {

namespace {

using efftest::Billboard;
using efftest::Element;

// Checks what screen-bound particles hand on: sprites in draw table 12, or the request structures
// for glare and colour. A test spawns a particle, runs Frame where the result depends on its move,
// then calls the draw or request function directly and reads the outcome. Fetching the list
// through InTable comes before the draw call, and SpriteAt then reads the nodes in the order they
// were drawn.
class ScreenClasses : public efftest::ParticleClasses {
 protected:
  static const DwrSprite* SpriteAt(const DwrNodeList* list, size_t i) {
    // Gives null when the node is some other kind than a sprite.
    return dynamic_cast<const DwrSprite*>(list->NodeAt(0, i));
  }
  ScreenConfigScope config_;
};

TEST_F(ScreenClasses, ALayerTiledAcrossAndDownCoversTheScreenInTheBandShown) {
  DwrScreenConfig.SizeX = 1280;
  DwrScreenConfig.SizeY = 720;
  // Runs after the size is written, so that the view is set up for 1280 by 720.
  MainViewSetup();
  EffParticle* p = Spawn(Billboard(1).Kind(EFF_PT_SCREEN_LAYER).Joint(248).Size(64, 64).U8(EL_CLASS, PT_TILE_ACROSS | PT_TILE_DOWN)
                             .V3(EL_POS, 0, 0, 0));
  ASSERT_NE(p, nullptr);
  const DwrNodeList* list = InTable(12);
  EffPtScreenLayerDraw(p);
  // 512 / 64 + 2 across and 448 / 64 + 2 down, less those wholly off the screen.
  ASSERT_EQ(list->NodeCount(0), 9u * 8u);
  float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
  for (size_t i = 0; i < list->NodeCount(0); ++i) {
    const DwrSprite* s = SpriteAt(list, i);
    ASSERT_NE(s, nullptr);
    for (int c = 0; c < 4; ++c) {
      top = std::min(top, s->Vertex(c).y), bottom = std::max(bottom, s->Vertex(c).y);
      left = std::min(left, s->Vertex(c).x), right = std::max(right, s->Vertex(c).x);
    }
  }
  // Rows 0 to 448 of the effect screen fill the 720 rows, x 0 to 576 run past the 1280 columns.
  EXPECT_NEAR(top, 0.0f, 1e-3f);
  // Eight rows of 64 reach down to 512, and 512 x 0.8035714 x 2 is about 822.9, past the display's
  // last row. The +120 and -120 cancel out. By the same scale 448 lands on 720.
  EXPECT_NEAR(bottom, 512 * 0.8035714f * 2 + 60 * 2 - 120, 1e-2f);
  EXPECT_NEAR(left, 0.0f, 1e-3f);
  // Nine columns of 64 make 576, which lands on 1440; 512 would land on 1280.
  EXPECT_NEAR(right, 576 * 1.25f * 2, 1e-2f);
}

TEST_F(ScreenClasses, ALayerOfASizeThatIsNotANumberDrawsNothing) {
  EffParticle* p = Spawn(Billboard(1).Kind(EFF_PT_SCREEN_LAYER).Joint(248).U8(EL_CLASS, PT_TILE_ACROSS));
  ASSERT_NE(p, nullptr);
  // Set after the spawn, so the draw itself has to cope. Each ordered comparison with a NaN is
  // false, and turning one into an integer tile count is undefined.
  p->width = std::nanf("");
  const DwrNodeList* list = InTable(12);
  EffPtScreenLayerDraw(p);
  EXPECT_EQ(list->TotalCount(), 0u);
}

TEST_F(ScreenClasses, ALayersAlphaHoldsForItsDelayThenStepsDownToZero) {
  auto* p = SpawnAs<EffPtScreenLayer>(Billboard(1).Kind(EFF_PT_SCREEN_LAYER).Joint(248).Colour(255, 255, 255, 200)
                                          .U8(EL_CLASS + 3, 30).U8(EL_CLASS + 4, static_cast<uint8_t>(-5)));
  ASSERT_NE(p, nullptr);
  Frame();  // the first move takes the start place
  Frame(30);
  EXPECT_EQ(p->color[3], 200.0f);
  Frame();
  EXPECT_EQ(p->color[3], 195.0f);
  // With the step to 195 already taken, 39 more steps of 5 remove exactly 195.
  Frame(39);
  EXPECT_EQ(p->color[3], 0.0f);
}

TEST_F(ScreenClasses, AWrappedSpriteNearTheLeftEdgeIsDrawnAgainOnTheRight) {
  MainViewSetup();
  EffParticle* p = Spawn(Billboard(1, 64.0f).Kind(EFF_PT_SCREEN_WRAP).Joint(248).V3(EL_POS, 40, 200, 0));
  ASSERT_NE(p, nullptr);
  const DwrNodeList* list = InTable(12);
  EffPtScreenWrapDraw(p);
  ASSERT_EQ(list->NodeCount(0), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const DwrSprite* s = SpriteAt(list, i);
    const float cx = (s->Vertex(0).x + s->Vertex(3).x) / 2;
    // The copy lies 448 to the right of the original, 40 + 448 = 488, before both are scaled to
    // the display.
    EXPECT_NEAR(cx, (i ? 488.0f : 40.0f) * 1.25f * g_Screen2D.scaleX, 1e-2f);
  }
  // The second copy exists only in the draw; the particle's own place must not move.
  EXPECT_EQ(p->pos.x, 40.0f);
}

TEST_F(ScreenClasses, AFlareWeighsByItsDistanceFromTheCentreAndItsCone) {
  const Element flare = Billboard(1).Kind(EFF_PT_LENS_FLARE).V3(EL_POS, 0, 0, 0);
  auto* centre = SpawnAs<EffPtLensFlare>(flare);
  ASSERT_NE(centre, nullptr);
  EXPECT_TRUE(centre->effId & EFFID_HIDE_IN_LOOKUP);
  Frame();
  EXPECT_NEAR(centre->intensity, 0.5f, 1e-4f);  // w = 1 at the centre, half of it drawn
  // A point whose distance from the centre is the reach (448 x sizeFactor x 0.7): w = 0.
  const Vec4 up{0, 100, 0, 1};
  Vec4 s{};
  CamProjectPoint(&up, &s);
  const float reach = std::hypot(s.x - 256.0f, s.y - 224.0f);
  // Solves the reach formula backwards for the element's field, which lowers the size factor from
  // 1 by hundredths. A distance of 156.8 would need a factor of 0.5, as 448 x 0.7 is 313.6, and so
  // a field of 50.
  auto* edge = SpawnAs<EffPtLensFlare>(Element(flare).V3(EL_POS, 0, 100, 0).F32(0xD8, (1.0f - reach / (448 * 0.7f)) * 100.0f));
  ASSERT_NE(edge, nullptr);
  Frame();
  EXPECT_NEAR(edge->intensity, 0.0f, 1e-3f);
  // A directional flare looks along +z, away from the camera, or back at it; a cone that wraps to
  // nothing lets no light through.
  const Element cone = Element(flare).F32(EL_FLARE_CONE, 60);
  auto* away = SpawnAs<EffPtLensFlare>(cone);
  auto* facing = SpawnAs<EffPtLensFlare>(Element(cone).F32(EL_FLARE_ANGLE_Y, 180));
  auto* closed = SpawnAs<EffPtLensFlare>(Element(cone).F32(EL_FLARE_ANGLE_Y, 180).F32(EL_FLARE_CONE, 720));
  ASSERT_TRUE(away && facing && closed);
  Frame();
  EXPECT_EQ(away->intensity, 0.0f);
  EXPECT_GT(facing->intensity, 0.1f);
  EXPECT_EQ(closed->intensity, 0.0f);
  EXPECT_EQ(EffConeFactor(0.0f, Vec4{0, 0, 0, 1}, Vec4{0, 0, -1, 0}), 0.0f);
}

TEST_F(ScreenClasses, ADepthTestedFlareIsTestedAtItsSourcesDepthAndAnotherIsDrawnOverAll) {
  MainViewSetup();
  const Element flare = Billboard(1).Kind(EFF_PT_LENS_FLARE).V3(EL_POS, 0, 0, 0);
  auto* tested = SpawnAs<EffPtLensFlare>(Element(flare).F32(0xE4, 1));
  auto* plain = SpawnAs<EffPtLensFlare>(flare);
  ASSERT_TRUE(tested && plain);
  Frame();
  const DwrNodeList* list = InTable(12);
  // The order of these two calls decides which sprite is node 0 and which is node 1 below.
  EffPtLensFlareDraw(tested);
  EffPtLensFlareDraw(plain);
  ASSERT_EQ(list->NodeCount(0), 2u);
  const DwrSprite* a = SpriteAt(list, 0);
  const DwrSprite* b = SpriteAt(list, 1);
  EXPECT_EQ(a->GetZTest(), 1);
  EXPECT_NEAR(a->Vertex(0).z, tested->sourceDepth, 1e-5f);
  EXPECT_GT(tested->sourceDepth, 0.0f);
  EXPECT_LT(tested->sourceDepth, 1.0f);
  EXPECT_EQ(b->GetZTest(), 0);
}

TEST_F(ScreenClasses, AFlareSourcesVisibilityRisesSmoothly) {
  auto* p = SpawnAs<EffPtFlareSource>(Billboard(1).Kind(EFF_PT_FLARE_SOURCE).Colour(255, 128, 64, 200).U8(EL_CLASS, 3).F32(0xE4, 1));
  ASSERT_NE(p, nullptr);
  // Each step closes 0.6 of the gap that is left to 1: 0.6 + 0.4 x 0.6 = 0.84, then 0.84 + 0.16 x
  // 0.6 = 0.936. The last alpha is 187.2 halved, cut down to 93.
  const uint8_t want[] = {0, 60, 84, 93};  // visibility 0, 0.6, 0.84, 0.936 of 200, halved
  for (uint8_t a : want) {
    EffGlareRequest r{};
    // No frame runs between the passes, so the request call itself moves the visibility on. An
    // extra call in a frame would make the flare brighten faster.
    ASSERT_TRUE(EffFlareSourceRequest(p, &r));
    EXPECT_EQ(r.alpha, a);
    EXPECT_EQ(r.id, 3);
    EXPECT_EQ(r.r, 255);
    EXPECT_NEAR(r.x, 0.5f, 1e-3f);  // at the screen's centre
  }
  auto* flat = SpawnAs<EffPtFlareSource>(Billboard(1).Kind(EFF_PT_FLARE_SOURCE).Joint(248).Colour(9, 9, 9, 200).V3(EL_POS, 256, 100, 0));
  ASSERT_NE(flat, nullptr);
  EffGlareRequest r{};
  ASSERT_TRUE(EffFlareSourceRequest(flat, &r));
  // This source is fully visible at its first request, with no rise: 200 halved is 100.
  EXPECT_EQ(r.alpha, 100);
  EXPECT_FLOAT_EQ(r.x, 0.5f);
  EXPECT_FLOAT_EQ(r.y, -100.0f / 512.0f);
}

TEST_F(ScreenClasses, AFilterRequestHandsItsColourByAlphaAndMarksBank87) {
  auto* p = SpawnAs<EffPtFilterRequest>(Billboard(1).Kind(EFF_PT_FILTER_REQUEST).Colour(200, 100, 50, 51)
                                            .U8(EL_CLASS, static_cast<uint8_t>(-3)).U8(EL_CLASS + 1, 10).U8(EL_CLASS + 2, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->joint, EFF_JOINT_SCREEN_FIRST);
  EffColorRequest r = p->Request();
  EXPECT_EQ(r.mode, -3);
  // The colour is scaled by alpha over 255: 51 / 255 is 0.2, so 200 becomes 40 and 100 becomes 20.
  EXPECT_NEAR(r.r, 40.0f, 1e-3f);
  EXPECT_NEAR(r.g, 20.0f, 1e-3f);
  EXPECT_EQ(r.priority, 10);
  EXPECT_EQ(r.flag, 1);
  p->bank = 87;
  EXPECT_EQ(p->Request().mode, -3 | 0x8000);
  // A flag byte of 5 does not stop the spawn; it is stored as 0, while the 1 above was kept.
  EXPECT_EQ(SpawnAs<EffPtFilterRequest>(Billboard(1).Kind(EFF_PT_FILTER_REQUEST).U8(EL_CLASS + 2, 5))->filterFlag, 0);
}

}  // namespace

}  // namespace effect_particle_screen_test
