/*
 * Checks how a frame is set up and what is chosen for drawing. The view set-up derives a 16:9
 * picture and the 2D scaling from the configured screen size, and the filter set-up prepares
 * render targets and filter nodes. Two predicates then decide for a candidate whether it is drawn
 * and whether it selects lights. All of this reads global state, so the tests write the screen
 * size or the stop flags before each call.
 */
#include "prog/runtime/draw/frame_draw.h"

#include <gtest/gtest.h>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/target/dwr_render_target.h"
#include "prog/runtime/memory/work.h"
#include "runtime/frame_draw_fixture.h"

namespace runtime_draw_frame_draw_test {

namespace {

class FrameDraw : public drawtest::FrameDrawFixture {};

TEST_F(FrameDraw, ViewsAreLetterboxedToSixteenByNine) {
  // The view height is the width times 9/16 and the bars share the rest: 1024 gives 576, and (768
  // - 576) / 2 = 96. The 2D values fit a 640 by 480 picture scaled by width: 1280 / 640 = 2, and
  // (720 - 480 x 2) / 2 = -120.
  struct Case {
    int w, h, y, viewHeight;
    float scale, offset;
  } cases[] = {{800, 600, 75, 450, 1.25f, 0.0f}, {1024, 768, 96, 576, 1.6f, 0.0f}, {1280, 720, 0, 720, 2.0f, -120.0f}};
  for (const Case& c : cases) {
    DwrScreenConfig.SizeX = c.w;
    DwrScreenConfig.SizeY = c.h;
    MainViewSetup();
    for (const RenderView& v : g_RenderViews) {
      EXPECT_EQ(v.viewport[0], 0);
      EXPECT_EQ(v.viewport[1], c.y) << c.w;
      EXPECT_EQ(v.viewport[2], c.w);
      EXPECT_EQ(v.viewport[3], c.viewHeight) << c.w;
      EXPECT_EQ(v.centre[1], c.y + c.viewHeight / 2.0f);
      EXPECT_EQ(v.fov, 1.1519173f);
      EXPECT_EQ(v.farZ, 10000.0f);
      EXPECT_EQ(v.env.GetCamera(), &v.camera);
      EXPECT_EQ(v.env.GetViewport().Height, static_cast<uint32_t>(c.viewHeight));
      EXPECT_EQ(v.env.GetGlobalColor()[0], 1.0f);
    }
    EXPECT_FLOAT_EQ(g_Screen2D.scaleX, c.scale);
    EXPECT_FLOAT_EQ(g_Screen2D.offsetY, c.offset);
  }
  // The game's eighteen lists are the main list's layers 0 to 17, attached once.
  auto* main = static_cast<DwrNodeList*>(GameMainNodeList());
  EXPECT_EQ(main->LayerCount(), GAME_NODE_LISTS);
  // MainViewSetup has run once for each screen size by now, so attaching the lists again would
  // show as a larger total.
  EXPECT_EQ(main->TotalCount(), size_t{GAME_NODE_LISTS});
  EXPECT_EQ(main->NodeAt(17, 0), GameNodeListGet(17));
  EXPECT_EQ(GameNodeListGet(18), nullptr);
}

TEST_F(FrameDraw, TheScreenFilter) {
  RecordedDwrDevice device;
  DwrScreenConfig.SizeX = 1024;
  DwrScreenConfig.SizeY = 768;
  ScreenFilterSetup();
  // The shared targets at an eighth of the screen, rounded up to powers of two.
  EXPECT_EQ(DwrScreenFilterTargetX().GetWidth(), 128u);
  // 768 / 8 = 96 is rounded up to 128, while the width, 1024 / 8 = 128, is a power of two already.
  EXPECT_EQ(DwrScreenFilterTargetY().GetHeight(), 128u);
  EXPECT_EQ(DwrScreenFilterGet(0)->Mode(), DWR_FILTER_GLOW);
  EXPECT_EQ(DwrScreenFilterGet(0)->Rect()[2], 1024.0f);
  EXPECT_EQ(DwrScreenFilterGet(0)->Params()[3], 1.0f);
  FilterTexturesSetup();
  for (int i = 0; i < DWR_LUT_FILTER_NODES; ++i) EXPECT_EQ(DwrLutFilterNodeGet(i)->Mode(), i);
  EXPECT_EQ(DwrFilterTargetA().GetWidth(), 256u);
  EXPECT_NE(DwrFilterTargetB().GetSurface(), nullptr);
}

TEST_F(FrameDraw, StopFlagsAndThePauseDecideWhatIsDrawn) {
  const DrawCandidate player{nullptr, 0x6, 0, DRAW_ROLE_PLAYER, 0xFFFF};
  const DrawCandidate partner{nullptr, 0x6, 0, DRAW_ROLE_PARTNER, 3};
  const DrawCandidate enemy{nullptr, 0x6, 0, DRAW_ROLE_OTHER, 0xFFFF};
  // Differs from the enemy only by 0x800, which keeps it drawn during the system pause.
  const DrawCandidate paused{nullptr, 0x806, 0, DRAW_ROLE_OTHER, 0xFFFF};
  // Lacks the 0x4 that the other candidates carry and is not drawn even with no stop flag and no
  // pause.
  const DrawCandidate hidden{nullptr, 0x2, 5, DRAW_ROLE_OTHER, 0xFFFF};
  struct Case {
    // In the rows below each stop bit holds back one sort of candidate: the player, the partner,
    // other characters, set objects or room objects. The rows expecting true show that a bit
    // leaves its neighbours alone.
    uint32_t stop, status2;
    int pool;
    const DrawCandidate* unit;
    bool drawn;
  } cases[] = {
      {0, 0, DRAW_POOL_CHARACTERS, &player, true},
      {0x40000000u, 0, DRAW_POOL_CHARACTERS, &player, false},
      {0x40000000u, 0, DRAW_POOL_CHARACTERS, &partner, true},
      {0x40000000u, 0, DRAW_POOL_CHARACTERS, &enemy, true},
      {0x20000000u, 0, DRAW_POOL_CHARACTERS, &partner, false},
      {0x80000000u, 0, DRAW_POOL_CHARACTERS, &enemy, false},
      {0x80000000u, 0, DRAW_POOL_CHARACTERS, &player, true},
      {0x8000000u, 0, DRAW_POOL_SET_OBJECTS, &enemy, false},
      {0x8000000u, 0, DRAW_POOL_ROOM_OBJECTS, &enemy, true},
      {0x10000000u, 0, DRAW_POOL_ROOM_OBJECTS, &enemy, false},
      {0, STATUS2_SYSTEM_PAUSE, DRAW_POOL_CHARACTERS, &enemy, false},
      {0, STATUS2_SYSTEM_PAUSE, DRAW_POOL_CHARACTERS, &paused, true},
      {0, 0, DRAW_POOL_SET_OBJECTS, &hidden, false},
  };
  for (const Case& c : cases) {
    // Both globals are written for each row, so no flag carries over from the row before.
    g_SystemWork->stopFlags = c.stop;
    g_SystemWork->game.status2 = c.status2;
    EXPECT_EQ(FrameDrawWanted(c.pool, *c.unit), c.drawn)
        << std::hex << c.stop << " " << c.status2 << " pool " << c.pool << " role " << int{c.unit->role};
  }
  EXPECT_TRUE(FrameDrawSelectsLights(DRAW_POOL_SET_OBJECTS, hidden));   // kind 5
  // The same partner is refused as a set object and accepted as a character: its light group 3
  // counts in the character pool, whereas set objects go by the kind.
  EXPECT_FALSE(FrameDrawSelectsLights(DRAW_POOL_SET_OBJECTS, partner));
  EXPECT_TRUE(FrameDrawSelectsLights(DRAW_POOL_CHARACTERS, partner));   // a light group
  EXPECT_FALSE(FrameDrawSelectsLights(DRAW_POOL_ROOM_OBJECTS, enemy));
}

}  // namespace

}  // namespace runtime_draw_frame_draw_test
