/*
 * Runs the afterimage, glow and bloom passes on a recording device and compares the sprite draws
 * and screen copies they log with expected text. The fixture sets up a 320 x 240 screen and gives
 * the textures short names, so that a line reads as target, source, blend, colour, corners and
 * texture coordinates. Taking the log empties it, so a check sees what happened since the last
 * take. Settings are global and are saved before a test and put back after it.
 */
#include "dwr/render/post/dwr_post_effects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/shader/dwr_pixel_shader.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/sprite_log.h"
#include "dwr/render/target/dwr_render_target.h"
#include "null_platform.h"

namespace dwr_render_post_post_effects_test {

namespace {

class PostEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    NullPlatformUp(NULL_PLATFORM_WINDOW);
    // Saved before the globals are overwritten; TearDown writes them back once the device is gone.
    config_ = DwrScreenConfig;
    settings_ = DwrPlatformSettings;
    DwrScreenConfig = DwrScreenConfigValues{};
    DwrScreenConfig.SizeX = 320;
    DwrScreenConfig.SizeY = 240;
    DwrPlatformSettings = DwrPlatformSettingsValues{};  // the effects' defaults, whatever ran before
    DwrPlatformSettings.pixelShaderEnable = 1;
    device_ = std::make_unique<RecordedDwrDevice>(320, 240);
    ASSERT_TRUE(device_->Created());
    device_->Backend().EnableVertexLog(true);
    DwrFrameResetPacing();
    DwrPostEffectsCreate(320, 240);
    // The viewport is a 320 x 180 letterbox, yet the passes are expected to cover the full 320 x
    // 240 screen.
    env_.SetViewport(0, 30, 320, 180, 0.0f, 1.0f);
    env_.Draw();
    names_ = {{"back", "back"}, {"-", "none"}};
    const char* n[DWR_POST_TARGETS] = {"after", "full", "A", "B", "C", "D"};
    for (int i = 0; i < DWR_POST_TARGETS; ++i) spritelog::Add(names_, DwrPostTarget(i)->GetD3DTexture(), n[i]);
    // Drops what the setup logged, so the first check of a test sees its own draws.
    device_->Take();
  }
  void TearDown() override {
    DwrSetAfterimage(0, 1.0f, 1.0f);
    // The targets and the blur shader go before the device they were made on.
    DwrPostEffectsRelease();
    DwrTheBlurShader().Release();
    device_.reset();
    NullPlatformDown();
    DwrScreenConfig = config_;
    DwrPlatformSettings = settings_;
  }
  std::vector<std::string> Draws() { return spritelog::Draws(device_->Take(), names_, state_); }
  // One tick per frame end keeps the frame drawn; the glow test ticks twice to get a skipped one.
  void FrameEnd() {
    DwrTimerTick(0);
    DwrFrameEnd();
  }

  std::unique_ptr<RecordedDwrDevice> device_;
  DwrRenderEnv env_;
  spritelog::Names names_;
  spritelog::State state_;
  DwrScreenConfigValues config_;
  DwrPlatformSettingsValues settings_;
};

TEST_F(PostEffects, TheTargetsAndSpritesHaveTheirSizes) {
  // Sizes round up to a power of two: 160 x 120 becomes 256 x 128, and a width of 320 becomes 512.
  EXPECT_EQ(DwrPostTarget(DWR_POST_AFTERIMAGE)->GetWidth(), 256u);  // 160 x 120
  EXPECT_EQ(DwrPostTarget(DWR_POST_AFTERIMAGE)->GetHeight(), 128u);
  EXPECT_EQ(DwrPostTarget(DWR_POST_GLOW_FULL)->GetWidth(), 512u);
  EXPECT_EQ(DwrPostTarget(DWR_POST_BLOOM_D)->GetHeight(), 512u);
  EXPECT_EQ(DwrPostSprite(DWR_POST_GLOW_A)->GetW(), 256.0f);
  EXPECT_EQ(DwrPostSprite(DWR_POST_BLOOM_D)->GetW(), 320.0f);
  EXPECT_EQ(DwrPostSprite(6), nullptr);
  EXPECT_FLOAT_EQ(DwrZoomMargin(1.0f), 0.0f);
  // The margin is half of what the zoom cuts away: (1 - 1/1.25) / 2 = 0.1. A zoom of 0 gives 0
  // instead of a division by zero.
  EXPECT_FLOAT_EQ(DwrZoomMargin(1.25f), 0.1f);
  EXPECT_FLOAT_EQ(DwrZoomMargin(0.0f), 0.0f);
}

