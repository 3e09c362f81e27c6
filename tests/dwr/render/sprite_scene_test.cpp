// The sprite and filter scene twice: its picture on the software rasteriser against a golden image,
// and what it sends to the recording backend, vertices included, against a golden log.
// GAME_UPDATE_GOLDEN=1 rewrites both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite_scene_fixture.h"
#include "host/d3d/gl_context.h"

namespace dwr_render_sprite_scene_test {

namespace {

TEST(SpriteScene, DrawsItsPictureIntoTheLetterbox) {
  using namespace spritescene;
  if (!testing_d3d::OpenGlWindow(kWidth, kHeight)) GTEST_SKIP() << "no offscreen GL context";
  DwrDeviceParams params;
  params.width = kWidth;
  params.height = kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  ASSERT_STREQ(DwrSharedDevice->GetBackend().Name(), "gl");
  std::vector<uint32_t> pixels;
  {
    Scene s;
    s.Draw();
    pixels = golden::BackBuffer(kWidth, kHeight);
  }
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();

  auto at = [&](int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF; };
  // The bars stay black but where the glow's copies reach; the quad, the lookup and the warp show.
  EXPECT_EQ(at(2, 2), 0u);
  EXPECT_NE(at(6, 46), 0u);
  EXPECT_NE(at(20, 64), 0u);
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "sprite_scene.argb"));
}

TEST(SpriteScene, SendsExactlyItsStatesCopiesAndVerticesToTheBackend) {
  using namespace spritescene;
  RecordedDwrDevice device(kWidth, kHeight);
  ASSERT_TRUE(device.Created());
  device.Backend().EnableVertexLog(true);
  std::vector<std::string> log;
  {
    Scene s;
    device.Take();
    s.Draw();
    log = device.Take();
  }
  golden::ExpectLog(log, golden::Path(__FILE__, "sprite_scene.log"));
}

}  // namespace

}  // namespace dwr_render_sprite_scene_test
