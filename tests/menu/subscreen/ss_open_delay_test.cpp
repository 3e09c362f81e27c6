#include <gtest/gtest.h>

#include "prog/menu/subscreen/ss_open_delay.h"

namespace {

TEST(SsOpenDelay, RaiseKeepsALargerDelayAndSetReplacesIt) {
  SsSetOpenDelay(8);
  SsRaiseOpenDelay(5);
  EXPECT_EQ(SsOpenDelay(), 8);
  SsSetOpenDelay(2);
  SsRaiseOpenDelay(5);
  EXPECT_EQ(SsOpenDelay(), 5);
  SsSetOpenDelay(0);
  EXPECT_EQ(SsOpenDelay(), 0);
}

}  // namespace
