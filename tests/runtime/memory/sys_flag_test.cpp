/*
 * Checks the operations that address a flag by number across 32-bit words, where flag n sits in
 * word n / 32 under the mask 0x80000000 >> (n % 32). The same numbering is tried on the system,
 * status, progress, unlock, room and option words, next to helpers that take a ready-made mask.
 * The expected values are whole words, so a stray change to a neighbouring bit in a compared word
 * fails too. The last test covers numbers beyond the words, which end the process.
 */
#include "prog/runtime/memory/sys_flag.h"

#include <gtest/gtest.h>

#include "console/sys_assert.h"
#include "prog/runtime/memory/work.h"

namespace runtime_memory_sys_flag_test {

namespace {

class FlagOps : public testing::Test {
 protected:
  // The tests write straight to the global records, and the whole-word comparisons rely on
  // starting from zero.
  void SetUp() override { WorkRecordsClear(); }
  void TearDown() override { WorkRecordsClear(); }
};

TEST_F(FlagOps, SystemFlagsAreNumberedFromTheTopBitAcrossBothWords) {
  struct Case {
    uint32_t n;
    uint32_t sys, stop;
  };
  // For flag 52, 52 - 32 = 20 selects the second word, and 0x80000000 >> 20 gives 0x800.
  const Case cases[] = {
      {0, 0x80000000u, 0},  {5, 0x4000000u, 0},  // 5 is the soft-reset request
      {21, 0x400u, 0},      {31, 0x1u, 0},       {32, 0, 0x80000000u},
      {52, 0, 0x800u},      {63, 0, 0x1u},
  };
  SystemWork& sw = *g_SystemWork;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    sw.sysFlags = 0, sw.stopFlags = 0;
    SysFlagSet(c.n);
    EXPECT_EQ(sw.sysFlags, c.sys);
    EXPECT_EQ(sw.stopFlags, c.stop);
    EXPECT_EQ(SysFlagTest(c.n), 1);
    // Inverting both words leaves every flag set except n, so a test that read a neighbouring bit
    // would return 1.
    sw.sysFlags = ~sw.sysFlags, sw.stopFlags = ~sw.stopFlags;
    EXPECT_EQ(SysFlagTest(c.n), 0);
    sw.sysFlags = 0xFFFFFFFFu, sw.stopFlags = 0xFFFFFFFFu;
    SysFlagClear(c.n);
    EXPECT_EQ(sw.sysFlags, ~c.sys);
    EXPECT_EQ(sw.stopFlags, ~c.stop);
  }
}

TEST_F(FlagOps, StatusProgressAndUnlockWords) {
  SystemWorkGame& g = g_SystemWork->game;
  StatFlagSet(0);
  StatFlagSet(44);   // status word 2, 0x80000000 >> 12
  StatFlagSet(127);  // the last bit of status word 4
  EXPECT_EQ(g.status1, 0x80000000u);
  EXPECT_EQ(g.status2, 0x80000u);
  EXPECT_EQ(g.status3, 0u);
  EXPECT_EQ(g.status4, 0x1u);
  EXPECT_EQ(StatFlagTest(44), 1);
  StatFlagClear(44);
  EXPECT_EQ(StatFlagTest(44), 0);

  // 255 is 7 * 32 + 31, the lowest bit of the eighth word.
  GameProgressFlagSet(255);
  GameProgressFlagSet(33);
  EXPECT_EQ(g.progressFlags[7], 0x1u);
  EXPECT_EQ(g.progressFlags[1], 0x40000000u);
  EXPECT_EQ(GameProgressFlagTest(33), 1);
  GameProgressFlagClear(33);
  EXPECT_EQ(g.progressFlags[1], 0u);

  g_OptionWork->unlockMarker = 0xFFFFFFFFu;
  // Clearing flag 1 removes 0x40000000 from the all-ones word.
  UnlockClear(1);
  EXPECT_EQ(g_OptionWork->unlockMarker, 0xBFFFFFFFu);
  EXPECT_EQ(g_OptionWork->reserved44[0], 0u);
}

// The game-flag array: flag 31 is word 0's lowest bit, 32 word 1's highest, and nothing else moves.
TEST_F(FlagOps, TheGameFlagArrayIsNumberedFromTheTopBitOfEachWord) {
  const uint32_t* words = g_SystemWork->room.roomFlagBits;
  FlagArraySet(31);
  EXPECT_EQ(words[0], 0x1u);
  FlagArraySet(32);
  EXPECT_EQ(words[1], 0x80000000u);
  for (uint32_t w = 2; w < ROOM_FLAG_WORDS; ++w) EXPECT_EQ(words[w], 0u);
  EXPECT_NE(FlagArrayTest(32), 0u);
  FlagArrayClear(31);
  EXPECT_EQ(words[0], 0u);
}

TEST_F(FlagOps, MaskOperations) {
  SystemWork& sw = *g_SystemWork;
  GameFlagsSetMask(0x80000000u);
  GameFlagsSetMask(0x10u);
  EXPECT_EQ(sw.room.gameFlags, 0x80000010u);
  StopFlagsSetMask(0x10000u | 0x2000u);
  StopFlagsClearMask(0x2000u);
  EXPECT_EQ(sw.stopFlags, 0x10000u);
  uint32_t word = 0xF0u;
  MaskSet(&word, 0x3u);
  MaskClear(&word, 0x30u);
  // 0xF0 | 0x03 is 0xF3, and removing 0x30 leaves 0xC3.
  EXPECT_EQ(word, 0xC3u);

  uint32_t words[3] = {};
  FlagWordsSet(words, 3, 95);
  EXPECT_EQ(words[2], 1u);
  EXPECT_EQ(FlagWordsTest(words, 3, 95), 1);
  FlagWordsClear(words, 3, 95);
  EXPECT_EQ(words[2], 0u);
}

TEST_F(FlagOps, OptionFlagsCoverTheWholeRecordByteFieldsIncluded) {
  OptionWork& ow = *g_OptionWork;
  OptionFlagSet(33);  // word 1 (the progress bits), second bit from the top
  EXPECT_EQ(ow.progressBits, 0x40000000u);
  // Word 2 is the four bytes from the language byte on, the top bit in its last byte.
  OptionFlagSet(64);
  // 71 - 64 = 7 gives 0x01000000, which shares the last byte with flag 64, hence 0x81. Flag 95 is
  // bit 0, in the first byte.
  OptionFlagSet(71);
  OptionFlagSet(95);
  EXPECT_EQ(ow.optionByte1, 0x81);
  EXPECT_EQ(ow.language, 0x01);
  EXPECT_EQ(ow.language2, 0);
  EXPECT_EQ(ow.thirdByte, 0);
  OptionFlagSet(13 * 32 + 31);  // the last bit of the last word
  EXPECT_EQ(ow.reserved44[2], 0x1u);

  const uint32_t words[2] = {0x80000000u, 0x1u};
  EXPECT_NE(BitTest(words, 0), 0u);
  EXPECT_EQ(BitTest(words, 1), 0u);
  EXPECT_NE(BitTest(words, 63), 0u);
}

// A flag number past the end of its words stops the program with the caller's file and line.
using FlagOpsDeathTest = FlagOps;

TEST_F(FlagOpsDeathTest, FlagPastTheWordsHalts) {
  // The threadsafe style runs the test binary again for each death check, so the child repeats
  // this test from its start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto halts = testing::ExitedWithCode(kExitHalt);
  const char* where = "HALT .*sys_flag_test\\.cpp\\([0-9]+\\)";
  EXPECT_EXIT(SysFlagSet(64), halts, where);
  EXPECT_EXIT(SysFlagClear(1000), halts, where);
  EXPECT_EXIT(SysFlagTest(0xFFFFFFFFu), halts, where);
  EXPECT_EXIT(UnlockClear(32), halts, where);
  EXPECT_EXIT(StatFlagTest(128), halts, where);
  EXPECT_EXIT(GameProgressFlagSet(256), halts, where);
  EXPECT_EXIT(OptionFlagSet(14 * 32), halts, where);
  EXPECT_EXIT(FlagArraySet(32 * ROOM_FLAG_WORDS), halts, where);
  uint32_t words[3] = {};
  // The limit here comes from the word count passed in: 3 * 32 = 96 is the first number refused,
  // while 95 is accepted above.
  EXPECT_EXIT(FlagWordsSet(words, 3, 96), halts, where);
}

}  // namespace

}  // namespace runtime_memory_sys_flag_test
