// The model draw registration: buckets and slots by draw class, the skeleton into the bones, the
// colour set-up, UV scroll, texture swaps and palette lookups; and two skinned characters drawn
// through it, exactly on the recording backend and as a picture on the software rasteriser.
#include "prog/world/draw/model_draw.h"

#include <gtest/gtest.h>

#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/golden.h"
#include "dwr/render/model/dwr_model_texture_node.h"
#include "dwr/render/render_fixture.h"
#include "dwr/text/dwr_string.h"
#include "prog/runtime/draw/colour_state.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/render/mode/render_mode.h"
#include "render/idtex/tex_pack_builder.h"
#include "world/draw/model_draw_fixture.h"

namespace world_draw_model_draw_test {

namespace {

class ModelDraw : public ::testing::Test {
 protected:
  void SetUp() override { WorkRecordsClear(); }
  ScreenConfigScope config_;
  RecordedDwrDevice device_{drawtest::kWidth, drawtest::kHeight};
};

// The object's registration run through bucket 6 into an emptied pass list 6.
const DwrNodeList& RegisterAndRun(ModelObject& o) {
  DrawRegisterReset();
  GameNodeListsClear();
  ModelDrawRegister(&o);
  DrawRegisterRun(6);
  return *GameNodeListGet(6);
}

int Draws(const std::vector<std::string>& log) {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("drawindexed", 0) == 0; }));
}

TEST_F(ModelDraw, RadiusByClassFixedBoundAndScale) {
  ModelObject o;
  o.volume.size = Vec4{6, 8, 0, 0};  // length 10
  o.scale = Vec4{1, 3, 2, 1};
  EXPECT_FLOAT_EQ(ModelDrawRadius(&o), 30.0f);
  o.flags |= UNIT_FIXED_BOUND;
  EXPECT_FLOAT_EQ(ModelDrawRadius(&o), 999999.0f);
  o.drawClass = 6;
  EXPECT_FLOAT_EQ(ModelDrawRadius(&o), 0.0f);
}

TEST_F(ModelDraw, BucketsAndSlotsByDrawClass) {
  drawtest::Characters c(1);
  ModelObject& o = c.Object(0);
  const struct {
    uint8_t cls;
    uint16_t bucket, slot;
    uint32_t registrations;
  } cases[] = {{0, 6, 3, 1}, {1, 10, 3, 1}, {2, 4, 4, 1}, {3, 4, 2, 1}, {4, 4, 1, 1},
               {5, 9, 1, 1}, {6, 14, 1, 1}, {7, 4, 1, 2}, {8, 11, 3, 1}};
  for (const auto& k : cases) {
    o.drawClass = k.cls;
    o.drawSlot = DRAW_PRIORITY_HIDDEN;
    DrawRegisterReset();
    ModelDrawRegister(&o);
    EXPECT_EQ(o.drawBucket, k.bucket) << int(k.cls);
    EXPECT_EQ(o.drawSlot, k.slot) << int(k.cls);
    EXPECT_EQ(DrawRegisterCount(), k.registrations) << int(k.cls);
  }
  // Behind the camera: hidden, no bones copied, nothing registered; class 6 has no sphere to test.
  o.position = Vec4{0, 0, -2000, 1};
  o.MatrixUpdate();
  DwrXFrame* bone = o.drawModel->GetBoneValue("01");
  bone->world.m[13] = 123.0f;
  o.drawClass = 0;
  DrawRegisterReset();
  ModelDrawRegister(&o);
  EXPECT_EQ(o.drawSlot, DRAW_PRIORITY_HIDDEN);
  EXPECT_EQ(DrawRegisterCount(), 0u);
  EXPECT_FLOAT_EQ(bone->world.m[13], 123.0f);
  o.drawClass = 6;
  ModelDrawRegister(&o);
  EXPECT_EQ(DrawRegisterCount(), 1u);
  EXPECT_EQ(o.drawBucket, 14);
  o.drawClass = 9;  // no set-up of its own: the slot stays hidden
  o.drawSlot = DRAW_PRIORITY_HIDDEN;
  DrawRegisterReset();
  ModelDrawRegister(&o);
  EXPECT_EQ(DrawRegisterCount(), 0u);
}

