// The blur and lookup shaders on the software rasteriser: what the translated programs compute.
#include <gtest/gtest.h>

#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/golden.h"
#include "dwr/render/shader/dwr_pixel_shader.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "host/d3d/gl_context.h"

namespace dwr_render_shader_pixel_shader_gl_test {

namespace {

// The back buffer is this many pixels square and Column's texture is as wide, so one texel covers
// one pixel column and a blur step of 1 / kSize moves exactly one column.
constexpr int kSize = 64;

class ShadersOnGl : public ::testing::Test {
 protected:
  // A skip here leaves open_ false, and gtest still runs TearDown after it. The settings are
  // copied before the shader switch is turned on.
  void SetUp() override {
    if (!testing_d3d::OpenGlWindow(kSize, kSize)) GTEST_SKIP() << "no offscreen GL context";
    saved_ = DwrPlatformSettings;
    DwrPlatformSettings.pixelShaderEnable = 1;
    DwrDeviceParams params;
    params.width = params.height = kSize;
    ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
    open_ = true;
  }
  // The shaders and textures are globals or outlive the test body, so they are released while the
  // device still exists, and the device before its window.
  void TearDown() override {
    if (!open_) return;
    texture_.Release();
    DwrTheBlurShader().Release();
    DwrTheLutShader().Release();
    DwrColorRampTexture().Release();
    DwrTheDevice().Release();
    testing_d3d::CloseGlWindow();
    DwrPlatformSettings = saved_;
  }
  // A 64 x 4 texture, black but for column 32 of the grey value.
  void Column(uint8_t grey) {
    DwrImage image;
    image.Create(kSize, 4, 32);
    // The multiplication copies the grey into red, green and blue: 191 is 0xBF and gives
    // 0xFFBFBFBF.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < kSize; ++x) image.SetPixel(x, y, x == 32 ? 0xFF000000u | grey * 0x010101u : 0xFF000000u);
    ASSERT_EQ(texture_.CopyFromImage(image), 1);
  }
  // The texture over the whole back buffer through the bound shader; the red channel of row 10.
  std::vector<float> DrawRow() {
    DwrTheDevice().Clear();
    DwrSprite s;
    s.SetTexture(&texture_)->SetRect(0, 0, kSize, kSize)->SetUV(0, 0, 1, 1);
    s.SetCull(DWR_CULL_NONE);
    // Point filtering gives each pixel one whole texel; a linear filter could mix the column with
    // its black neighbours and disturb the weights read back.
    DwrSharedDevice->SetSamplerState(0, host::d3d::D3DSAMP_MAGFILTER, host::d3d::D3DTEXF_POINT);
    DwrSharedDevice->SetSamplerState(0, host::d3d::D3DSAMP_MINFILTER, host::d3d::D3DTEXF_POINT);
    s.Draw();
    const std::vector<uint32_t> p = golden::BackBuffer(kSize, kSize);
    std::vector<float> row;
    // The four texture rows are alike and stretched over the full height, so one row of pixels
    // stands for the whole picture.
    for (int x = 0; x < kSize; ++x) row.push_back(static_cast<float>((p[10 * kSize + x] >> 16) & 0xFF) / 255.0f);
    return row;
  }
  DwrTexture texture_;
  DwrPlatformSettingsValues saved_;
  bool open_ = false;
};

// With a white column, a pixel k columns away meets it with tap k alone and shows w[k] itself. The
// last of the eight weights reaches seven columns, so column 41 must be exactly black.
TEST_F(ShadersOnGl, ThresholdZeroAndScaleOneBlurAColumnIntoTheGaussianWeights) {
  Column(255);
  DwrBlurShader& blur = DwrTheBlurShader();
  blur.SetThreshold(0, 0, 0, 0);
  blur.SetColorScale(1, 1, 1, 1);
  blur.SetSigma(2.0f);
  blur.SetStep(1.0f / kSize, 0.0f);
  blur.SetConstants();
  blur.Apply();
  const std::vector<float> row = DrawRow();
  float w[8];
  DwrBlurWeights(2.0f, w);
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(row[32 + k], w[k], 1.5f / 255.0f) << "tap " << k;
    EXPECT_NEAR(row[32 - k], w[k], 1.5f / 255.0f) << "tap " << -k;
  }
  EXPECT_EQ(row[32 + 9], 0.0f);

  // The bright pass: only what lies above the threshold is spread.
  Column(191);
  // 191 / 255 is 0.749, less the threshold 0.249, doubled 0.498, and the centre weight scales
  // that. Sigma, step and the bound shader carry over from the first half.
  blur.SetThreshold(0.5f, 0.5f, 0.5f, 0.0f);
  blur.SetColorScale(2, 2, 2, 1);
  blur.SetConstants();
  const std::vector<float> bright = DrawRow();
  EXPECT_NEAR(bright[32], 2.0f * (191.0f / 255.0f - 0.5f) * w[0], 2.0f / 255.0f);
}

TEST_F(ShadersOnGl, TheLookupMapsTheGreenChannelThroughTheRamp) {
  DwrDibImage ramp;
  ramp.Create(256, 1, 32);
  // Red falls from 255 to 0 along the ramp, so the red channel that DrawRow returns tells which
  // ramp texel was fetched.
  for (int x = 0; x < 256; ++x) ramp.SetPixel(x, 0, 0xFF000000u | uint32_t(255 - x) << 16 | uint32_t(x));
  ASSERT_EQ(DwrSetFilterTexture(ramp), 1);
  ASSERT_EQ(DwrTheLutShader().Create(), 1);
  Column(128);  // green 128 of the column, 0 elsewhere
  DwrSelectLutShader(1, 0);
  const std::vector<float> row = DrawRow();
  EXPECT_NEAR(row[0], 1.0f, 1.0f / 255.0f);                    // green 0: the ramp's left end
  EXPECT_NEAR(row[32], (255.0f - 128.0f * 0.998f) / 255.0f, 3.0f / 255.0f);
  DwrSelectLutShader(0, 0);
  EXPECT_NEAR(DrawRow()[32], 128.0f / 255.0f, 1.0f / 255.0f);  // off again
}

}  // namespace

}  // namespace dwr_render_shader_pixel_shader_gl_test
