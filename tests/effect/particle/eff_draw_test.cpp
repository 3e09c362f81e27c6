// Particle drawing: the per-frame node limits, the batched path's subdivision and runs, screen-aligned
// quads, the shaped kinds and the render-texture layers; and spawned billboards drawn through the draw
// pass and the ordering tables, exactly on the recording backend and as a picture on the software
// rasteriser, batched and not.
#include "prog/effect/particle/eff_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_texture.h"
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
#include "prog/runtime/memory/work.h"

namespace effect_particle_eff_draw_test {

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
  // Quads merged into one batch node still count one each.
  EffectCountersReset();
  InTable(11);
  for (uint32_t i = 0; i < EFF_WORLD_QUADS; ++i) ASSERT_NE(EffWorldQuadSplit(p, corners, uv, rgba, nullptr), nullptr) << i;
  EXPECT_EQ(EffWorldQuadSplit(p, corners, uv, rgba, nullptr), nullptr);
  ASSERT_EQ(GameNodeListGet(11)->NodeCount(0), 1u);
  EXPECT_EQ(static_cast<const DwrPolygonNode*>(GameNodeListGet(11)->NodeAt(0, 0))->VertexCount(), 4 * int{EFF_WORLD_QUADS});
  // With the world quads used up a billboard is dropped, but one large enough to be subdivided still
  // takes a large node.
  for (const float diagonal : {300.0f, 500.0f}) {
    EffParticle* b = Make(diagonal / 0.01f / std::sqrt(2.0f));
    EffBillboardBatch(b);
    EffParticleKill(b);
  }
  EXPECT_EQ(EffNodeCountsGet().worldQuads, uint32_t{EFF_WORLD_QUADS});
  EXPECT_EQ(EffNodeCountsGet().largeNodes, 1u);
  EXPECT_EQ(GameNodeListGet(11)->NodeCount(0), 2u);
}

TEST_F(EffDraw, BatchedQuadsWithADiagonalOf400OrMoreAreSubdivided) {
  const struct {
    float diagonal;  // after the 0.01 scale
    uint16_t room;
    uint32_t worldQuads, largeNodes;
    int vertices, indexes;
  } rows[] = {{300.0f, 0, 1, 0, 4, 6},
              {500.0f, 0, 0, 1, 9, 9},  // 500: one triangle whole, the other halved
              {300.0f, 0x222, 1, 0, 8, 12},  // bright particles drawn twice there, four times in 0x210
              {500.0f, 0x210, 0, 1, 36, 36}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.diagonal);
    SCOPED_TRACE(r.room);
    EffectCountersReset();
    InTable(11);
    g_SystemWork->game.currentRoom = r.room;
    EffParticle* p = Make(r.diagonal / 0.01f / std::sqrt(2.0f));
    p->flags |= PTF_DOUBLE_RGB;
    EffBillboardBatch(p);
    const EffNodeCounts n = EffNodeCountsGet();
    EXPECT_EQ(n.worldQuads, r.worldQuads);
    EXPECT_EQ(n.largeNodes, r.largeNodes);
    ASSERT_EQ(GameNodeListGet(11)->NodeCount(0), 1u);
    const auto* node = dynamic_cast<const DwrPolygonNode*>(GameNodeListGet(11)->NodeAt(0, 0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->VertexCount(), r.vertices);
    EXPECT_EQ(node->IndexCount(), r.indexes);
    EXPECT_EQ(node->IsStrip(), 0);
    EffParticleKill(p);
  }
  g_SystemWork->game.currentRoom = 0;
}

