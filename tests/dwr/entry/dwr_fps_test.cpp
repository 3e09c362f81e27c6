#include "dwr/entry/dwr_fps.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dwr_entry_dwr_fps_test {

namespace {

uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }

TEST(FpsCounter, MeasuresOverWindowsOfMoreThanASecond) {
  DwrFpsSetClock(FakeNow);
  const struct {
    uint32_t start;  // the clock at the reset (near the wrap in the second case)
  } cases[] = {{5000}, {0xFFFFFF00u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    g_now = c.start;
    DwrFpsReset();
    EXPECT_EQ(DwrFpsGet(), 0.0f);
    // 30 frames 33 ms apart: 990 ms, not yet a whole window.
    for (int i = 0; i < 30; ++i) {
      g_now += 33;
      DwrFpsCounter();
    }
    EXPECT_EQ(DwrFpsGet(), 0.0f);
    g_now += 10;  // 1000 ms exactly still is not more than a second
    DwrFpsCounter();
    EXPECT_EQ(DwrFpsGet(), 0.0f);
    g_now += 250;  // 32 frames in 1250 ms
    DwrFpsCounter();
    EXPECT_FLOAT_EQ(DwrFpsGet(), 32 * 1000.0f / 1250.0f);
    // The next window counts only its own frames and keeps the value until it ends.
    for (int i = 0; i < 20; ++i) {
      g_now += 50;
      DwrFpsCounter();
    }
    EXPECT_FLOAT_EQ(DwrFpsGet(), 32 * 1000.0f / 1250.0f);
    g_now += 1;
    DwrFpsCounter();
    EXPECT_FLOAT_EQ(DwrFpsGet(), 21 * 1000.0f / 1001.0f);
  }
  DwrFpsReset();
  EXPECT_EQ(DwrFpsGet(), 0.0f);
  DwrFpsSetClock(nullptr);
}

}  // namespace

}  // namespace dwr_entry_dwr_fps_test