// The skeleton of the world core drives the bones, and the callbacks fill the pass list farther
// first; the frame reaches the backend as two palettes and four draws, exactly as recorded.
TEST_F(ModelDraw, TheSkeletonDrivesTheBonesIntoThePassListAndTheBackend) {
  device_.Take();
  std::vector<std::string> log;
  {
    drawtest::Characters c(2);
    c.Register();
    for (int i = 0; i < 2; ++i) {
      ModelObject& o = c.Object(i);
      int n = 0;
      for (const ModelPart* p = o.parts; p; p = p->nextPart, ++n) {
        const DwrXFrame* bone = o.drawModel->GetBoneValue(DwrStringFormat("%02d", n));
        for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(bone->world.m[k], p->world.m[k]) << n;
        for (int k = 12; k < 15; ++k) EXPECT_FLOAT_EQ(bone->world.m[k], p->world.m[k] * 0.01f) << n;
      }
      EXPECT_EQ(o.drawModel->UpdateAtDraw(), 0);
    }
    EXPECT_EQ(c.Object(0).drawModel->GeometrySource(), c.Object(1).drawModel->GeometrySource());
    const DwrNodeList& pass = *GameNodeListGet(6);
    ASSERT_EQ(pass.NodeCount(0), 2u);
    EXPECT_EQ(pass.NodeAt(0, 0), c.Object(1).drawModel);  // the farther first
    EXPECT_EQ(pass.NodeAt(0, 1), c.Object(0).drawModel);
    device_.Take();
    c.Draw();
    log = device_.Take();
  }
  EXPECT_EQ(Draws(log), 4);  // two characters, two materials each
  golden::ExpectLog(log, golden::Path(__FILE__, "two_characters.log"));
}

TEST(ModelDrawOnScreen, TwoCharacters) {
  WorkRecordsClear();
  std::vector<uint32_t> pixels;
  {
    GlDwrDevice device(drawtest::kWidth, drawtest::kHeight);
    if (!device.Ready()) GTEST_SKIP() << "no offscreen GL context";
    drawtest::Characters c(2);
    c.Frame();
    pixels = golden::BackBuffer(drawtest::kWidth, drawtest::kHeight);
  }
  int lit = 0;
  for (uint32_t p : pixels) lit += (p & 0xFFFFFF) > 0x101010;
  EXPECT_GT(lit, 300);
  golden::ExpectPicture(pixels, drawtest::kWidth, drawtest::kHeight, golden::Path(__FILE__, "two_characters.argb"));
}

TEST_F(ModelDraw, OpacityAlphaScaleAndTheLightStateColour) {
  drawtest::Characters c(1);
  ModelObject& o = c.Object(0);
  o.factors[0] = 0.1f, o.factors[1] = 0.1f;  // 0.01
  DrawRegisterReset();
  GameNodeListsClear();
  ModelDrawRegister(&o);
  DrawRegisterRun(6);
  EXPECT_FLOAT_EQ(o.drawModel->GetAlphaScale(), 0.0f);
  EXPECT_EQ(GameNodeListGet(6)->NodeCount(0), 1u);  // still added
  o.factors[0] = 0.5f, o.factors[1] = 1.0f;
  ModelDrawColorSetup(&o);
  EXPECT_FLOAT_EQ(o.drawModel->GetAlphaScale(), 0.248046875f);
  EXPECT_EQ(g_ColourChannels[0].material[3], 127);
  o.modelKind = MODEL_KIND_SECOND;
  o.drawModel->SetAlphaScale(1.0f);
  ModelDrawColorSetup(&o);
  EXPECT_FLOAT_EQ(o.drawModel->GetAlphaScale(), 1.0f);  // kind 2 ignores the factors
  EXPECT_FLOAT_EQ(ModelDrawDiffuseScale(0, 2), 4.0f);
  EXPECT_FLOAT_EQ(ModelDrawDiffuseScale(1, 3), 0.5f);
  EXPECT_FLOAT_EQ(ModelDrawDiffuseScale(6, 0), 2.0f);
  o.lightClass = 4;
  ModelDrawColorSetup(&o);
  EXPECT_EQ(o.drawModel->LightsOverride(), 1);
}