TEST_F(PostEffects, TheAfterimageStartsFromAFreshCopyAndCropsByItsZoom) {
  DwrSetAfterimage(1, 0.5f, 1.25f);
  FrameEnd();
  // The first frame has no earlier picture to blend in, so it just takes the copy.
  EXPECT_EQ(Draws(), std::vector<std::string>{"copy back to after"});
  FrameEnd();
  // The old picture is drawn before the new copy is taken, so it feeds into that copy. Alpha is
  // 0.5 * 255 = 127.5, cut to 7f. The corners are shifted by -0.5 because Direct3D 9 puts pixel
  // centres on whole coordinates, which lines texels up with pixels.
  EXPECT_EQ(Draws(), (std::vector<std::string>{"back after normal 7fffffff -0.5,-0.5 319.5,239.5 uv 0.1,0.1 0.9,0.9",
                                               "copy back to after"}));
  DwrSetAfterimage(0, 0.5f, 1.25f);
  FrameEnd();
  EXPECT_TRUE(Draws().empty());
  DwrSetAfterimage(1, 0.95f, 1.0f);
  FrameEnd();
  // Switching off and on again starts anew with a copy, so no stale picture from before the pause
  // shows up.
  EXPECT_EQ(Draws(), std::vector<std::string>{"copy back to after"});
  FrameEnd();
  EXPECT_EQ(Draws()[0], "back after normal f2ffffff -0.5,-0.5 319.5,239.5 uv 0,0 1,1");
}

TEST_F(PostEffects, TheGlowAddsTheScreenAndItsBlurredBrightPassAndRestoresTheShader) {
  FrameEnd();
  ASSERT_EQ(DwrTheLutShader().Create(), 1);
  // Some shader other than the blur has to be bound beforehand, or the check for its return below
  // would prove nothing.
  DwrTheLutShader().Apply();
  device_->Take();
  DwrGlowPass();
  const std::vector<std::string> log = device_->Take();
  // The blur: down with the level as threshold, then across with the colour scale.
  std::vector<std::string> constants;
  for (const std::string& l : log)
    if (l.rfind("psconst", 0) == 0) constants.push_back(l);
  ASSERT_EQ(constants.size(), 3u);  // the first with the screen copy, under the shader bound before
  EXPECT_NE(constants[1].find(" 0 0.005 0 0 0.5 0.5 0.5 0 "), std::string::npos) << constants[1];
  EXPECT_NE(constants[2].find("1+10 0.005 0 0 0 0 0 0 0 "), std::string::npos) << constants[2];
  EXPECT_EQ(spritelog::Draws(log, names_, state_), (std::vector<std::string>{"copy back to A", "copy back to full",
                                               "back full add ffffffff -0.5,-0.5 319.5,239.5 uv 0,0 1,1",
                                               "B A normal ffffffff -0.5,-0.5 255.5,255.5 uv 0,0 1,1",
                                               "back B add ffffffff -0.5,-0.5 319.5,239.5 uv 0,0 1,1"}));
  EXPECT_EQ(DwrSharedDevice->GetPixelShaderBound(), DwrTheLutShader().GetShader());
  DwrTheLutShader().Release();

  // Above a level of 0.5 the copy fades; with the glow off only the blur is added.
  DwrSetGlowParams(1, 0.75f, 4.0f, 1.0f, 1.0f, 1.0f);
  DwrGlowPass();
  // Entry 2 follows the two screen copies. A level of 0.75 leaves half the alpha, 127 or 7f, where
  // 0.5 still gave ff.
  EXPECT_EQ(Draws()[2], "back full add 7fffffff -0.5,-0.5 319.5,239.5 uv 0,0 1,1");
  DwrSetGlowParams(0, 0.5f, 4.0f, 1.0f, 1.0f, 1.0f);
  DwrGlowPass();
  // Of the five entries, the full copy and its draw fall away; the copy to A, the blur and the
  // adding of B remain.
  EXPECT_EQ(Draws().size(), 3u);

  // A frame that is not drawn gets neither pass.
  DwrTimerTick(0);
  // The second tick before the frame end makes the frame late, and its drawing is skipped.
  DwrTimerTick(0);
  DwrFrameEnd();
  ASSERT_EQ(DwrFrameSkipsDraw(), 1u);
  device_->Take();
  DwrGlowPass();
  DwrBloomPass();
  EXPECT_TRUE(device_->Take().empty());
}

TEST_F(PostEffects, TheBloomBlursTheScreenBothWaysAndZoomsIt) {
  FrameEnd();
  DwrSetBloomParams(1.0f, 2.0f);
  DwrBloomPass();
  // C holds the screen and D its blur. A zoom of 2 cuts (1 - 1/2) / 2 = 0.25 from the sides, so
  // the middle half fills the screen.
  EXPECT_EQ(Draws(), (std::vector<std::string>{"copy back to C", "D C normal ffffffff -0.5,-0.5 511.5,511.5 uv 0,0 1,1",
                                               "back D normal ffffffff -0.5,-0.5 319.5,239.5 uv 0.25,0.25 0.75,0.75"}));
}

}  // namespace

}  // namespace dwr_render_post_post_effects_test
