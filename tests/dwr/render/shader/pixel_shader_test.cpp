/*
 * Checks the lookup and blur pixel shaders through a recording backend: the assembled text, the
 * shared shader's lifetime, and the constants, shader and ramp that are bound. The tests act on a
 * shader or a lookup node and then inspect the backend's log or the device's bound state. Taking
 * the log also empties it, so each count covers just the calls since the previous take. The shader
 * switch and the shaders behind the lookup nodes are global, so they have to be restored or
 * released before the next test. The blur weights are plain arithmetic and are tested without a
 * device.
 */
#include "dwr/render/shader/dwr_pixel_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "host/d3d/shader_asm.h"

namespace dwr_render_shader_pixel_shader_test {

namespace {

using namespace host::d3d;

class PixelShaders : public ::testing::Test {
 protected:
  // The log is taken last, so what creating the device recorded does not count in a test.
  void SetUp() override {
    ASSERT_TRUE(device_.Created());
    saved_ = DwrPlatformSettings;
    DwrPlatformSettings.pixelShaderEnable = 1;
    device_.Take();
  }
  void TearDown() override { DwrPlatformSettings = saved_; }
  RecordedDwrDevice device_;
  DwrPlatformSettingsValues saved_;
};

// The instruction counts are fixed, so a change to a generated text shows up here even when it
// still assembles.
TEST_F(PixelShaders, TheGeneratedTextsAssemble) {
  struct Case {
    std::string text;
    size_t instructions;
  } cases[] = {{DwrLutShader().Text(), 7}, {DwrLutColorShader().Text(), 7}, {DwrBlurShader().Text(), 63}};
  for (const Case& c : cases) {
    ShaderProgram program;
    std::string error;
    ASSERT_TRUE(AssembleText(c.text.data(), c.text.size(), program, error)) << error << "\n" << c.text;
    EXPECT_EQ(program.kind, ShaderKind::kPixel);
    EXPECT_EQ(program.instructions.size(), c.instructions);
  }
}

// The shader is counted across instances: two Create calls log one creation, releasing a leaves
// b's pointer valid, and releasing b destroys it. The last Create leaves a as the sole holder,
// which the end of the scope lets go.
TEST_F(PixelShaders, InstancesOfAClassShareOneShader) {
  {
    DwrLutShader a, b;
    ASSERT_EQ(a.Create(), 1);
    ASSERT_EQ(b.Create(), 1);
    EXPECT_EQ(a.GetShader(), b.GetShader());
    EXPECT_EQ(LogLines(device_.Take(), "shader.create"), 1);
    a.Release();
    EXPECT_NE(b.GetShader(), nullptr);
    EXPECT_EQ(LogLines(device_.Take(), "shader.destroy"), 0);
    b.Release();
    EXPECT_EQ(b.GetShader(), nullptr);
    EXPECT_EQ(LogLines(device_.Take(), "shader.destroy"), 1);
    ASSERT_EQ(a.Create(), 1);  // built again
    EXPECT_EQ(LogLines(device_.Take(), "shader.create"), 1);
  }
  EXPECT_EQ(LogLines(device_.Take(), "shader.destroy"), 1);  // the destructor's release
}

TEST_F(PixelShaders, NoPs20NoDeviceOrShadersOffLeaveTheEffectOut) {
  D3DCAPS9 caps{};
  DwrSharedDevice->GetDeviceCaps(&caps);
  D3DCAPS9 old = caps;
  // Pixel shader 1.4 is below the 2.0 these shaders need, so Create must return 0 and hold no
  // reference. The real caps go back before the blur is built.
  caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
  DwrSharedDevice->OverrideCaps(caps);
  DwrLutShader lut;
  EXPECT_EQ(lut.Create(), 0);
  EXPECT_EQ(lut.HoldsReference(), 0);
  DwrSharedDevice->OverrideCaps(old);

  DwrBlurShader blur;  // built on first use
  ASSERT_NE(blur.GetShader(), nullptr);
  blur.Apply();
  EXPECT_EQ(DwrSharedDevice->GetPixelShaderBound(), blur.GetShader());
  // With the switch off, Apply has to unbind the shader that the earlier Apply left in force, not
  // merely skip its own.
  DwrPlatformSettings.pixelShaderEnable = 0;
  blur.Apply();
  EXPECT_EQ(DwrSharedDevice->GetPixelShaderBound(), nullptr);

  Faults().createShader = 1;
  DwrLutColorShader colour;
  EXPECT_EQ(colour.Create(), 0);
}

TEST(DwrBlurWeights, AreGaussianAndSumToOneAndSigmaZeroKeepsTheCentre) {
  float w[8];
  DwrBlurWeights(2.0f, w);
  // These are exp(-k * k / (2 * sigma * sigma)) for sigma 2; k = 2 gives exp(-0.5) = 0.6065.
  const float shape[8] = {1.0f, 0.8825f, 0.6065f, 0.3247f, 0.1353f, 0.0439f, 0.0111f, 0.0022f};
  float sum = w[0];
  for (int k = 1; k < 8; ++k) {
    EXPECT_NEAR(w[k] / w[0], shape[k], 1e-4) << k;
    // Each weight but the centre serves a tap on both sides, so it counts twice in the sum.
    sum += 2.0f * w[k];
  }
  EXPECT_NEAR(sum, 1.0f, 1e-6);
  // Sigma zero, a negative one and NaN all give the weights 1, 0, 0 and so on, which turns the
  // blur into a plain copy.
  for (float sigma : {0.0f, -1.0f, std::nanf("")}) {
    DwrBlurWeights(sigma, w);
    EXPECT_EQ(w[0], 1.0f) << sigma;
    for (int k = 1; k < 8; ++k) EXPECT_EQ(w[k], 0.0f) << sigma;
  }
}

// The pixel constants the next draw uploads.
std::string DrawnConstants(RecordedDwrDevice& device) {
  // Constants reach the backend with a draw, so a small sprite is drawn to flush them. The result
  // is empty when the draw uploaded none.
  DwrSprite s;
  s.SetRect(0, 0, 4, 4);
  device.Take();
  s.Draw();
  for (const std::string& l : device.Take())
    if (l.rfind("psconst", 0) == 0) return l;
  return "";
}

TEST_F(PixelShaders, TheBlurLoadsStepThresholdAndScaledWeights) {
  DwrBlurShader blur;
  blur.Apply();
  DrawnConstants(device_);  // the first upload sends the whole file
  blur.SetStep(0.25f, 0.0f);
  blur.SetThreshold(0.5f, 0.5f, 0.5f, 0.0f);
  blur.SetColorScale(2.0f, 1.0f, 1.0f, 1.0f);
  blur.SetSigma(0.0f);
  blur.SetConstants();
  // Ten registers from 1 on: the step, the threshold, then eight weights times the colour scale.
  // Sigma 0 makes the first weight 1, so it shows the scale 2 1 1 1 and the other seven are zero.
  EXPECT_EQ(DrawnConstants(device_),
            "psconst 1+10 0.25 0 0 0 0.5 0.5 0.5 0 2 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
}

TEST_F(PixelShaders, LookupNodesSwitchTheRampAndShaderForWhatFollows) {
  DwrImage ramp;
  ramp.Create(4, 1, 32);
  ASSERT_EQ(DwrColorRampTexture().CopyFromImage(ramp), 1);
  ASSERT_EQ(DwrTheLutShader().Create(), 1);
  ASSERT_EQ(DwrTheLutColorShader().Create(), 1);
  Texture* stage1 = nullptr;
  // GetTexture adds a reference, which is dropped at once; stage1 then serves only for comparing
  // pointers.
  auto state = [&] {
    DwrSharedDevice->GetTexture(1, &stage1);
    if (stage1) stage1->Release();
    return DwrSharedDevice->GetPixelShaderBound();
  };
  DwrLutFilterNode node;
  node.SetMode(DWR_LUT_TEXEL);
  node.Invoke(3);
  EXPECT_EQ(state(), DwrTheLutShader().GetShader());
  EXPECT_EQ(stage1, DwrColorRampTexture().GetD3DTexture());
  // An unknown mode leaves the bound shader alone, so the one from the previous Invoke is still
  // there.
  node.SetMode(7);  // nothing
  node.Invoke(3);
  EXPECT_EQ(state(), DwrTheLutShader().GetShader());
  node.SetMode(DWR_LUT_COLOR_DARK);
  node.Invoke(3);
  EXPECT_EQ(state(), DwrTheLutColorShader().GetShader());
  EXPECT_EQ(DwrTheLutColorShader().GetColor()[0], 0.25f);
  // Invoke(0) resets the mode; the following Invoke(3) then clears both the shader and stage 1.
  node.Invoke(0);  // back to off
  EXPECT_EQ(node.Mode(), DWR_LUT_OFF);
  node.Invoke(3);
  EXPECT_EQ(state(), nullptr);
  EXPECT_EQ(stage1, nullptr);
  DwrTheLutShader().Release();
  DwrTheLutColorShader().Release();
  DwrColorRampTexture().Release();
}

}  // namespace

}  // namespace dwr_render_shader_pixel_shader_test
