#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "dwr/shell/dwr_api.h"
#include "dwr/tweak/dwr_tweak.h"
#include "host/gfx.h"
#include "host/host.h"

namespace dwr_tweak_dwr_tweak_test {

namespace {

class DwrTweak : public ::testing::Test {
 protected:
  void SetUp() override {
    DwrTweakPanelReset();
    DwrTweakPanelEnable(true);
  }
  void TearDown() override {
    DwrTweakPanelReset();
    DwrTweakPanelEnable(false);
  }
};

TEST_F(DwrTweak, TypedValuesAreParsedClampedAndStored) {
  int32_t speed = 3;
  const int32_t lo = -100, hi = 100;
  DwrTweakPanelAdd("speed", &speed, &lo, &hi, 20, DWR_TWEAK_INT);
  ASSERT_EQ(DwrTweakPanelRowCount(), 1);
  EXPECT_EQ(DwrTweakPanelEditText(0), "3");
  EXPECT_EQ(DwrTweakPanelTrackbarPos(0), 10);  // (3 + 100) * 20 / 200
  EXPECT_EQ(DwrApiGetDlgItemText(DwrTweakPanelWindow(), 0), "speed");
  EXPECT_EQ(DwrApiGetWindowText(DwrTweakPanelWindow()), "ManipulateWindow");

  const struct {
    const char* typed;
    int32_t stored;
  } cases[] = {{"0x10", 16}, {"010", 8}, {"-7", -7}, {"5000", 100}, {"-5000", -100}, {"junk", 0}};
  for (const auto& c : cases) {
    DwrTweakPanelType(0, c.typed);
    EXPECT_EQ(speed, c.stored) << c.typed;
  }
  DwrTweakPanelType(0, "50");
  EXPECT_EQ(DwrTweakPanelTrackbarPos(0), 15);
}

TEST_F(DwrTweak, TrackbarsWriteTheirValueThroughTheEditBox) {
  float gain = 0.0f;
  double depth = 0.0;
  uint32_t count = 0;
  const uint32_t maxCount = 4000000000u;
  DwrTweakPanelAdd("gain", &gain, nullptr, nullptr, 10, DWR_TWEAK_FLOAT);  // -1 to 1
  DwrTweakPanelAdd("depth", &depth, nullptr, nullptr, 4, DWR_TWEAK_DOUBLE);
  DwrTweakPanelAdd("count", &count, nullptr, &maxCount, 4, DWR_TWEAK_UINT);
  EXPECT_EQ(DwrTweakPanelRow(2).idBase, 8);

  DwrTweakPanelMoveTrackbar(0, 8);
  EXPECT_FLOAT_EQ(gain, 0.6f);
  EXPECT_EQ(DwrTweakPanelEditText(0), "0.600000");
  DwrTweakPanelMoveTrackbar(1, 1);
  EXPECT_DOUBLE_EQ(depth, -0.5);
  DwrTweakPanelMoveTrackbar(2, 3);  // values past 2^31 keep their size
  EXPECT_EQ(count, 3000000000u);
  EXPECT_EQ(DwrTweakPanelEditText(2), "3000000000");

  DwrTweakPanelType(2, "-1");  // below the minimum, not wrapped to the top
  EXPECT_EQ(count, 0u);
  DwrTweakPanelType(0, "nan");
  EXPECT_FLOAT_EQ(gain, -1.0f);
}

TEST_F(DwrTweak, EqualBoundsKeepTheTrackbarAtZeroAndTextRowsAreOnlyShown) {
  int32_t fixed = 5;
  const int32_t five = 5;
  DwrTweakPanelAdd("fixed", &fixed, &five, &five, 10, DWR_TWEAK_INT);
  EXPECT_EQ(DwrTweakPanelTrackbarPos(0), 0);
  DwrTweakPanelMoveTrackbar(0, 7);
  EXPECT_EQ(fixed, 5);

  char name[16] = "hero";
  DwrTweakPanelAdd("name", name, nullptr, nullptr, 0, DWR_TWEAK_TEXT);
  EXPECT_FALSE(DwrTweakPanelRow(1).hasTrackbar);
  EXPECT_EQ(DwrTweakPanelEditText(1), "hero");
  DwrTweakPanelType(1, "villain");
  EXPECT_STREQ(name, "hero");
}

TEST_F(DwrTweak, RefreshFollowsTheVariablesUnlessOffOrTyping) {
  DwrTweakPanelRefresh();  // no rows: nothing at all
  int32_t hp = 10;
  DwrTweakPanelAdd("hp", &hp, nullptr, nullptr, 8, DWR_TWEAK_INT);
  hp = 20;
  DwrTweakPanelRefresh();
  EXPECT_EQ(DwrTweakPanelEditText(0), "20");

  DwrTweakPanelSetFocus(true);  // a value being typed is not overwritten
  DwrTweakPanelType(0, "3");
  hp = 40;
  DwrTweakPanelRefresh();
  EXPECT_EQ(DwrTweakPanelEditText(0), "3");
  DwrTweakPanelSetFocus(false);

  DwrTweakPanelEnable(false);
  DwrTweakPanelRefresh();
  EXPECT_EQ(DwrTweakPanelEditText(0), "3");
  EXPECT_FALSE(DwrTweakPanelViewActive());  // no GL window here
}

TEST_F(DwrTweak, ThePanelIsDrawnIntoTheGameWindow) {
  // The software GL driver is unloaded when the window's display closes, and what its draws keep for
  // themselves goes with it unseen; held loaded, that stays reachable for the leak checker.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  host::Install(host::CreateSdlPlatform());
  host::WindowDesc desc;
  desc.width = 640;
  desc.height = 360;
  if (!host::Current().CreateWindow(desc)) {
    host::Install(nullptr);
    GTEST_SKIP() << "no offscreen GL context";
  }
  host::gfx::Viewport(0, 0, 640, 360, 0.0f, 1.0f);
  host::gfx::Clear(host::gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
  int32_t value = 7;
  DwrTweakPanelAdd("value", &value, nullptr, nullptr, 16, DWR_TWEAK_INT);
  DwrTweakPanelRefresh();  // a new window may stay hidden for its first frame
  host::gfx::Clear(host::gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
  DwrTweakPanelRefresh();
  EXPECT_TRUE(DwrTweakPanelViewActive());
  // The panel's window stands at the top left; the rest of the frame is untouched.
  EXPECT_NE(host::gfx::ReadPixel(20, 20), 0xFF000000u);
  EXPECT_EQ(host::gfx::ReadPixel(600, 340), 0xFF000000u);
  DwrTweakPanelReset();
  EXPECT_FALSE(DwrTweakPanelViewActive());
  host::Current().DestroyWindow();
  host::Install(nullptr);
}

}  // namespace

}  // namespace dwr_tweak_dwr_tweak_test