TEST_F(ModelDraw, UVScrollWrapsAndStopsWithTheGameFlag) {
  drawtest::Characters c(1);
  ModelData& n = *c.Object(0).dataList;
  n.drawFlags = MODEL_DRAW_UV_SCROLL;
  n.uvScroll[0] = 1.9f, n.uvScroll[1] = 0.1f, n.uvScroll[2] = 0.2f, n.uvScroll[3] = -0.3f;
  ModelDrawUVScroll(&n);
  EXPECT_NEAR(n.uvScroll[0], 0.1f, 1e-6f);
  EXPECT_NEAR(n.uvScroll[1], 1.8f, 1e-6f);
  EXPECT_NEAR(n.drawModel->GetUVOffset()[1], 1.0f - 1.8f, 1e-6f);
  FlagWordsSet(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, GAME_FLAG_UV_SCROLL_STOPPED);
  ModelDrawUVScroll(&n);
  EXPECT_NEAR(n.uvScroll[0], 0.1f, 1e-6f);
  FlagWordsClear(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, GAME_FLAG_UV_SCROLL_STOPPED);
  n.drawFlags = 0;
  ModelDrawUVScroll(&n);
  EXPECT_EQ(n.uvScroll[0], 0.0f);
}

TEST_F(ModelDraw, TextureSwapsUseTheSlotAndRunOutAfter256) {
  drawtest::Characters c(1);
  ModelData& n = *c.Object(0).dataList;
  // Index 9 to slot 2, 5 to no slot (id 17), any other to slot 3: the first pair naming an index
  // decides, so 5 is not swapped although the any-texture pair follows.
  const uint8_t table[10] = {3, 0, 0, 0, 9, 250, 5, 17, 247, 251};
  ASSERT_EQ(ModelDataSetMatOverride(&n, table, sizeof table), 1);
  EXPECT_EQ(ModelDrawFindTargetTexture(&n, 9), 2);
  EXPECT_EQ(ModelDrawFindTargetTexture(&n, 4), 3);
  EXPECT_EQ(ModelDrawFindTargetTexture(&n, 5), -1);
  n.drawFlags = 0;
  EXPECT_EQ(ModelDrawTextureSwap(&n), nullptr);  // draw flag 0x4 off
  n.drawFlags = MODEL_DRAW_OVERRIDE;
  ModelDrawFrameReset();
  for (int i = 0; i < MODEL_DRAW_SWAP_NODES; ++i) {
    auto* swap = static_cast<DwrModelTextureNode*>(ModelDrawTextureSwap(&n));
    ASSERT_NE(swap, nullptr) << i;
    EXPECT_EQ(swap->Model(), n.drawModel);
  }
  EXPECT_EQ(ModelDrawTextureSwap(&n), nullptr);  // the 257th draws with its own textures
  ModelDrawFrameReset();
  EXPECT_NE(ModelDrawTextureSwap(&n), nullptr);
  ModelDataClearMatOverride(&n);
}

