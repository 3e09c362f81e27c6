// Type 0x2C: the body and its damage intake.
#include "em/em2c_fixture.h"

namespace {

using em2c_test::Em2cTest;

TEST_F(Em2cTest, Smoke) {
  Em2c* u = Crawler();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(u->routine[1], EM2C_CROUCH);
  enemy_test::ScriptedPlayer* p = Player({0, 0, 3000, 1}, kMathPi);
  for (int i = 0; i < 300; ++i) Frame(p);
  EXPECT_TRUE(UnitIsLive(u));
}

}  // namespace
