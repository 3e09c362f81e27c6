/*
 * Checks the shared open delay: raising takes the maximum, setting overwrites.
 */
#include <gtest/gtest.h>

#include "prog/menu/subscreen/ss_open_delay.h"

namespace menu_subscreen_ss_open_delay_test {

namespace {

TEST(SsOpenDelay, RaiseKeepsALargerDelayAndSetReplacesIt) {
  SsSetOpenDelay(8);
  SsRaiseOpenDelay(5);
  EXPECT_EQ(SsOpenDelay(), 8);
  SsSetOpenDelay(2);
  SsRaiseOpenDelay(5);
  EXPECT_EQ(SsOpenDelay(), 5);
  // Only a set can shorten the delay; raising to 0 would leave 5.
  SsSetOpenDelay(0);
  EXPECT_EQ(SsOpenDelay(), 0);
}

}  // namespace

}  // namespace menu_subscreen_ss_open_delay_test