TEST_F(ModelDraw, PaletteLookupNodesPrecedeTheModels) {
  drawtest::Characters c(1);
  ModelObject& o = c.Object(0);
  o.id = 0x20;
  StatFlagSet(STAT_FLAG_LOOKUP_PALETTE);
  DrawRegisterReset();
  GameNodeListsClear();
  ModelDrawRegister(&o);
  DrawRegisterRun(6);
  const DwrNodeList& pass = *GameNodeListGet(6);
  ASSERT_EQ(pass.NodeCount(0), 3u);
  EXPECT_EQ(pass.NodeAt(0, 0), DwrLutFilterNodeGet(LOOKUP_GREY80));
  EXPECT_EQ(pass.NodeAt(0, 1), o.drawModel);
  EXPECT_EQ(pass.NodeAt(0, 2), DwrLutFilterNodeGet(LOOKUP_PLAIN));
  o.lookupOverride = 1;
  GameNodeListsClear();
  ModelDrawCallbackLookup(&o);
  EXPECT_EQ(pass.NodeAt(0, 0), DwrLutFilterNodeGet(LOOKUP_WHITE));
  o.lookupOverride = 0;
  o.dataList->drawFlags = MODEL_DRAW_OVERRIDE;  // a swapped node is not drawn through the lookup
  GameNodeListsClear();
  ModelDrawCallbackLookup(&o);
  EXPECT_EQ(pass.NodeCount(0), 1u);
  StatFlagClear(STAT_FLAG_LOOKUP_PALETTE);
  ModelDrawLookupOn(3, 0);
  ModelDrawLookupOff(13, 0);
  EXPECT_EQ(GameNodeListGet(3)->NodeAt(0, 0), DwrLutFilterNodeGet(LOOKUP_PLAIN));
  EXPECT_EQ(GameNodeListGet(13)->NodeAt(0, 0), DwrLutFilterNodeGet(LOOKUP_OFF));
}

// The event drawing: the layer and depth by the depth mode or the node colour, whichever way the
// event drawing is chosen; a node with an extra block is placed by the object's matrix (its root),
// never by the node scale, on layer 0.
TEST_F(ModelDraw, EventDrawingPlacesEachNodeOnTheLayerOfItsDepthMode) {
  drawtest::Characters c(1);
  ModelObject& o = c.Object(0);
  o.position = Vec4{100, 20, 50, 1};
  o.scale = Vec4{1, 1.5f, 1, 1};
  o.MatrixUpdate();
  ModelData& n = *o.dataList;
  DwrModel* model = n.drawModel;
  const uint8_t colour[4] = {64, 128, 192, 255};
  std::memcpy(n.colour, colour, 4);
  const struct {
    uint32_t flags;
    uint8_t depth;
    int layer, zTest, zWrite;
  } cases[] = {{0, MODEL_DEPTH_NORMAL, 1, 1, 1},
               {0, MODEL_DEPTH_NO_WRITE, 0, 1, 0},
               {0, MODEL_DEPTH_NO_TEST, 1, 0, 1},
               {MODEL_DRAW_NODE_COLOUR, MODEL_DEPTH_NO_WRITE, 1, 0, 1}};
  for (int route = 0; route < 2; ++route) {
    if (route == 0) StatFlagSet(STAT_FLAG_EVENT_DRAW);
    RenderModeCurrent = route == 1 ? 13 : RENDER_MODE_NONE;
    for (const auto& k : cases) {
      o.flags = (o.flags & ~MODEL_DRAW_NODE_COLOUR) | k.flags;
      o.depthMode = k.depth;
      const DwrNodeList& pass = RegisterAndRun(o);
      ASSERT_EQ(pass.NodeCount(k.layer), 1u) << route << " " << int(k.depth);
      EXPECT_EQ(pass.NodeAt(k.layer, 0), model);
      EXPECT_EQ(pass.NodeCount(1 - k.layer), 0u);
      EXPECT_EQ(model->GetZTest(), k.zTest) << route << " " << int(k.depth);
      EXPECT_EQ(model->GetZWrite(), k.zWrite) << route << " " << int(k.depth);
      for (int i = 0; i < 4 && k.flags; ++i) EXPECT_FLOAT_EQ(model->GetGlobalColor()[i], colour[i] / 256.0f) << i;
    }
    StatFlagClear(STAT_FLAG_EVENT_DRAW);
  }
  RenderModeCurrent = RENDER_MODE_NONE;
  EXPECT_EQ(RegisterAndRun(o).NodeCount(0), 1u);  // neither: the default callback, layer 0

  o.flags &= ~MODEL_DRAW_NODE_COLOUR;
  o.depthMode = MODEL_DEPTH_NORMAL;
  uint8_t extra[16] = {};
  n.extra = extra;
  n.nodeScaleOn = 1;
  n.nodeScale[0] = n.nodeScale[1] = n.nodeScale[2] = 4.0f;
  model->SetPositionXYZ(9, 9, 9);
  model->SetScaleXYZ(9, 9, 9);
  const float frame0 = model->Frame(0)->world.m[0];
  StatFlagSet(STAT_FLAG_EVENT_DRAW);
  const DwrNodeList& pass = RegisterAndRun(o);
  StatFlagClear(STAT_FLAG_EVENT_DRAW);
  ASSERT_EQ(pass.NodeCount(0), 1u);
  EXPECT_EQ(pass.NodeAt(0, 0), model);
  EXPECT_EQ(pass.NodeCount(1), 0u);
  const float* t = model->Root().GetTranslation();
  EXPECT_FLOAT_EQ(t[0], o.world.m[12] * 0.01f);
  EXPECT_FLOAT_EQ(t[1], o.world.m[13] * 0.01f);
  EXPECT_FLOAT_EQ(t[2], o.world.m[14] * 0.01f);
  EXPECT_FLOAT_EQ(model->Root().GetScale()[1], 1.5f);
  EXPECT_FLOAT_EQ(model->Frame(0)->world.m[0], frame0);  // the node scale is not used
  n.extra = nullptr;
}

