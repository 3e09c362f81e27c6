// The lit scene twice: its picture on the software rasteriser against a golden image, and what it
// sends to the recording backend against a golden log. GAME_UPDATE_GOLDEN=1 rewrites both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dwr/render/dwr_image.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/scene_fixture.h"
#include "host/d3d/gl_context.h"

namespace {

using namespace host::d3d;

// Channels may differ by this much on a pixel...
constexpr int kChannelTolerance = 8;
// ...and this share of the pixels (edges that fall one pixel over) may differ by more.
constexpr double kOutlierShare = 0.01;

std::string Golden(const char* name) { return (std::filesystem::path(__FILE__).parent_path() / "golden" / name).string(); }

bool Updating() {
  const char* e = std::getenv("GAME_UPDATE_GOLDEN");
  return e && std::string(e) == "1";
}

std::vector<uint32_t> BackBuffer() {
  Surface* back = nullptr;
  Surface* copy = nullptr;
  DwrSharedDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  DwrSharedDevice->CreateOffscreenPlainSurface(scene::kWidth, scene::kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                               nullptr);
  EXPECT_EQ(DwrSharedDevice->GetRenderTargetData(back, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  const auto* p = static_cast<const uint32_t*>(locked.pBits);
  std::vector<uint32_t> out(p, p + scene::kWidth * scene::kHeight);
  copy->UnlockRect();
  copy->Release();
  back->Release();
  return out;
}

class ScreenConfigScope {
 public:
  ScreenConfigScope() : saved_(DwrScreenConfig) {}
  ~ScreenConfigScope() { DwrScreenConfig = saved_; }

 private:
  DwrScreenConfigValues saved_;
};

TEST(LitScene, DrawsItsPictureIntoTheLetterbox) {
  if (!testing_d3d::OpenGlWindow(scene::kWidth, scene::kHeight)) GTEST_SKIP() << "no offscreen GL context";
  ScreenConfigScope config;
  DwrDeviceParams params;
  params.width = scene::kWidth;
  params.height = scene::kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  ASSERT_STREQ(DwrSharedDevice->GetBackend().Name(), "gl");
  std::vector<uint32_t> pixels;
  {
    scene::Scene s;
    s.Draw();
    pixels = BackBuffer();
  }
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();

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

  DwrArgbImage got;
  got.Create32(scene::kWidth, scene::kHeight);
  std::memcpy(got.GetPixels(), pixels.data(), pixels.size() * 4);
  if (Updating()) {
    ASSERT_EQ(got.SaveFile(Golden("lit_scene.argb")), 1);
    GTEST_SKIP() << "golden image written";
  }
  DwrArgbImage want;
  ASSERT_EQ(want.LoadFile(Golden("lit_scene.argb")), 1) << want.GetError() << " (GAME_UPDATE_GOLDEN=1 makes it)";
  ASSERT_EQ(want.GetWidth(), scene::kWidth);
  int outliers = 0, worst = 0;
  for (int y = 0; y < scene::kHeight; ++y)
    for (int x = 0; x < scene::kWidth; ++x) {
      const uint32_t a = got.GetPixel(x, y), b = want.GetPixel(x, y);
      int d = 0;
      for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
      worst = std::max(worst, d);
      outliers += d > kChannelTolerance;
    }
  EXPECT_LE(outliers, static_cast<int>(kOutlierShare * scene::kWidth * scene::kHeight)) << "worst difference " << worst;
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
  const std::string path = Golden("lit_scene.log");
  if (Updating()) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : log) out << line << "\n";
    GTEST_SKIP() << "golden log written";
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " (GAME_UPDATE_GOLDEN=1 makes it)";
  std::vector<std::string> want;
  for (std::string line; std::getline(in, line);) want.push_back(line);
  ASSERT_EQ(log.size(), want.size());
  for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i], want[i]) << "line " << i + 1;
}

}  // namespace
