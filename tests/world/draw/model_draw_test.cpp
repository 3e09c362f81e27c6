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
#include "prog/runtime/memory/sys_flag.h"
#include "world/draw/model_draw_fixture.h"

namespace {

class ModelDraw : public ::testing::Test {
 protected:
  void SetUp() override { WorkRecordsClear(); }
  ScreenConfigScope config_;
  RecordedDwrDevice device_{drawtest::kWidth, drawtest::kHeight};
};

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
  const uint8_t table[8] = {2, 0, 0, 0, 9, 250, 247, 251};  // index 9 to slot 2, any other to slot 3
  n.matOverride = table;
  EXPECT_EQ(ModelDrawFindTargetTexture(&n, 9), 2);
  EXPECT_EQ(ModelDrawFindTargetTexture(&n, 4), 3);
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
  n.matOverride = nullptr;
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

}  // namespace