// Model kind 2 draws its first node only: on layer 0 without depth writes, else on layer 1; through
// the lookup, its lookup node (its records' textures are none: grey 0.25) before it on that layer and
// the plain one after it on both layers.
TEST_F(ModelDraw, KindTwoDrawsItsFirstNodeOnTheLayerOfItsDepthMode) {
  drawtest::Characters c(1);
  ModelObject& o = c.Object(0);
  o.modelKind = MODEL_KIND_SECOND;
  DwrModel* model = o.dataList->drawModel;
  const DwrNode* plain = DwrLutFilterNodeGet(LOOKUP_PLAIN);
  const struct {
    uint8_t depth;
    int layer, zTest, zWrite;
  } cases[] = {{MODEL_DEPTH_NORMAL, 1, 1, 1}, {MODEL_DEPTH_NO_WRITE, 0, 1, 0}, {MODEL_DEPTH_NO_TEST, 1, 0, 1}};
  for (const auto& k : cases) {
    o.depthMode = k.depth;
    StatFlagClear(STAT_FLAG_LOOKUP_PALETTE);
    const DwrNodeList& pass = RegisterAndRun(o);
    ASSERT_EQ(pass.NodeCount(k.layer), 1u) << int(k.depth);
    EXPECT_EQ(pass.NodeAt(k.layer, 0), model);
    EXPECT_EQ(pass.NodeCount(1 - k.layer), 0u);
    EXPECT_EQ(model->GetZTest(), k.zTest) << int(k.depth);
    EXPECT_EQ(model->GetZWrite(), k.zWrite) << int(k.depth);

    StatFlagSet(STAT_FLAG_LOOKUP_PALETTE);
    RegisterAndRun(o);
    ASSERT_EQ(pass.NodeCount(k.layer), 3u) << int(k.depth);
    EXPECT_EQ(pass.NodeAt(k.layer, 0), DwrLutFilterNodeGet(LOOKUP_GREY25));
    EXPECT_EQ(pass.NodeAt(k.layer, 1), model);
    EXPECT_EQ(pass.NodeAt(k.layer, 2), plain);
    ASSERT_EQ(pass.NodeCount(1 - k.layer), 1u);
    EXPECT_EQ(pass.NodeAt(1 - k.layer, 0), plain);
  }
  StatFlagClear(STAT_FLAG_LOOKUP_PALETTE);
}

