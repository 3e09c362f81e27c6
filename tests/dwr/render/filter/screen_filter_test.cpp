/*
 * Runs the screen filter on a recording device and compares the draws it makes with lists written
 * by hand, so order, blend, colour, offsets and texture coordinates all count. Start makes the
 * device and the two work targets, then drops the log of the setup. A test sets up filter_, draws,
 * and Draws() turns the entries recorded since the last Take into text, using the names X, Y, back
 * and none.
 */
#include "dwr/render/filter/dwr_screen_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite_log.h"
#include "dwr/render/target/dwr_render_target.h"

namespace dwr_render_filter_screen_filter_test {

namespace {

std::string Quad(const std::string& target, const std::string& texture, const std::string& blend,
                 const std::string& colour, float x, float y, float w, float h, const std::string& uv = "0,0 1,1") {
  char buf[160];
  // Corners are moved by half a pixel, so a quad at 0,0 of 1280 x 720 reads "-0.5,-0.5
  // 1279.5,719.5".
  std::snprintf(buf, sizeof buf, "%s %s %s %s %g,%g %g,%g uv %s", target.c_str(), texture.c_str(), blend.c_str(),
                colour.c_str(), double(x - 0.5f), double(y - 0.5f), double(x + w - 0.5f), double(y + h - 0.5f),
                uv.c_str());
  return buf;
}

class ScreenFilters : public ::testing::Test {
 protected:
  void Start(uint32_t width, uint32_t height) {
    device_ = std::make_unique<RecordedDwrDevice>(width, height);
    ASSERT_TRUE(device_->Created());
    device_->Backend().EnableVertexLog(true);
    env_.SetViewport(0, 0, width, height, 0.0f, 1.0f);
    env_.Draw();
    // The targets take an eighth of the screen: 1280 x 720 asks for 160 x 90, and the width then
    // becomes 256.
    filter_.CreateTargets(static_cast<int>(width / 8), static_cast<int>(height / 8));
    names_ = {{"back", "back"}, {"-", "none"}};
    spritelog::Add(names_, DwrScreenFilterTargetX().GetD3DTexture(), "X");
    spritelog::Add(names_, DwrScreenFilterTargetY().GetD3DTexture(), "Y");
    device_->Take();
  }
  void TearDown() override {
    // The targets are not members of the fixture, so they are released here while the device still
    // exists.
    DwrScreenFilterTargetX().Release();
    DwrScreenFilterTargetY().Release();
    device_.reset();
  }
  std::vector<std::string> Draws() { return spritelog::Draws(device_->Take(), names_, state_); }

