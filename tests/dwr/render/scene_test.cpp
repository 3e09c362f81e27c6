// The lit scene twice: its picture on the software rasteriser against a golden image, and what it
// sends to the recording backend against a golden log.
#include <gtest/gtest.h>

#include <vector>

#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/scene_fixture.h"

namespace dwr_render_scene_test {

namespace {

using namespace host::d3d;

TEST(LitScene, DrawsItsPictureIntoTheLetterbox) {
  std::vector<uint32_t> pixels;
  {
    GlDwrDevice device(scene::kWidth, scene::kHeight);
    if (!device.Ready()) GTEST_SKIP() << "no offscreen GL context";
    scene::Scene s;
    s.Draw();
    pixels = golden::BackBuffer(scene::kWidth, scene::kHeight);
  }

  // The bars above and below the 72 lines of the letterbox stay black; both meshes are lit.
  for (int y : {0, 11, 84, 95})
    for (int x = 0; x < scene::kWidth; ++x) ASSERT_EQ(pixels[size_t(y) * scene::kWidth + size_t(x)] & 0xFFFFFF, 0u);
  auto brightness = [&](int x0, int x1) {
    int lit = 0;
    for (int y = 12; y < 84; ++y)
      for (int x = x0; x < x1; ++x) lit += (pixels[size_t(y) * scene::kWidth + size_t(x)] & 0xFFFFFF) > 0x101010;
    return lit;
  };
  EXPECT_GT(brightness(0, 64), 300);    // the cube, on the left (x mirrored)
  EXPECT_GT(brightness(64, 128), 150);  // the ribbon

  golden::ExpectPicture(pixels, scene::kWidth, scene::kHeight, golden::Path(__FILE__, "lit_scene.argb"));
}

TEST(LitScene, SendsExactlyItsStateUploadsAndDrawsToTheBackend) {
  ScreenConfigScope config;
  RecordedDwrDevice device(scene::kWidth, scene::kHeight);
  ASSERT_TRUE(device.Created());
  device.Take();
  std::vector<std::string> log;
  {
    scene::Scene s;
    s.Draw();
    log = device.Take();
  }
  golden::ExpectLog(log, golden::Path(__FILE__, "lit_scene.log"));
}

}  // namespace

}  // namespace dwr_render_scene_test