// Texture class type 4 looks at the green of palette entries 0 to 7 and 16 to 23 of an 8-bit palette
// picture; kind 2 asks it for special records, so a green palette keeps such a node from drawing.
TEST_F(ModelDraw, TextureClassFourReadsTheGreenOfAnEightBitPalette) {
  auto palette = [](uint32_t green, uint32_t oneLess) {
    std::vector<uint32_t> words(256, 0xFF0000FFu | 255u << 8);  // entries 8 to 15 and past 23 count for nothing
    for (int i = 0; i < 24; ++i)
      if (i < 8 || i >= 16) words[size_t(i)] = 0xFF000000u | green << 8;
    words[0] = 0xFF000000u | oneLess << 8;
    return texpack::Words(words);
  };
  std::vector<uint8_t> pack = texpack::Build({
      {4, 4, 9, 0, std::vector<uint8_t>(16, 0), palette(64, 64)},  // 16 x 64 = 1024
      {4, 4, 9, 0, std::vector<uint8_t>(16, 0), palette(64, 63)},  // 1023
      {4, 4, 8, 0, std::vector<uint8_t>(8, 0), texpack::Words(std::vector<uint32_t>(16, 0xFFFFFFFFu))},
      {2, 2, 0, 0, texpack::Words({0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}), {}},
  });
  ASSERT_EQ(PS2TEX::Assign(pack.data(), uint32_t(pack.size())), TEXPACK_ASSIGN_OK) << TexPackLastError();
  const TexPack p{pack.data(), uint32_t(pack.size())};
  const struct {
    uint32_t picture;
    int type, textureClass;
  } cases[] = {{0, 4, 2064}, {1, 4, 0}, {2, 4, 1040}, {3, 4, 1040},
               {0, 2, 1040}, {0, 1, 16}, {3, 3, 16}};
  for (const auto& k : cases)
    EXPECT_EQ(ModelDrawTextureClass(TexturePackEntry(p, k.picture), pack.data(), uint32_t(pack.size()), k.type),
              k.textureClass)
        << k.picture << " type " << k.type;

  drawtest::Characters c(1);
  ModelObject& o = c.Object(0);
  o.modelKind = MODEL_KIND_SECOND;
  ModelData& n = *o.dataList;
  uint8_t records[2][16] = {{0x4, 0}, {0x4, 1}};  // special records on pictures 0 and 1
  n.textures = pack.data();
  n.textureLength = uint32_t(pack.size());
  n.records = records[0];
  n.recordCount = 1;
  StatFlagSet(STAT_FLAG_LOOKUP_PALETTE);
  EXPECT_EQ(RegisterAndRun(o).NodeCount(1), 1u);  // 2064: not drawn, the plain lookup alone
  n.records = records[1];
  const DwrNodeList& pass = RegisterAndRun(o);
  ASSERT_EQ(pass.NodeCount(1), 3u);  // 0: drawn through the plain lookup
  EXPECT_EQ(pass.NodeAt(1, 1), n.drawModel);
  records[1][0] = 0;  // no longer special: type 2, the grey-0.25 lookup
  RegisterAndRun(o);
  EXPECT_EQ(pass.NodeAt(1, 0), DwrLutFilterNodeGet(LOOKUP_GREY25));
  StatFlagClear(STAT_FLAG_LOOKUP_PALETTE);
  n.records = nullptr;
  n.recordCount = 0;
}

}  // namespace

}  // namespace world_draw_model_draw_test
