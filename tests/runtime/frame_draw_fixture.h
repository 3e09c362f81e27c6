// Shared by the tests of the view set-up and of the frame loop's drawing steps: the screen's
// configuration kept and restored, the views set up again and the stop flags, pause and game state
// cleared after each test.
#pragma once

#include <gtest/gtest.h>

#include "dwr/entry/dwr_config.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"

namespace drawtest {

class FrameDrawFixture : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = DwrScreenConfig; }
  void TearDown() override {
    DwrScreenConfig = saved_;
    MainViewSetup();
    g_SystemWork->stopFlags = 0;
    g_SystemWork->game.status2 = 0;
    g_SystemWork->gameState[0] = 0;
  }
  DwrScreenConfigValues saved_;
};

}  // namespace drawtest
