#include "prog/world/flags/game_flags.h"

#include <gtest/gtest.h>

#include "console/sys_assert.h"
#include "prog/runtime/memory/work.h"

namespace world_flags_game_flags_test {

namespace {

class GameFlags : public testing::Test {
 protected:
  void SetUp() override { WorkRecordsClear(); }
  void TearDown() override { WorkRecordsClear(); }
};

// Each accessor on its own word, numbered from the top bit; tests answer the masked word.
TEST_F(GameFlags, OneWordAccessorsNumberFromTheTopBit) {
  SystemWork& sw = *g_SystemWork;
  struct Case {
    const char* name;
    uint32_t* word;
    void (*set)(uint32_t, SysFlagWhere);
    void (*clear)(uint32_t, SysFlagWhere);
    uint32_t (*test)(uint32_t, SysFlagWhere);
  };
  const Case cases[] = {
      {"stop", &sw.stopFlags, SysFlag2Set, SysFlag2Clear, SysFlag2Test},
      {"game", &sw.room.gameFlags, GameFlagSet, GameFlagClear, GameFlagTest},
  };
  const SysFlagWhere here = SysFlagWhere::current();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *c.word = 0;
    c.set(0, here);
    c.set(31, here);
    c.set(5, here);
    c.set(5, here);  // no counting
    EXPECT_EQ(*c.word, 0x84000001u);
    EXPECT_EQ(c.test(0, here), 0x80000000u);
    EXPECT_EQ(c.test(31, here), 1u);
    c.clear(5, here);
    EXPECT_EQ(c.test(5, here), 0u);
    EXPECT_EQ(*c.word, 0x80000001u);
  }
  EXPECT_EQ(sw.sysFlags, 0u);  // the stop flags are not the system flags

  sw.roomFlags = 0x10000000u;  // the third system flag word
  EXPECT_EQ(SysFlag3Test(3), 0x10000000u);
  EXPECT_EQ(SysFlag3Test(4), 0u);

  g_OptionWork->optionBits = 0x80000000u;
  g_OptionWork->progressBits = 0x1u;
  EXPECT_EQ(OptFlagTest(0), 0x80000000u);
  EXPECT_EQ(OptFlagTest(63), 1u);
  EXPECT_EQ(OptFlagTest(1), 0u);
}

TEST_F(GameFlags, CallersWordsAreNotBounded) {
  uint32_t words[4] = {};
  EXPECT_EQ(FlagSetBit(words, 32), &words[1]);
  EXPECT_EQ(words[1], 0x80000000u);
  FlagSetBit(words, 127);
  EXPECT_EQ(words[3], 1u);
  EXPECT_EQ(FlagClearBit(words, 32), &words[1]);
  EXPECT_EQ(words[1], 0u);
}

using GameFlagsDeathTest = GameFlags;

// A one-word flag number of 32 or more is a fatal data error naming the caller.
TEST_F(GameFlagsDeathTest, NumbersPastOneWordHalt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto halts = testing::ExitedWithCode(kExitHalt);
  const char* where = "HALT .*game_flags_test\\.cpp\\([0-9]+\\)";
  EXPECT_EXIT(SysFlag2Set(32), halts, where);
  EXPECT_EXIT(SysFlag3Test(40), halts, where);
  EXPECT_EXIT(GameFlagTest(32), halts, where);
  EXPECT_EXIT(GameFlagClear(0xFFFFFFFFu), halts, where);
  EXPECT_EXIT(OptFlagTest(14 * 32), halts, where);
}

}  // namespace

}  // namespace world_flags_game_flags_test