// A batched quad joins the node of the quad before it while that is the last node of its layer and has
// the same texture, blend and depth writing; each quad's colour is in its four vertices.
TEST_F(EffDraw, BatchedQuadsJoinTheLastNodeOfTheirLayerWhileTheirLookMatches) {
  InTable(11);
  DwrTexture a, b;
  EffParticle* p = Make(10.0f);
  const Vec4 corners[4] = {{0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}};
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  Mtx44 unit;
  MtxUnit(&unit);
  const struct Step {
    DwrTexture* texture;
    uint8_t blend;
    uint32_t flags;
    uint8_t layer;
    bool direct;  // a frame-space quad of the direct path (a strip of its own)
    size_t node;  // the layer's node that draws it
  } steps[] = {
      {&a, PT_BLEND_NORMAL, 0, 0, false, 0},
      {&a, PT_BLEND_NORMAL, 0, 0, false, 0},
      {&a, PT_BLEND_PREMULTIPLIED, 0, 0, false, 0},  // blends normally too
      {&b, PT_BLEND_NORMAL, 0, 0, false, 1},         // another texture
      {&b, PT_BLEND_ADD, 0, 0, false, 2},            // another blend
      {&b, PT_BLEND_ADD, PTF_DEPTH_WRITE, 0, false, 3},
      {&b, PT_BLEND_ADD, PTF_DEPTH_WRITE, 1, false, 0},  // another layer
      {&b, PT_BLEND_ADD, PTF_DEPTH_WRITE, 1, true, 1},
      {&b, PT_BLEND_ADD, PTF_DEPTH_WRITE, 1, false, 2},  // the node before is not a batch
      {&b, PT_BLEND_ADD, PTF_DEPTH_WRITE, 1, false, 2},
  };
  DwrNodeList* list = GameNodeListGet(11);
  std::vector<std::vector<uint8_t>> reds(8);  // per layer and node, the quads' red channels
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    p->blend = s.blend;
    p->flags = s.flags;
    p->layerArg = s.layer;
    p->drawMode = PT_DRAW_FRAME;
    const uint8_t red = static_cast<uint8_t>(20 * i + 10);
    const uint8_t rgba[4] = {red, 128, 255, 200};
    if (s.direct) {
      ASSERT_EQ(EffWorldQuadEmit(p, corners, unit, rgba, s.texture, uv), 1);
      continue;
    }
    ASSERT_NE(EffWorldQuadSplit(p, corners, uv, rgba, s.texture), nullptr) << i;
    ASSERT_EQ(list->NodeCount(s.layer), s.node + 1) << i;
    reds[s.layer * 4 + s.node].push_back(red);
  }
  EXPECT_EQ(EffNodeCountsGet().worldQuads, std::size(steps));
  for (const Step& s : steps) {
    SCOPED_TRACE(&s - steps);
    const auto* node = dynamic_cast<DwrPolygonNode*>(list->NodeAt(s.layer, s.node));
    ASSERT_NE(node, nullptr);
    if (s.direct) {
      EXPECT_EQ(node->IsStrip(), 1);
      continue;
    }
    EXPECT_EQ(node->IsStrip(), 0);
    EXPECT_EQ(node->GetBlend(), s.blend == PT_BLEND_ADD ? DWR_BLEND_ADD : DWR_BLEND_DEFAULT);
    EXPECT_EQ(node->GetZWrite(), (s.flags & PTF_DEPTH_WRITE) ? 1 : 0);
    EXPECT_EQ(node->GetCull(), DWR_CULL_NONE);
    auto* look = const_cast<DwrPolygonNode*>(node);
    EXPECT_EQ(look->GetMaterial().texture, s.texture);
    EXPECT_FLOAT_EQ(look->GetMaterial().GetAmbient()[0], 1.0f);  // white: the vertices carry the colour
    const std::vector<uint8_t>& quads = reds[s.layer * 4 + s.node];
    ASSERT_EQ(node->VertexCount(), 4 * static_cast<int>(quads.size()));
    ASSERT_EQ(node->IndexCount(), 6 * static_cast<int>(quads.size()));
    for (int v = 0; v < node->VertexCount(); ++v) {
      const DwrLitVertex& x = node->VertexAt(v);
      EXPECT_FLOAT_EQ(x.r, quads[static_cast<size_t>(v / 4)] / 255.0f) << v;
      EXPECT_FLOAT_EQ(x.g, 128 / 255.0f);
      EXPECT_FLOAT_EQ(x.a, 200 / 255.0f);
      EXPECT_FLOAT_EQ(x.x, corners[v % 4].x);
      EXPECT_FLOAT_EQ(x.y, corners[v % 4].y);
      EXPECT_FLOAT_EQ(x.u, uv[v % 4][0]);
      EXPECT_FLOAT_EQ(x.v, uv[v % 4][1]);
    }
    // Each quad's two triangles: its corners 0, 1, 2 and 1, 3, 2.
    static constexpr int kCorner[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < node->IndexCount(); ++i) EXPECT_EQ(node->IndexAt(i), i / 6 * 4 + kCorner[i % 6]) << i;
  }
  // A new frame closes the batch, also when its node comes back as a direct quad's.
  EffectCountersReset();
  InTable(11);
  p->flags = 0, p->blend = PT_BLEND_NORMAL, p->layerArg = 0;
  const uint8_t white[4] = {255, 255, 255, 255};
  ASSERT_NE(EffWorldQuadSplit(p, corners, uv, white, &a), nullptr);
  EffectCountersReset();
  InTable(11);
  ASSERT_EQ(EffWorldQuadEmit(p, corners, unit, white, &a, uv), 1);
  ASSERT_NE(EffWorldQuadSplit(p, corners, uv, white, &a), nullptr);
  EXPECT_EQ(list->NodeCount(0), 2u);
  EXPECT_EQ(static_cast<const DwrPolygonNode*>(list->NodeAt(0, 0))->VertexCount(), 4);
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
// one behind the others, and a screen-aligned one in the corner; tinted, each in its own colour.
class BillboardScene {
 public:
  explicit BillboardScene(bool tinted = false) {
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
      static constexpr uint8_t kTints[5][3] = {{255, 96, 96}, {96, 255, 96}, {255, 255, 96}, {96, 96, 255}, {96, 255, 255}};
      if (tinted) e.Colour(kTints[i][0], kTints[i][1], kTints[i][2], 255);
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

// A log's draws: each draw's vertex colours.
std::vector<std::vector<std::string>> DrawColours(const std::vector<std::string>& log) {
  std::vector<std::vector<std::string>> draws;
  for (const std::string& line : log) {
    if (line.rfind("drawuser", 0) == 0) draws.emplace_back();
    const size_t colour = line.find("; ");
    if (line.rfind("vertex", 0) == 0 && !draws.empty()) draws.back().push_back(line.substr(colour + 2, 8));
  }
  return draws;
}

// What the backend is told besides the draws and their vertices.
std::vector<std::string> StateLines(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.rfind("drawuser", 0) != 0 && line.rfind("vertex", 0) != 0) out.push_back(line);
  return out;
}

// The batched path draws each run of neighbours of one texture and blend (the two additive spots
// behind, then the three in front) as one indexed triangle list; the direct path draws a strip per quad.
// Both tell the backend the same state in the same order and carry the same colour per quad.
TEST_F(EffDrawScene, SpawnedBillboardsReachTheBackendExactlyAsRecorded) {
  RecordedDwrDevice device(kWidth, kHeight);
  ASSERT_TRUE(device.Created());
  BillboardScene scene(true);
  ASSERT_TRUE(scene.Registered());
  ASSERT_EQ(Live().size(), 6u);
  auto frame = [&](bool batched) {
    if (batched)
      g_SystemWork->stopFlags &= ~STOP_NO_BATCHED_BILLBOARDS;
    else
      g_SystemWork->stopFlags |= STOP_NO_BATCHED_BILLBOARDS;
    efftest::RegisterEffectFrame();
    EXPECT_EQ(EffNodeCountsGet().worldQuads, 5u);  // the world billboards
    EXPECT_EQ(EffNodeCountsGet().sprites, 1u);     // the screen-aligned one
    EXPECT_EQ(GameNodeListGet(11)->NodeCount(0), batched ? 2u : 5u);
    EXPECT_EQ(GameNodeListGet(12)->NodeCount(0), 1u);
    device.Take();
    device.Backend().EnableVertexLog(true);
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
    return device.Take();
  };
  frame(true);  // both logs start from the state this frame leaves
  const std::vector<std::string> direct = frame(false), batched = frame(true);
  g_SystemWork->stopFlags &= ~STOP_NO_BATCHED_BILLBOARDS;
  EXPECT_EQ(LogLines(direct, "drawuser tristrip 4 vertices"), 6);
  EXPECT_EQ(LogLines(batched, "drawuser trilist 8 vertices 256 bytes 12 indices"), 1);
  EXPECT_EQ(LogLines(batched, "drawuser trilist 12 vertices 384 bytes 18 indices"), 1);
  EXPECT_EQ(LogLines(batched, "drawuser tristrip 4 vertices"), 1);  // the screen sprite
  EXPECT_EQ(StateLines(batched), StateLines(direct));
  // Quad by quad the same four colours.
  std::vector<std::string> directQuads, batchedQuads;
  for (const std::vector<std::string>& d : DrawColours(direct)) directQuads.insert(directQuads.end(), d.begin(), d.end());
  for (const std::vector<std::string>& d : DrawColours(batched)) batchedQuads.insert(batchedQuads.end(), d.begin(), d.end());
  EXPECT_EQ(batchedQuads, directQuads);
  const std::vector<std::vector<std::string>> runs = DrawColours(batched);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NE(runs[1].front(), runs[1].back());  // one draw, three colours
  golden::ExpectLog(batched, golden::Path(__FILE__, "billboards.log"));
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

// The tinted scene drawn through the batched path and through the direct one matches the same picture
// within the golden tolerance (channels within 8 on all but 1% of the pixels): many colours in one
// draw look as one colour per draw.
TEST_F(EffDrawScene, TintedBillboardsLookTheSameBatchedOrNot) {
  if (!testing_d3d::OpenGlWindow(kWidth, kHeight)) GTEST_SKIP() << "no offscreen GL context";
  DwrDeviceParams params;
  params.width = kWidth;
  params.height = kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  std::vector<uint32_t> direct, batched;
  {
    BillboardScene scene(true);
    ASSERT_TRUE(scene.Registered());
    g_SystemWork->stopFlags |= STOP_NO_BATCHED_BILLBOARDS;
    efftest::DrawEffectFrame();
    direct = golden::BackBuffer(kWidth, kHeight);
    g_SystemWork->stopFlags &= ~STOP_NO_BATCHED_BILLBOARDS;
    efftest::DrawEffectFrame();
    EXPECT_EQ(GameNodeListGet(11)->NodeCount(0), 2u);
    batched = golden::BackBuffer(kWidth, kHeight);
  }
  EffTexturesReleaseAll();
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();
  golden::ExpectPicture(direct, kWidth, kHeight, golden::Path(__FILE__, "billboards_tinted.argb"));
  golden::ExpectPicture(batched, kWidth, kHeight, golden::Path(__FILE__, "billboards_tinted.argb"));
}

}  // namespace

}  // namespace effect_particle_eff_draw_test
