// Golden pictures and logs of the drawing tests, kept in tests/dwr/render/golden and rewritten on
// purpose with GAME_UPDATE_GOLDEN=1. A picture matches when its channels lie within a tolerance on
// all but a small share of the pixels (edges may fall one pixel over on another rasteriser).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_image.h"

namespace golden {

inline std::string Path(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path() / "golden" / name).string();
}

inline bool Updating() {
  const char* e = std::getenv("GAME_UPDATE_GOLDEN");
  return e && std::string(e) == "1";
}

// The shared device's back buffer, top row first.
inline std::vector<uint32_t> BackBuffer(uint32_t width, uint32_t height) {
  using namespace host::d3d;
  Surface* back = nullptr;
  Surface* copy = nullptr;
  DwrSharedDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  DwrSharedDevice->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  EXPECT_EQ(DwrSharedDevice->GetRenderTargetData(back, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  const auto* p = static_cast<const uint32_t*>(locked.pBits);
  std::vector<uint32_t> out(p, p + size_t(width) * height);
  copy->UnlockRect();
  copy->Release();
  back->Release();
  return out;
}

// Compares the colour channels with the golden picture (or writes it when updating; then the test
// is skipped by the caller's GTEST_SKIP on a true result).
inline bool ExpectPicture(const std::vector<uint32_t>& pixels, int width, int height, const char* name,
                          int tolerance, double outlierShare) {
  DwrArgbImage got;
  got.Create32(width, height);
  std::memcpy(got.GetPixels(), pixels.data(), pixels.size() * 4);
  if (Updating()) {
    EXPECT_EQ(got.SaveFile(Path(name)), 1);
    return true;
  }
  DwrArgbImage want;
  EXPECT_EQ(want.LoadFile(Path(name)), 1) << want.GetError() << " (GAME_UPDATE_GOLDEN=1 makes it)";
  if (want.GetWidth() != width || want.GetHeight() != height) {
    ADD_FAILURE() << name << " is " << want.GetWidth() << " x " << want.GetHeight();
    return false;
  }
  int outliers = 0, worst = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t a = got.GetPixel(x, y), b = want.GetPixel(x, y);
      int d = 0;
      for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
      worst = std::max(worst, d);
      outliers += d > tolerance;
    }
  EXPECT_LE(outliers, static_cast<int>(outlierShare * width * height)) << name << ": worst difference " << worst;
  return false;
}

// Compares the log line by line with the golden log (or writes it when updating: true).
inline bool ExpectLog(const std::vector<std::string>& log, const char* name) {
  const std::string path = Path(name);
  if (Updating()) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : log) out << line << "\n";
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path << " (GAME_UPDATE_GOLDEN=1 makes it)";
  std::vector<std::string> want;
  for (std::string line; std::getline(in, line);) want.push_back(line);
  EXPECT_EQ(log.size(), want.size()) << name;
  for (size_t i = 0; i < std::min(log.size(), want.size()); ++i) EXPECT_EQ(log[i], want[i]) << name << " line " << i + 1;
  return false;
}

}  // namespace golden
