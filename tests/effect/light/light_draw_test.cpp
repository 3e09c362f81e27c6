// Lights chosen by the light manager reach the drawing: two skinned characters, each given one room
// light by its enable mask (a red one for the near character, a blue one for the far one), registered and drawn as
// the game draws them; exactly on the recording backend and as a picture on the software rasteriser.
#include <gtest/gtest.h>

#include <algorithm>

#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "effect/light/light_fixtures.h"
#include "host/d3d/gl_context.h"
#include "prog/effect/light/light_select.h"
#include "world/draw/model_draw_fixture.h"

namespace effect_light_light_draw_test {

namespace {

using lighttest::Env;
using lighttest::Rec;

// Environment 0: a red light beside the near character, a blue one above the far one.
std::vector<uint8_t> TwoLights() {
  Env e;
  Rec red, blue;
  red.colour[0] = 255, red.colour[1] = 40, red.colour[2] = 40;
  red.position = Vec4{-200, 150, -150, 1};
  blue.colour[0] = 40, blue.colour[1] = 60, blue.colour[2] = 255;
  blue.position = Vec4{150, 200, 100, 1};
  e.lights = {red, blue};
  return lighttest::Table({e});
}

// The characters with their lights chosen; each takes only the node of its own enable bit.
void ChooseLights(drawtest::Characters& c) {
  for (int i = 0; i < c.Count(); ++i) {
    ModelObject& o = c.Object(i);
    o.lightEnableMask = 1u << i;
    LightSelectForModel(&o);
  }
}

class LightDraw : public lighttest::LightTest {
 protected:
  ScreenConfigScope config_;
};

TEST_F(LightDraw, TheChosenLightsReachTheBackendExactly) {
  RecordedDwrDevice device(drawtest::kWidth, drawtest::kHeight);
  device.Take();
  std::vector<std::string> log;
  {
    drawtest::Characters c(2);
    Install(TwoLights());
    ASSERT_EQ(LightSetEnv(0, 0), 1);
    ChooseLights(c);
    ASSERT_EQ(c.Object(0).lights[0], LightPoolNode(0));
    ASSERT_EQ(c.Object(1).lights[0], LightPoolNode(1));
    EXPECT_EQ(c.Object(0).lights[1], nullptr);
    c.Register();
    device.Take();
    c.Draw();
    log = device.Take();
  }
  golden::ExpectLog(log, golden::Path(__FILE__, "lit_characters.log"));
}

TEST_F(LightDraw, TheChosenLightsColourThePicture) {
  if (!testing_d3d::OpenGlWindow(drawtest::kWidth, drawtest::kHeight)) GTEST_SKIP() << "no offscreen GL context";
  DwrDeviceParams params;
  params.width = drawtest::kWidth;
  params.height = drawtest::kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  ASSERT_STREQ(DwrSharedDevice->GetBackend().Name(), "gl");
  std::vector<uint32_t> pixels;
  {
    drawtest::Characters c(2);
    Install(TwoLights());
    ASSERT_EQ(LightSetEnv(0, 0), 1);
    ChooseLights(c);
    c.Frame();
    pixels = golden::BackBuffer(drawtest::kWidth, drawtest::kHeight);
  }
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();
  // The near character (on the right of the picture) leans red, the far one blue.
  long red = 0, blue = 0;
  for (int y = 0; y < drawtest::kHeight; ++y)
    for (int x = 0; x < drawtest::kWidth; ++x) {
      const uint32_t p = pixels[size_t(y) * drawtest::kWidth + size_t(x)];
      const int r = (p >> 16) & 0xFF, b = p & 0xFF;
      if (x >= drawtest::kWidth / 2)
        red += r - b;
      else
        blue += b - r;
    }
  EXPECT_GT(red, 2000);
  EXPECT_GT(blue, 2000);
  golden::ExpectPicture(pixels, drawtest::kWidth, drawtest::kHeight, golden::Path(__FILE__, "lit_characters.argb"));
}

}  // namespace

}  // namespace effect_light_light_draw_test
