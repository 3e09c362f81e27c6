#include "prog/game/modes/raidrunners.h"

#include <gtest/gtest.h>

#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "runtime/reader_fixture.h"
#include "runtime/work_records_kept.h"

namespace game_modes_raidrunners_test {

namespace {

class Raid : public ::testing::Test {
 protected:
  void SetUp() override {
    g_SystemWork->sysFlags = SYS_FLAG_TIMED;
    g_RaidWork = {};
    g_OptionWork->progressBits = 0;
    for (uint32_t& w : g_OptionWork->recordWords) w = 0;
  }
  void TearDown() override { g_RaidWork = {}; }
  static uint32_t Points() { return g_RaidWork.killPoints + g_RaidWork.comboPoints; }
  WorkRecordsKept kept_;
};

TEST_F(Raid, KillsScoreWithTheComboOfQuickSuccessiveKills) {
  RaidKill(0, 0);
  EXPECT_EQ(g_RaidWork.killPoints, 300u);
  EXPECT_EQ(g_RaidWork.comboPoints, 0u);
  EXPECT_EQ(g_RaidWork.firstWindow, RAID_COMBO_WINDOW);
  RaidFrame();
  RaidKill(0, 0);  // the second kill within the first window
  EXPECT_TRUE(g_RaidWork.flags & RAID_FLAG_SECOND_KILL);
  EXPECT_EQ(g_RaidWork.firstWindow, 0);
  EXPECT_EQ(g_RaidWork.comboWindow, RAID_COMBO_WINDOW);
  EXPECT_EQ(Points(), 300u + 320u);
  for (int i = 2; i < 12; ++i) RaidKill(0, 0);
  // Kills 3 to 10 follow the table; the tenth and later give 1000 in all.
  EXPECT_EQ(Points(), 300u + 320u + 350u + 400u + 500u + 550u + 600u + 650u + 700u + 1000u + 1000u + 1000u);
  EXPECT_EQ(g_RaidWork.highestCombo, 12u);
  EXPECT_EQ(g_RaidWork.kills, 12u);

  // The combo ends when its window has run out.
  for (int i = 0; i < RAID_COMBO_WINDOW; ++i) RaidFrame();
  EXPECT_EQ(g_RaidWork.combo, 0u);
  EXPECT_TRUE(g_RaidWork.flags & RAID_FLAG_COMBO_ENDED);
  const uint32_t before = Points();
  RaidKill(8, 0);
  EXPECT_EQ(Points(), before + 10000u);
  // Kind 9 adds the caller's points directly; kinds out of range are ignored.
  RaidKill(9, 1234);
  RaidKill(10, 0);
  RaidKill(-1, 0);
  EXPECT_EQ(Points(), before + 10000u + 1234u);
}

TEST_F(Raid, ABonusPeriodGivesAtLeastAThousandPerKill) {
  RaidBonusStart(100);
  EXPECT_TRUE(g_RaidWork.flags & RAID_FLAG_BONUS_STARTED);
  RaidKill(0, 0);
  EXPECT_EQ(Points(), 300u + 1000u);
  EXPECT_EQ(g_RaidWork.bonusKills, 1u);
  RaidKill(2, 0);  // the combo part 500 is raised to 1000
  EXPECT_EQ(Points(), 1300u + 5000u + 1000u);
  RaidBonusStart(50);  // extends; the bonus-kill count stays
  EXPECT_EQ(g_RaidWork.bonusFrames, 150);
  EXPECT_EQ(g_RaidWork.bonusKills, 2u);
  for (int i = 0; i < 149; ++i) RaidFrame();
  EXPECT_EQ(g_RaidWork.bonusFrames, 0);
  EXPECT_TRUE(g_RaidWork.flags & RAID_FLAG_BONUS_ENDED);
  // The points collected meanwhile join the total once the combo display has ended too.
  for (int i = 0; i < RAID_COMBO_WINDOW + RAID_DISPLAY_TIMER; ++i) RaidFrame();
  EXPECT_EQ(g_RaidWork.total, Points());
  EXPECT_EQ(g_RaidWork.pendingPoints, 0u);
}

TEST_F(Raid, PointsGivenDirectlyReachTheTotalShown) {
  RaidKill(9, 1234);
  RaidFrame();
  EXPECT_EQ(g_RaidWork.total, 1234u);
  RaidKill(0, 0);
  RaidKill(9, 66);
  for (int i = 0; i < RAID_COMBO_WINDOW + RAID_DISPLAY_TIMER; ++i) RaidFrame();
  EXPECT_EQ(g_RaidWork.total, Points());  // the total shown is the score the results rate
  RaidResults();
  EXPECT_EQ(g_RaidWork.score, 1234u + 300u + 66u);
}

TEST_F(Raid, KillsOutsideTheModeChangeNothing) {
  g_SystemWork->sysFlags = 0;
  RaidKill(0, 0);
  RaidKill(9, 500);
  EXPECT_EQ(Points(), 0u);
  EXPECT_EQ(g_RaidWork.kills, 0u);
}

TEST_F(Raid, RatingsAndIndices) {
  const struct {
    uint32_t score;
    int stars;
  } cases[] = {{0, 0}, {1, 1}, {9999, 1}, {10000, 2}, {19999, 2}, {20000, 3}, {30000, 4}, {59999, 4}, {60000, 5},
               {9999999, 5}};
  for (const auto& c : cases) EXPECT_EQ(RaidRating(c.score), c.stars) << c.score;
  EXPECT_EQ(RaidStageIndex(1024), 0);
  EXPECT_EQ(RaidStageIndex(1025), -1);
  EXPECT_EQ(RaidStageIndex(1028), 3);
  const uint8_t kinds[] = {0, 2, 4, 3, 5};
  for (int i = 0; i < RAID_CHARACTERS; ++i) EXPECT_EQ(RaidCharacterIndex(kinds[i]), i);
}

TEST_F(Raid, RecordsPackIntoTheOptionWords) {
  RaidRecords r{};
  r.stage[0] = {123450, 4, 1};
  r.stage[3] = {9999990, 2, 0};
  r.rating[0][0] = 5;
  r.rating[3][4] = 7;
  r.rating[1][2] = 3;
  RaidRecordsWrite(&r);
  const uint32_t* w = g_OptionWork->recordWords;
  EXPECT_EQ(w[0], 12345u | 4u << 28 | 0x80000000u);
  EXPECT_EQ(w[3], 999999u | 2u << 28);
  EXPECT_EQ(w[4] >> 29, 5u);                // stage 0, character 0: the top three bits of word 8
  EXPECT_EQ(w[5] & 7u, 0u);                 // bits 60 to 63 are never used
  EXPECT_EQ((w[5] >> 4) & 7u, 7u);          // stage 3, character 4: bits 57 to 59
  RaidRecords back{};
  RaidRecordsRead(&back);
  EXPECT_EQ(back.stage[0].score, 123450u);
  EXPECT_EQ(back.stage[0].character, 4);
  EXPECT_EQ(back.stage[0].isNew, 1);
  EXPECT_EQ(back.stage[3].score, 9999990u);
  for (int s = 0; s < RAID_STAGES; ++s)
    for (int c = 0; c < RAID_CHARACTERS; ++c) EXPECT_EQ(back.rating[s][c], r.rating[s][c]) << s << c;
}

TEST_F(Raid, ResultsKeepTheBestAndUnlockOnHighRatings) {
  RaidWork& w = g_RaidWork;
  w.stage = 1;
  w.character = 2;
  w.killPoints = 59000;
  w.comboPoints = 999;  // 59999: four stars
  RaidResults();
  EXPECT_EQ(w.score, 59999u);
  EXPECT_EQ(w.rating, 4);
  RaidRecords r;
  RaidRecordsRead(&r);
  EXPECT_EQ(r.stage[1].score, 59990u);
  EXPECT_EQ(r.stage[1].isNew, 1);
  EXPECT_EQ(r.rating[1][2], 4);
  EXPECT_TRUE(g_OptionWork->progressBits & (0x80000000u >> 6));  // stage 1 opens with flag 6
  EXPECT_TRUE(w.flags & (RAID_FLAG_NOTICE_STAGE0 >> 1));

  // A lower score keeps the best and clears its new bit; the rating only rises.
  w.flags = 0;
  w.killPoints = 100;
  w.comboPoints = 0;
  RaidResults();
  RaidRecordsRead(&r);
  EXPECT_EQ(r.stage[1].score, 59990u);
  EXPECT_EQ(r.stage[1].isNew, 0);
  EXPECT_EQ(r.rating[1][2], 4);
  EXPECT_FALSE(w.flags & (RAID_FLAG_NOTICE_STAGE0 >> 1));  // already unlocked

  // Five stars everywhere unlocks the extra once.
  for (auto& stage : r.rating)
    for (uint8_t& stars : stage) stars = 5;
  r.rating[0][0] = 4;
  RaidRecordsWrite(&r);
  w.stage = 0;
  w.character = 0;
  w.killPoints = 60000;
  RaidResults();
  EXPECT_EQ(w.rating, 5);
  EXPECT_TRUE(g_OptionWork->progressBits & 0x20000000u);
  EXPECT_TRUE(w.flags & RAID_FLAG_ALL_FIVE_STARS);
  w.flags = 0;
  RaidResults();
  EXPECT_FALSE(w.flags & RAID_FLAG_ALL_FIVE_STARS);
}

}  // namespace

// ---- The on-screen display package, read through the reader ------------------------------------

namespace {

class RaidHud : public reader_test::ReaderTest {
 protected:
  static void StartTask(uint32_t) {
    RaidStart(nullptr);
    TaskExit();
  }
  // Starts the mode from a task, as a mode room's script does; the mode's own task is not run.
  void Start() {
    g_RaidWork = {};
    g_SystemWork->sysFlags = SYS_FLAG_TIMED;
    g_OptionWork->language = 1;
    TaskCreate(6, StartTask, 0);
    Frame();
    TaskKill(RAID_TASK_LEVEL);
  }
};

TEST_F(RaidHud, TheSlotsOfAShortPackageAreLookedUpWithinItsSize) {
  // A count of 1000 slots in an 8-byte file.
  File("SS/eng/id400.dat", std::string("\xE8\x03\0\0\x08\0\0\0", 8));
  Start();
  ASSERT_NE(g_RaidWork.hud, nullptr);
  EXPECT_EQ(g_RaidWork.hudSize, 8u);
  EXPECT_EQ(DataPackSlot(g_RaidWork.hud, g_RaidWork.hudSize, 4), nullptr);
  // Too short for a count: refused, so no lookup can go unbounded.
  File("SS/eng/id400.dat", std::string("\x01\0", 2));
  Start();
  EXPECT_EQ(g_RaidWork.hud, nullptr);
  EXPECT_EQ(g_RaidWork.hudSize, 0u);
  g_RaidWork = {};
}

}  // namespace

}  // namespace game_modes_raidrunners_test
