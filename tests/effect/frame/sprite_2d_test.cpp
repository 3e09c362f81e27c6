// The frame's 2D sprite list, the 2D quad's display rectangle, the 2D texture slots from a texture
// pack, the display mode's projection, and the flat layer drawn: exactly on the recording backend and
// as a picture on the software rasteriser.
#include "prog/effect/frame/sprite_2d.h"

#include <gtest/gtest.h>

#include "dwr/dwr_temp_tree.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "effect/frame/flat_scene.h"
#include "prog/effect/frame/display_mode.h"

namespace effect_frame_sprite_2d_test {

namespace {

class Sprites2D : public ::testing::Test {
 protected:
  void SetUp() override {
    DwrScreenConfig.SizeX = 1280;
    DwrScreenConfig.SizeY = 720;
    MainViewSetup();
    DrawRegisterInit();
    DrawRegisterReset();
    DrawRegisterRun(15);  // as a frame draw leaves it: the tasks draw into the last bucket's list
    GameNodeListsClear();
    Sprite2DFrameReset();
  }
  ScreenConfigScope config_;
};

// On a 1280-wide display (s = 2, oy = -120) console (100, 100) lands on (250, 94).
TEST_F(Sprites2D, AQuadLandsOnTheDisplayRectangleBitExact) {
  ASSERT_FLOAT_EQ(g_Screen2D.scaleX, 2.0f);
  ASSERT_FLOAT_EQ(g_Screen2D.offsetY, -120.0f);
  const Sprite2DRect r = Sprite2DQuadRect(100.0f, 100.0f, 64.0f, 32.0f);
  EXPECT_EQ(r.x, 250);
  EXPECT_EQ(r.y, 94);
  EXPECT_EQ(r.width, 160);
  EXPECT_EQ(r.height, 68);  // trunc(32 x 15/14) = 34
  EXPECT_EQ(Sprite2DQuad(0, 100.0f, 100.0f, 0.0f, 64.0f, 32.0f), 1u);
  const auto* s = static_cast<const DwrSprite*>(GameNodeListGet(15)->NodeAt(0, 0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetX(), 250.0f);
  EXPECT_EQ(s->GetY(), 94.0f);
  EXPECT_EQ(s->Vertex(DWR_SPRITE_BOTTOM_RIGHT).x, 410.0f);
  EXPECT_EQ(s->Vertex(DWR_SPRITE_BOTTOM_RIGHT).y, 162.0f);
  EXPECT_EQ(s->Vertex(0).z, kSprite2DDepth);
  EXPECT_EQ(s->Vertex(0).diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(s->GetTexture(), Sprite2DTexture(0));
  // Far out of the 16-bit range the rectangle saturates instead of wrapping.
  EXPECT_EQ(Sprite2DQuadRect(1e9f, -1e9f, 0.0f, 0.0f).x, INT16_MAX);
  EXPECT_EQ(Sprite2DQuadRect(1e9f, -1e9f, 0.0f, 0.0f).y, INT16_MIN);
  EXPECT_EQ(Sprite2DQuad(SPRITE_2D_SLOTS, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f), 0u);  // no such slot
}

// The 1,025th sprite of a frame is not drawn, nor is any after it; the next frame starts again.
TEST_F(Sprites2D, TheListHolds1024SpritesAFrame) {
  for (uint32_t i = 1; i <= SPRITE_2D_LIST; ++i) ASSERT_EQ(Sprite2DQuadSlot0(0.0f, 0.0f, 0.0f, 8.0f, 8.0f), i);
  EXPECT_EQ(Sprite2DQuadSlot0(0.0f, 0.0f, 0.0f, 8.0f, 8.0f), 0u);
  EXPECT_EQ(Sprite2DNext(), nullptr);
  EXPECT_EQ(GameNodeListGet(15)->NodeCount(0), size_t{SPRITE_2D_LIST});
  Sprite2DFrameReset();
  EXPECT_EQ(Sprite2DQuadSlot0(0.0f, 0.0f, 0.0f, 8.0f, 8.0f), 1u);
}

// The running bucket's list takes the sprite; the flat sprites are not depth-tested.
TEST_F(Sprites2D, ASpriteJoinsTheRunningBucketsList) {
  DrawRegister(this, [](void*) { Sprite2DNext(); }, 13, 0);
  DrawRegisterRun(13);
  ASSERT_EQ(GameNodeListGet(13)->NodeCount(0), 1u);
  const auto* s = static_cast<const DwrSprite*>(GameNodeListGet(13)->NodeAt(0, 0));
  EXPECT_EQ(s->GetZTest(), 0);
  EXPECT_EQ(s->GetZWrite(), 0);
  EXPECT_EQ(s->GetCull(), DWR_CULL_NONE);
}

TEST(Sprites2DPack, PicturesFillTheSlotsAndABadPackLeavesThemEmpty) {
  RecordedDwrDevice device;
  std::vector<uint8_t> pack = flatscene::CheckerPack();
  Sprite2DLoadTpl(pack.data(), static_cast<uint32_t>(pack.size()));
  EXPECT_EQ(Sprite2DTexture(0)->GetWidth(), 8u);
  EXPECT_NE(Sprite2DTexture(0)->GetD3DTexture(), nullptr);
  EXPECT_EQ(Sprite2DTexture(1)->GetD3DTexture(), nullptr);
  std::vector<uint8_t> shorter(pack.begin(), pack.end() - 8);  // the pixels run past its end
  Sprite2DLoadTpl(shorter.data(), static_cast<uint32_t>(shorter.size()));
  EXPECT_EQ(Sprite2DTexture(0)->GetD3DTexture(), nullptr);
  Sprite2DLoadTpl(pack.data(), static_cast<uint32_t>(pack.size()));
  Sprite2DLoadTpl(nullptr, 0);
  EXPECT_EQ(Sprite2DTexture(0)->GetD3DTexture(), nullptr);
}

// A picture file goes into its slot by its extension, every other slot released first; a file that does
// not load and a slot past the slots leave them all empty, each named.
TEST(Sprites2DFile, APictureFileFillsItsSlotAfterEverySlotIsReleased) {
  RecordedDwrDevice device;
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  DwrArgbImage picture;
  ASSERT_EQ(picture.Create32(12, 6), 1);
  tree.Dir("XFile/Tex/eng");
  ASSERT_EQ(picture.SaveFile(tree.Host("XFile/Tex/eng/f03b_eng.argb")), 1);
  std::vector<uint8_t> pack = flatscene::CheckerPack();
  Sprite2DLoadTpl(pack.data(), static_cast<uint32_t>(pack.size()));
  ASSERT_NE(Sprite2DTexture(0)->GetD3DTexture(), nullptr);
  Sprite2DLoadFile(2, "XFile\\Tex\\eng\\f03b_eng.argb");
  EXPECT_EQ(Sprite2DTexture(0)->GetD3DTexture(), nullptr);
  ASSERT_NE(Sprite2DTexture(2)->GetD3DTexture(), nullptr);
  EXPECT_EQ(Sprite2DTexture(2)->GetWidth(), 16u);  // its sides rounded up
  struct Case {
    int slot;
    const char* name;
    const char* line;
  } cases[] = {
      {1, "XFile\\Tex\\eng\\f04b_eng.argb", "2D picture XFile\\Tex\\eng\\f04b_eng.argb could not be loaded into slot 1"},
      {1, "XFile\\Tex\\eng\\f03b_eng.png", "could not be loaded into slot 1"},
      {SPRITE_2D_SLOTS, "XFile\\Tex\\eng\\f03b_eng.argb", "slot 16 is not one of the 16 slots"},
      {-1, "XFile\\Tex\\eng\\f03b_eng.argb", "slot -1 is not one of the 16 slots"},
  };
  for (const Case& c : cases) {
    Sprite2DLoadFile(2, "XFile\\Tex\\eng\\f03b_eng.argb");
    testing::internal::CaptureStderr();
    Sprite2DLoadFile(c.slot, c.name);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.line), std::string::npos) << said;
    for (uint32_t slot = 0; slot < SPRITE_2D_SLOTS; ++slot) EXPECT_EQ(Sprite2DTexture(slot)->GetD3DTexture(), nullptr) << c.line;
  }
  Sprite2DLoadFile(2, nullptr);
  EXPECT_EQ(Sprite2DTexture(2)->GetD3DTexture(), nullptr);
}

// x 0 to width, y 0 to 448 (down the screen), depth 0 to -10,000 onto the device's clip box.
TEST(DisplayMode, TheProjectionMapsTheConsoleScreenOntoTheClipBox) {
  WorkRecordsClear();
  for (int width : {512, 640}) {
    SysSetDisplayMode(width, 448);
    const DisplayMode& m = DisplayModeGet();
    EXPECT_EQ(m.width, width);
    EXPECT_EQ(m.height, 448);
    const Vec4 corners[2] = {{0, 0, 0, 1}, {static_cast<float>(width), 448, kDisplayDepthFar, 1}};
    Vec4 a, b;
    MtxApplyPoint(&m.projection, &corners[0], &a);
    MtxApplyPoint(&m.projection, &corners[1], &b);
    EXPECT_FLOAT_EQ(a.x, -1.0f);
    EXPECT_FLOAT_EQ(a.y, 1.0f);
    EXPECT_FLOAT_EQ(a.z, 0.0f);
    EXPECT_FLOAT_EQ(b.x, 1.0f);
    EXPECT_FLOAT_EQ(b.y, -1.0f);
    EXPECT_FLOAT_EQ(b.z, 1.0f);
  }
}

TEST(FlatLayer, DrawnThroughTheFrameDrawAsRecorded) {
  ScreenConfigScope config;
  DwrScreenConfig.SizeX = flatscene::kWidth;
  DwrScreenConfig.SizeY = flatscene::kHeight;
  RecordedDwrDevice device(flatscene::kWidth, flatscene::kHeight);
  std::vector<std::string> log;
  {
    flatscene::Scene scene;
    scene.Register();
    device.Backend().EnableVertexLog(true);
    device.Take();
    scene.Draw();
    log = device.Take();
  }
  EXPECT_EQ(LogLines(log, "drawuser "), 2);  // the quad, then the fade over it
  golden::ExpectLog(log, golden::Path(__FILE__, "flat_layer.log"));
}

TEST(FlatLayerOnScreen, QuadUnderAHalfFade) {
  std::vector<uint32_t> pixels;
  {
    GlDwrDevice device(flatscene::kWidth, flatscene::kHeight);
    if (!device.Ready()) GTEST_SKIP() << "no offscreen GL context";
    flatscene::Scene scene;
    scene.Register();
    scene.Draw();
    pixels = golden::BackBuffer(flatscene::kWidth, flatscene::kHeight);
  }
  golden::ExpectPicture(pixels, flatscene::kWidth, flatscene::kHeight, golden::Path(__FILE__, "flat_layer.argb"));
}

}  // namespace

}  // namespace effect_frame_sprite_2d_test
