// Particle drawing: the per-frame node limits, the batched path's subdivision, screen-aligned quads,
// the shaped kinds and the render-texture layers; and spawned billboards drawn through the draw pass
// and the ordering tables, exactly on the recording backend and as a picture on the software
// rasteriser.
#include "prog/effect/particle/eff_draw.h"

#include <gtest/gtest.h>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "effect/eff_fixtures.h"
#include "effect/eff_frame.h"
#include "host/d3d/gl_context.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"

namespace {

using efftest::Billboard;
using efftest::Definition;

constexpr int kWidth = 128, kHeight = 96;

// Draw hooks add their nodes to the list of the table being run: run an empty table first.
void InTable(uint32_t table) {
  DrawRegisterReset();
  GameNodeListsClear();
  DrawRegisterRun(table);
}

class EffDraw : public efftest::EffectSystem {
 protected:
  void SetUp() override {
    EffectSystem::SetUp();
    efftest::Block k;
    k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(1, 2, 0x80FFFFFFu), 16, 16});
    ASSERT_EQ(Register(k, 2), 1);
  }
  static EffParticle* Make(float side, uint8_t joint = EFF_JOINT_WORLD) {
    EffParticle* p = nullptr;
    EffParticleCreate(&p, 0);
    p->frame = EffWorldFrame();
    p->joint = joint;
    p->texture = 1;
    p->width = p->height = side;
    p->scale = 1.0f;
    for (float& c : p->color) c = 255.0f;
    return p;
  }
  ScreenConfigScope config_;
};

TEST_F(EffDraw, The1281stFrameSpaceQuadOfAFrameIsDropped) {
  InTable(11);
  EffParticle* p = Make(10.0f);
  p->drawMode = PT_DRAW_FRAME;
  const Vec4 corners[4] = {{0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}};
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const uint8_t rgba[4] = {255, 255, 255, 255};
  Mtx44 m;
  MtxUnit(&m);
  for (uint32_t i = 0; i < EFF_WORLD_QUADS; ++i) ASSERT_EQ(EffWorldQuadEmit(p, corners, m, rgba, nullptr, uv), 1) << i;
  EXPECT_EQ(EffWorldQuadEmit(p, corners, m, rgba, nullptr, uv), 0);
  EXPECT_EQ(GameNodeListGet(11)->NodeCount(0), size_t{EFF_WORLD_QUADS});
  EffectCountersReset();
  EXPECT_EQ(EffWorldQuadEmit(p, corners, m, rgba, nullptr, uv), 1);
}

