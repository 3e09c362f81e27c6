// Golden pictures and logs of the drawing tests, kept in a "golden" folder beside the test source and
// rewritten on purpose with GAME_UPDATE_GOLDEN=1. A picture matches when its channels differ by at
// most kChannelTolerance on all but kOutlierShare of the pixels (edges that fall one pixel over); a
// log matches line for line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dwr/render/back_buffer_read.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_image.h"

namespace golden {

constexpr int kChannelTolerance = 8;
constexpr double kOutlierShare = 0.01;

// A relative source path (compilers given relative paths, as a shared compiler cache does) names
// the file from the build folder, which is the test's working folder or one of its parents.
inline std::string Path(const char* testFile, const char* name) {
  std::filesystem::path folder = std::filesystem::path(testFile).parent_path();
  if (folder.is_relative()) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::current_path(error);
    for (int up = 0; up < 3 && !std::filesystem::exists(base / folder, error); ++up) base = base.parent_path();
    folder = base / folder;
  }
  return (folder / "golden" / name).string();
}

inline bool Updating() {
  const char* e = std::getenv("GAME_UPDATE_GOLDEN");
  return e && std::string(e) == "1";
}

// The device's back buffer, read back (the main thread only).
inline std::vector<uint32_t> BackBuffer(int width, int height) {
  std::vector<uint32_t> pixels = DwrBackBufferRead(width, height);
  EXPECT_FALSE(pixels.empty()) << "the back buffer could not be read";
  return pixels;
}

// The pictures are llvmpipe's. The thread-sanitizer runs draw with softpipe (llvmpipe's own threads
// are not built with the sanitizer), which rasterises edges and filters textures differently, so
// there the picture is not compared (the tests' exact checks of the log still run).
inline bool OtherRasteriser() {
  const char* e = std::getenv("GALLIUM_DRIVER");
  return e && std::string(e) == "softpipe";
}

// Compares (or, when updating, writes) the picture; skips the test after writing.
inline void ExpectPicture(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
  if (OtherRasteriser() && !Updating()) {
    std::fprintf(stderr, "%s: not compared (softpipe draws; the golden picture is llvmpipe's)\n", path.c_str());
    return;
  }
  DwrArgbImage got;
  got.Create32(width, height);
  std::memcpy(got.GetPixels(), pixels.data(), pixels.size() * 4);
  if (Updating()) {
    ASSERT_EQ(got.SaveFile(path), 1);
    GTEST_SKIP() << "golden image written";
  }
  DwrArgbImage want;
  ASSERT_EQ(want.LoadFile(path), 1) << want.GetError() << " (GAME_UPDATE_GOLDEN=1 makes it)";
  ASSERT_EQ(want.GetWidth(), width);
  ASSERT_EQ(want.GetHeight(), height);
  int outliers = 0, worst = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t a = got.GetPixel(x, y), b = want.GetPixel(x, y);
      int d = 0;
      for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
      worst = std::max(worst, d);
      outliers += d > kChannelTolerance;
    }
  EXPECT_LE(outliers, static_cast<int>(kOutlierShare * width * height)) << "worst difference " << worst;
}

inline void ExpectLog(const std::vector<std::string>& log, const std::string& path) {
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

}  // namespace golden