  std::unique_ptr<RecordedDwrDevice> device_;
  DwrRenderEnv env_;
  DwrScreenFilter filter_;
  spritelog::Names names_;
  spritelog::State state_;
};

TEST_F(ScreenFilters, TheGlowDarkensThenAddsNineCopiesAndTwoGhosts) {
  Start(1280, 720);
  filter_.SetRect(0, 0, 1280, 720);
  EXPECT_EQ(filter_.Draw(), 1u);
  std::vector<std::string> want = {"copy back to X", Quad("back", "none", "normal", "7f000000", 0, 0, 1280, 720)};
  // All nine offsets count, the centre included; the mask's blur below leaves its centre out.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      want.push_back(Quad("back", "X", "add", "0fffffff", static_cast<float>(dx), static_cast<float>(dy), 1280, 720));
  want.push_back(Quad("back", "X", "normal", "7fffffff", 0, 0, 1280, 720));
  // 1280 / 55 = 23 pixels either side.
  want.push_back(Quad("back", "X", "normal", "35ffffff", 23, 0, 1280, 720));
  want.push_back(Quad("back", "X", "normal", "35ffffff", -23, 0, 1280, 720));
  EXPECT_EQ(Draws(), want);
  EXPECT_EQ(DwrScreenFilterTargetX().GetWidth(), 256u);  // 160 rounded up
}

TEST_F(ScreenFilters, TheMaskSqueezesBlursAndMultipliesIntoTheLetterbox) {
  Start(800, 600);  // bars of 75 lines: an eighth of the height each
  DwrImage image;
  image.Create(4, 4, 32);
  DwrTexture mask;
  ASSERT_EQ(mask.CopyFromImage(image), 1);
  spritelog::Add(names_, mask.GetD3DTexture(), "mask");
  filter_.SetMode(DWR_FILTER_MASK);
  filter_.SetSource(&mask);
  // Drops what creating the mask recorded, so the list starts with the filter's own copy.
  device_->Take();
  filter_.Draw();
  const float w = 128, h = 128;  // 100 x 75 rounded up
  // The v range 0.125 to 0.875 cuts off both bars. The halves of X show u 0 to 0.35 and 0.65 to 1,
  // so the middle 30% of the picture is left out.
  std::vector<std::string> want = {
      "copy back to Y", Quad("X", "Y", "normal", "ffffffff", 0, 0, w / 2, h, "0,0.125 0.35,0.875"),
      Quad("X", "Y", "normal", "ffffffff", w / 2, 0, w / 2, h, "0.65,0.125 1,0.875"),
      Quad("X", "none", "add", "ff000000", 0, 0, w, h)};
  // A 5 x 5 square of offsets without its centre gives 24 faint copies.
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy)
      if (dx || dy) want.push_back(Quad("Y", "X", "add", "0affffff", static_cast<float>(dx), static_cast<float>(dy), w, h));
  want.push_back(Quad("Y", "X", "normal", "7fffffff", 0, 0, w, h));
  want.push_back(Quad("Y", "none", "add", "ff000000", 0, 0, w, h));
  want.push_back(Quad("X", "mask", "normal", "ffffffff", 0, 0, w, h));
  want.push_back(Quad("X", "Y", "multiply", "ffffffff", 0, 0, w, h));
  // 600 lines less two bars of 75 leave 450, so the bars are not drawn over.
  want.push_back(Quad("back", "X", "normal", "ffffffff", 0, 75, 800, 450));
  EXPECT_EQ(Draws(), want);
  // The sampler clamps during the pass and wraps again after it.
  uint32_t address = 0;
  DwrSharedDevice->GetSamplerState(0, host::d3d::D3DSAMP_ADDRESSU, &address);
  EXPECT_EQ(address, uint32_t{host::d3d::D3DTADDRESS_WRAP});

  // Without a source the blurred picture is multiplied with untextured white.
  filter_.SetSource(nullptr);
  filter_.Draw();
  const std::vector<std::string> draws = Draws();
  ASSERT_EQ(draws.size(), want.size());
  // The list ends with mask, multiply and the draw to the back buffer, so the mask's quad is third
  // from the end.
  EXPECT_EQ(draws[draws.size() - 3], Quad("X", "none", "normal", "ffffffff", 0, 0, w, h));
}

TEST_F(ScreenFilters, AnotherModeDrawsNothingAndResetGoesBackToTheGlow) {
  Start(800, 600);
  filter_.SetMode(2);
  // Invoke(3) draws; with a mode that has no picture it still returns 1.
  EXPECT_EQ(filter_.Invoke(3), 1u);
  EXPECT_TRUE(device_->Take().empty());
  DwrTexture t;
  filter_.SetSource(&t);
  filter_.SetParams(1, 2, 3, 4);
  // Invoke(1) resets the mode and the source but keeps the parameters, as the last check shows.
  EXPECT_EQ(filter_.Invoke(1), 1u);
  EXPECT_EQ(filter_.Mode(), DWR_FILTER_GLOW);
  EXPECT_EQ(filter_.Source(), nullptr);
  EXPECT_EQ(filter_.Params()[3], 4.0f);
}

}  // namespace

}  // namespace dwr_render_filter_screen_filter_test
