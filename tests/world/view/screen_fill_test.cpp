// The full-screen fill: drawn by the frame draw while its flag is raised and a colour was stored,
// opaque in that colour over the whole screen and beneath a fade, exactly as the recording backend
// logs it.
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/game/draw/game_draw.h"
#include "prog/world/view/screen_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/render_fixture.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/frame/frame_requests.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/sequence/cinema_bars.h"

namespace world_view_screen_fill_test {

namespace {

constexpr int kWidth = 128, kHeight = 96;

class ScreenFills : public ::testing::Test {
 protected:
  void SetUp() override {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    ASSERT_TRUE(device_.Created());
    WorkRecordsClear();
    DwrFrameResetPacing();
    MainViewSetup();
    DrawRegisterInit();
    FadeReset();
    ScreenFillReset();
  }
  void TearDown() override {
    ScreenFillReset();
    FadeReset();
  }
  // One frame's draw (with a half-black pass-1 fade when asked): the lines the backend logged.
  std::vector<std::string> Frame(bool fade = false) {
    DrawRegisterReset();
    GameNodeListsClear();
    Sprite2DFrameReset();
    GameFrameDraw();
    if (fade) {
      FadeSet(1, 0x80000000u, 0x80000000u, 0, 0.0f, FADE_MODE_PASS_1);
      FadeUpdate(1);
    }
    FrameDrawRequests();
    device_.Backend().EnableVertexLog(true);
    device_.Take();
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
    return device_.Take();
  }
  // The vertex lines of the log's draws, in order.
  static std::vector<std::string> Vertices(const std::vector<std::string>& log) {
    std::vector<std::string> v;
    for (const std::string& l : log)
      if (l.rfind("vertex ", 0) == 0) v.push_back(l);
    return v;
  }

  ScreenConfigScope config_;
  RecordedDwrDevice device_{kWidth, kHeight};
};

TEST_F(ScreenFills, ShownOnlyWhileItsFlagIsRaisedAfterAColourWasStored) {
  struct Case {
    const char* name;
    void (*make)();
    int draws;
  } cases[] = {
      {"nothing set", [] {}, 0},
      // The overlay colour setter raises the same flag at a soft reset; no fill was stored.
      {"flag raised by the overlay colour", [] {
         OverlayColourSet(0xFFFFFF);
         EXPECT_TRUE(StatFlagTest(STATUS_FLAG_SCREEN_FILL));
       }, 0},
      {"set", [] { ScreenFillSet(0, 0, 0, 0); }, 1},
      // The lost game's call through the enemy family's services.
      {"set by the enemy family", [] { EmEffectPortGet().ScreenFillSet(0, 0, 0, 0); }, 1},
      {"set, then the room's status words cleared", [] {
         ScreenFillSet(0, 0, 0, 0);
         SystemWorkClearRoom();
       }, 0},
      {"set, then the flag cleared", [] {
         ScreenFillSet(1, 2, 3, 4);
         StatFlagClear(STATUS_FLAG_SCREEN_FILL);
       }, 0},
      {"set, then a soft reset", [] {
         ScreenFillSet(1, 2, 3, 4);
         ScreenFillReset();
       }, 0},
  };
  for (const Case& c : cases) {
    WorkRecordsClear();
    ScreenFillReset();
    c.make();
    EXPECT_EQ(LogLines(Frame(), "drawuser "), c.draws) << c.name;
  }
  ScreenFillSet(0, 0, 0, 0);
  EXPECT_TRUE(StatFlagTest(STATUS_FLAG_SCREEN_FILL));
}

TEST_F(ScreenFills, AnOpaqueQuadOfTheColourOverTheScreenBeneathAFade) {
  ScreenFillSet(0x20, 0x40, 0x60, 0);
  const std::vector<std::string> log = Frame(true);
  EXPECT_EQ(LogLines(log, "drawuser tristrip 4 vertices"), 2);
  // The fill's fourth byte is no opacity: the quad is opaque; the fade's half black follows it.
  const std::vector<std::string> want = {
      "vertex -0.5 11.5 0.999 1; ff204060; 00000000; 0 0",
      "vertex -0.5 119.5 0.999 1; ff204060; 00000000; 0 1",
      "vertex 127.5 11.5 0.999 1; ff204060; 00000000; 1 0",
      "vertex 127.5 119.5 0.999 1; ff204060; 00000000; 1 1",
      "vertex -0.5 11.5 0.999 1; 80000000; 00000000; 0 0",
      "vertex -0.5 119.5 0.999 1; 80000000; 00000000; 0 1",
      "vertex 127.5 11.5 0.999 1; 80000000; 00000000; 1 0",
      "vertex 127.5 119.5 0.999 1; 80000000; 00000000; 1 1",
  };
  EXPECT_EQ(Vertices(log), want);
}

}  // namespace

}  // namespace world_view_screen_fill_test
