/*
 * Checks three parts of the game's drawing step: the view defaults, the choice of afterimage
 * settings, and the composing of offscreen lists into their render targets. The tests set global
 * work records, call one drawing function and read back other globals, the platform settings or a
 * recorded device log. Because those globals outlive a test, the ones that could disturb later
 * drawing are put back or released at the end.
 */
#include "prog/game/draw/game_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/target/dwr_render_target.h"
#include "prog/effect/filter/filter_glare.h"
#include "prog/effect/filter/filter_pipeline.h"
#include "prog/render/frame/render_frame.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/target/render_tex.h"
#include "runtime/draw_fixtures.h"
#include "runtime/frame_draw_fixture.h"

namespace game_draw_game_draw_test {

namespace {

class FrameDraw : public drawtest::FrameDrawFixture {};

TEST_F(FrameDraw, TheViewDefaults) {
  // A value other than the default, so that the 100 below proves the call wrote it.
  g_ViewNear = 5.0f;
  ViewDefaultsSet();
  EXPECT_EQ(FrameStepGet(), 2);
  EXPECT_EQ(g_ViewNear, 100.0f);
  EXPECT_EQ(g_ViewFar, 1000000.0f);
  EXPECT_EQ(g_Screen2D.left, -320.0f);
  EXPECT_EQ(g_Screen2D.displayHeight, static_cast<float>(g_RenderDisplaySize[1]));
}

TEST_F(FrameDraw, TheAfterimageRequestHoldsForTheFrameItWasMadeIn) {
  g_EffAfterimage.on = 1;
  GameFrameDraw();
  EXPECT_EQ(g_EffAfterimage.on, 0);
}

TEST_F(FrameDraw, TheAfterimageIsOffInGameStateSix) {
  // The request's 0.6 and 1.05 are loaded in all four cases, so the expected values show which
  // source won. A request beats the second switch; the second switch alone gives 0.95 and 1.02;
  // with neither, or in state 6, the result is off with a neutral 1.0 for both.
  struct Case {
    uint8_t state;
    int32_t effect, second;
    uint32_t on;
    float alpha, zoom;
  } cases[] = {{3, 1, 1, 1, 0.6f, 1.05f}, {3, 0, 1, 1, 0.95f, 1.02f}, {3, 0, 0, 0, 1.0f, 1.0f}, {6, 1, 1, 0, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    g_SystemWork->gameState[0] = c.state;
    g_EffAfterimage = EffAfterimageRequest{c.effect, 0.6f, 1.05f};
    g_EffAfterimage2 = c.second;
    AfterimageSelect();
    EXPECT_EQ(DwrFrameGetPacing().afterimageOn, c.on) << int{c.state} << c.effect << c.second;
    EXPECT_FLOAT_EQ(DwrPlatformSettings.afterimageAlpha, c.alpha);
    EXPECT_FLOAT_EQ(DwrPlatformSettings.afterimageZoom, c.zoom);
  }
  // Selects once more with nothing requested, so the platform settings do not carry an afterimage
  // into later tests.
  g_EffAfterimage = EffAfterimageRequest{0, 1.0f, 1.0f};
  g_EffAfterimage2 = 0;
  AfterimageSelect();
}

TEST_F(FrameDraw, RenderTargetsDrawTheirOffscreenListsAndClearThem) {
  RecordedDwrDevice device;
  RenderTexInitAll();
  std::vector<std::string> drawn;
  // Node c is added before b but at index 1, so the expected order shows that drawing follows the
  // index within a list, not the order of adding.
  drawtest::RecordingNode a(&drawn, "slot2"), b(&drawn, "slot7a"), c(&drawn, "slot7b");
  OffscreenNodeListGet(2)->Add(0, &a);
  OffscreenNodeListGet(7)->Add(1, &c);
  OffscreenNodeListGet(7)->Add(0, &b);
  EXPECT_EQ(OffscreenNodeListGet(8), nullptr);
  // Empties the log of whatever the setup recorded, so the counts below belong to the compose call
  // alone.
  device.Take();
  RenderTargetCompose();
  EXPECT_EQ(drawn, (std::vector<std::string>{"slot2", "slot7a", "slot7b"}));
  // Each slot: its target, cleared, a clear quad and a fade quad, then the back buffer again.
  const std::vector<std::string> log = device.Take();
  EXPECT_EQ(LogLines(log, "target #"), OFFSCREEN_NODE_LISTS);
  EXPECT_EQ(LogLines(log, "drawuser tristrip 4"), 2 * OFFSCREEN_NODE_LISTS);
  // The nodes are locals of this test, so a list that kept one would hold a dangling pointer
  // afterwards.
  for (int n = 0; n < OFFSCREEN_NODE_LISTS; ++n) EXPECT_EQ(OffscreenNodeListGet(n)->TotalCount(), 0u) << n;
  // Done while the recording device still exists, since it is destroyed when the test returns.
  for (int n = 0; n < RENDER_TEX_SLOTS; ++n) RenderTexSlotGet(n)->target.Release();
}

}  // namespace

}  // namespace game_draw_game_draw_test
