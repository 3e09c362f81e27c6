// The filters that draw, drawn through the frame draw into a 128 x 96 back buffer: in glow room 546 a
// colour request of priority 0 asking for the overlay (the additive tint quad, the glow node and the
// colour overlay over the screen) and a particle field of sixteen streaks standing in front of the
// camera; exactly on the recording backend and as a picture on the software rasteriser.
#include <gtest/gtest.h>

#include "dwr/entry/dwr_frame.h"
#include "dwr/render/golden.h"
#include "dwr/render/post/dwr_post_effects.h"
#include "dwr/render/render_fixture.h"
#include "effect/eff_fixtures.h"
#include "prog/effect/filter/filter_colour.h"
#include "prog/effect/filter/filter_field.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/effect/frame/frame_requests.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/game/states/game.h"
#include "prog/runtime/maths/random.h"

namespace effect_filter_filter_draw_test {

namespace {

constexpr int kWidth = 128, kHeight = 96;

class FilterScene : public efftest::EffectSystem {
 protected:
  void SetUp() override {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    EffectSystem::SetUp();
    MainViewSetup();
    DrawRegisterInit();
    SysSetDisplayMode(DISPLAY_WIDTH_GAME, DISPLAY_HEIGHT);
    g_SystemWork->gameState[0] = GAME_STATE_ROOM;
    g_SystemWork->game.currentRoom = FILTER_GLOW_ROOM_A;
    FilterPipelineInit();
    FilterResetAll();
  }
  void TearDown() override {
    ScreenFilterSetRelease();
    EffectSystem::TearDown();
    DwrPlatformSettings = DwrPlatformSettingsValues{};
  }
  // The frame's requests: the colour request, a field of sixteen streaks in four rows in front of the
  // camera, the pipeline and the frame draw.
  static void Register() {
    DrawRegisterReset();
    GameNodeListsClear();
    Sprite2DFrameReset();
    EffectCountersReset();
    CamApplyProjection();
    FilterColorSet(FILTER_MODE_OVERLAY, 60, 20, 120, 0, 0);
    MathRandSeed(3);
    const Vec4 up{0, 12, 0, 0};
    ParticleFieldStart(16, 255, 230, 160, 255, 1.0f, 255.0f, &up, nullptr, 10.0f, 0.0f);
    for (int i = 0; i < 16; ++i) {
      FieldParticle& p = FieldParticles()[i];
      p.position[0] = -150.0f + 100.0f * static_cast<float>(i % 4);
      p.position[1] = -40.0f + 60.0f * static_cast<float>(i / 4);
      p.position[2] = 0.0f;
    }
    FilterPipelineRun();
    FrameDrawRequests();
  }
  static void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
  }
  ScreenConfigScope config_;
};

TEST_F(FilterScene, TheTintTheOverlayAndTheStreaksAsRecorded) {
  RecordedDwrDevice device(kWidth, kHeight);
  DwrPostEffectsCreate(kWidth, kHeight);
  Register();
  // The tint quad, the glow node and the overlay in bucket 12, with the field's node.
  ASSERT_EQ(GameNodeListGet(FILTER_BUCKET)->NodeCount(0), 4u);
  device.Backend().EnableVertexLog(true);
  device.Take();
  Draw();
  const std::vector<std::string> log = device.Take();
  DwrPostEffectsRelease();
  golden::ExpectLog(log, golden::Path(__FILE__, "filters.log"));
}

TEST_F(FilterScene, TheTintTheOverlayAndTheStreaksOnScreen) {
  std::vector<uint32_t> pixels;
  {
    GlDwrDevice device(kWidth, kHeight);
    if (!device.Ready()) GTEST_SKIP() << "no offscreen GL context";
    DwrPostEffectsCreate(kWidth, kHeight);
    Register();
    Draw();
    pixels = golden::BackBuffer(kWidth, kHeight);
    DwrPostEffectsRelease();
  }
  // The overlay (60, 20, 120 over 170: 90, 30, 180) and the tint (20, 5, 0) over the cleared screen,
  // and brighter streaks.
  long bright = 0;
  for (uint32_t p : pixels) bright += ((p >> 8) & 0xFF) > 60;
  EXPECT_GT(bright, 10);
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "filters.argb"));
}

}  // namespace

}  // namespace effect_filter_filter_draw_test