TEST_F(EffDraw, BatchedQuadsWithADiagonalOf400OrMoreAreSubdivided) {
  const struct {
    float diagonal;  // after the 0.01 scale
    uint32_t worldQuads, largeNodes;
    int vertices;
  } rows[] = {{300.0f, 1, 0, 4}, {500.0f, 0, 1, 9}};  // 500: one triangle whole, the other halved
  for (const auto& r : rows) {
    SCOPED_TRACE(r.diagonal);
    EffectCountersReset();
    InTable(11);
    EffParticle* p = Make(r.diagonal / 0.01f / std::sqrt(2.0f));
    EffBillboardBatch(p);
    const EffNodeCounts n = EffNodeCountsGet();
    EXPECT_EQ(n.worldQuads, r.worldQuads);
    EXPECT_EQ(n.largeNodes, r.largeNodes);
    ASSERT_EQ(GameNodeListGet(11)->NodeCount(0), 1u);
    const auto* node = dynamic_cast<const DwrPolygonNode*>(GameNodeListGet(11)->NodeAt(0, 0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->VertexCount(), r.vertices);
    EXPECT_EQ(node->IsStrip(), r.largeNodes ? 0 : 1);
    EffParticleKill(p);
  }
}

TEST_F(EffDraw, ScreenAlignedQuadsKeepTheirYAxisDownOnScreen) {
  MainViewSetup();
  for (const bool flipOff : {false, true}) {
    SCOPED_TRACE(flipOff);
    EffectCountersReset();
    InTable(12);
    EffParticle* p = Make(40.0f, 249);
    p->pos = Vec4{200, 200, 0, 1};
    if (flipOff) p->flags |= PTF_MIRROR_Y;
    EffBillboardDraw(p);
    EXPECT_EQ(p->drawMode, PT_DRAW_SCREEN);
    ASSERT_EQ(GameNodeListGet(12)->NodeCount(0), 1u);
    const auto* s = dynamic_cast<const DwrSprite*>(GameNodeListGet(12)->NodeAt(0, 0));
    ASSERT_NE(s, nullptr);
    const float top = s->Vertex(DWR_SPRITE_TOP_LEFT).y, bottom = s->Vertex(DWR_SPRITE_BOTTOM_LEFT).y;
    if (flipOff)
      EXPECT_GT(top, bottom);
    else
      EXPECT_LT(top, bottom);  // the picture's top row is drawn at the top
    // The effect screen's (200, 200), its y stretched by 4/3 about line 224, on the display: x * 1.25 * s
    // and (y * 0.8035714 + 60) * s + oy.
    const float cx = (s->Vertex(0).x + s->Vertex(3).x) / 2, cy = (s->Vertex(0).y + s->Vertex(3).y) / 2;
    const float y = (200 - 224) * 1.3333334f + 224;
    EXPECT_NEAR(cx, 200 * 1.25f * g_Screen2D.scaleX, 1e-3f);
    EXPECT_NEAR(cy, (y * 0.8035714f + 60) * g_Screen2D.scaleY + g_Screen2D.offsetY, 1e-2f);
    EffParticleKill(p);
  }
}

TEST_F(EffDraw, AShapedKindIsSeenOnlyWithTheSecondAnimation) {
  EffParticle* p = Make(40.0f);
  p->drawKind = 3;
  InTable(11);
  EffBillboardDraw(p);
  EXPECT_EQ(EffNodeCountsGet().grids, 0u);
  EXPECT_EQ(GameNodeListGet(11)->TotalCount(), 0u);
  p->flags |= PTF_TEX2_ANIMATION;
  EffBillboardDraw(p);
  EXPECT_EQ(EffNodeCountsGet().grids, 1u);
  ASSERT_EQ(GameNodeListGet(11)->TotalCount(), 1u);
  EXPECT_NE(dynamic_cast<const DwrGridSprite*>(GameNodeListGet(11)->NodeAt(0, 0)), nullptr);
  p->joint = 250;  // screen-aligned shaped quads take a grid node and draw nothing
  EffBillboardDraw(p);
  EXPECT_EQ(EffNodeCountsGet().grids, 2u);
  EXPECT_EQ(GameNodeListGet(11)->TotalCount(), 1u);
}

TEST_F(EffDraw, RenderTextureParticlesGoToTheSlotOfTheirLowestLayerBit) {
  const struct {
    uint16_t effId;
    int slot;  // -1: not drawn
  } rows[] = {{0x08, 0}, {0x10, 1}, {0x20, 2}, {0x40, 3}, {0x80, 4}, {0x28, 0}, {0x00, -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.effId);
    for (int n = 0; n < OFFSCREEN_NODE_LISTS; ++n) OffscreenNodeListGet(n)->Clear();
    InTable(0);
    EffParticle* p = Make(20.0f, 248);
    p->flags = PTF_RENDER_TEXTURE;
    p->effId = r.effId;
    EffBillboardDraw(p);
    for (int n = 0; n < OFFSCREEN_NODE_LISTS; ++n)
      EXPECT_EQ(OffscreenNodeListGet(n)->TotalCount(), n == r.slot ? 1u : 0u) << n;
    EXPECT_EQ(GameNodeListGet(0)->TotalCount(), 0u);
    EffParticleKill(p);
  }
}

// Spawned billboards seen by the camera: a ring of soft spots in three colours, two of them additive,
// one behind the others, and a screen-aligned one in the corner.
class BillboardScene {
 public:
  BillboardScene() {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    DwrFrameResetPacing();
    MainViewSetup();
    CamUpdate();
    efftest::Block k;
    k.sets.push_back(efftest::TexSet{1, efftest::SpotPack(16, 0xFF4020), 16, 16});
    k.sets.push_back(efftest::TexSet{2, efftest::SpotPack(16, 0x20C0FF), 16, 16});
    Definition d{5, 0, EFF_JOINT_WORLD, {}, {}, {}};
    const float xs[5] = {-300, -150, 0, 150, 300};
    for (int i = 0; i < 5; ++i) {
      efftest::Element e = Billboard(i % 2 ? 2 : 1, 180.0f + 40.0f * i).V3(EL_POS, xs[i], 40.0f * (i % 3), 100.0f * (i % 2));
      if (i == 1 || i == 3) e.U8(EL_BLEND, PT_BLEND_ADD);
      d.elements.push_back(e);
    }
    d.elements.push_back(Billboard(1, 60.0f).Joint(250).V3(EL_POS, 60, 60, 0));
    k.definitions.push_back(d);
    block_ = efftest::EffBlock(k);
    registered_ = EffDataRegister(block_.data(), uint32_t(block_.size()), 1, 0) == 1;
    EffSpawn(nullptr, -1, nullptr, nullptr, 1, 5, 0, 0, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
      EffUpdateAll();
      EffParticleUpdateAll();
    }
  }
  bool Registered() const { return registered_; }

 private:
  std::vector<uint8_t> block_;
  bool registered_ = false;
};

class EffDrawScene : public efftest::EffectSystem {
 protected:
  ScreenConfigScope config_;
};

TEST_F(EffDrawScene, SpawnedBillboardsReachTheBackendExactlyAsRecorded) {
  RecordedDwrDevice device(kWidth, kHeight);
  ASSERT_TRUE(device.Created());
  BillboardScene scene;
  ASSERT_TRUE(scene.Registered());
  ASSERT_EQ(Live().size(), 6u);
  efftest::RegisterEffectFrame();
  EXPECT_EQ(EffNodeCountsGet().worldQuads, 5u);  // the batched billboards
  EXPECT_EQ(EffNodeCountsGet().sprites, 1u);     // the screen-aligned one
  EXPECT_EQ(GameNodeListGet(11)->NodeCount(0), 5u);
  EXPECT_EQ(GameNodeListGet(12)->NodeCount(0), 1u);
  device.Take();
  device.Backend().EnableVertexLog(true);
  DwrTheDevice().Clear();
  DwrFrameDraw(GameMainNodeList());
  const std::vector<std::string> log = device.Take();
  EXPECT_EQ(LogLines(log, "drawuser"), 6);
  golden::ExpectLog(log, golden::Path(__FILE__, "billboards.log"));
}

TEST_F(EffDrawScene, SpawnedBillboardsOnScreen) {
  if (!testing_d3d::OpenGlWindow(kWidth, kHeight)) GTEST_SKIP() << "no offscreen GL context";
  DwrDeviceParams params;
  params.width = kWidth;
  params.height = kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  std::vector<uint32_t> pixels;
  {
    BillboardScene scene;
    ASSERT_TRUE(scene.Registered());
    efftest::DrawEffectFrame();
    pixels = golden::BackBuffer(kWidth, kHeight);
  }
  EffTexturesReleaseAll();
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();
  int lit = 0;
  for (uint32_t p : pixels) lit += (p & 0xFFFFFF) > 0x101010;
  EXPECT_GT(lit, 200);
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "billboards.argb"));
}

}  // namespace
