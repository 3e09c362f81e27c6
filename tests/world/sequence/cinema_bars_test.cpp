// The cinema bars: the step sets the request bit, so they fade in within 15 frames and stay.
#include "prog/world/sequence/cinema_bars.h"

#include <gtest/gtest.h>

#include "prog/runtime/memory/work.h"

namespace world_sequence_cinema_bars_test {

namespace {

TEST(CinemaBars, FadeInOverFifteenFramesAndStay) {
  CinemaBarsReset();
  g_CinemaBars.lastRequest = 0;
  g_SystemWork->game.status1 &= ~STATUS1_CINEMA_BARS;
  CinemaBarsStep();  // sets the bit itself and sees it
  EXPECT_NE(g_SystemWork->game.status1 & STATUS1_CINEMA_BARS, 0u);
  EXPECT_EQ(g_CinemaBars.state, CINEMA_BARS_FADE_IN);
  CinemaBarsStep();
  EXPECT_EQ(g_CinemaBars.alpha, 17);  // (15 - 14) / 15 x 255
  for (int frame = 0; frame < 14; ++frame) CinemaBarsStep();
  EXPECT_EQ(g_CinemaBars.alpha, 255);
  EXPECT_EQ(g_CinemaBars.state, CINEMA_BARS_WATCH);
  for (int frame = 0; frame < 5; ++frame) CinemaBarsStep();
  EXPECT_EQ(g_CinemaBars.alpha, 255);  // stays

  CinemaBarsReset();
  EXPECT_EQ(g_CinemaBars.alpha, 0);
}

}  // namespace

}  // namespace world_sequence_cinema_bars_test
