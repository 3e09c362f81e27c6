#include "prog/game/modes/eye_of_ysa.h"

#include <gtest/gtest.h>

#include <vector>

#include "prog/menu/option/results.h"
#include "prog/menu/option/ysa_report.h"
#include "prog/render/idtex/idtex_keys.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "menu/menu_fakes.h"
#include "runtime/work_records_kept.h"

namespace game_modes_eye_of_ysa_test {

namespace {

class SideStory : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPad_ = g_PadWork;
    g_YsaReport = {};
    g_YsaHighestChapter = 0;
  }
  void TearDown() override { g_PadWork = savedPad_; }
  WorkRecordsKept kept_;
  PadWork savedPad_;
};

TEST_F(SideStory, TheHitRatioIsAWholePercentageRoundedHalfUp) {
  const struct {
    uint32_t hits, shots, ratio;
  } cases[] = {{0, 0, 0}, {5, 0, 0}, {2, 3, 67}, {1, 8, 13}, {1, 3, 33}, {1, 200, 1}, {1, 201, 0},
               {3, 3, 100}, {0xFFFFFFFFu, 0xFFFFFFFFu, 100}};
  for (const auto& c : cases) EXPECT_EQ(YsaHitRatio(c.hits, c.shots), c.ratio) << c.hits << "/" << c.shots;
}

TEST_F(SideStory, KillsStopAt9999AndTheStatisticsShowAtMost999Continues) {
  SystemWorkGame& g = g_SystemWork->game;
  g.chapterKills = 9998;
  g.totalKills = 9999;
  GameStatAddKill();
  GameStatAddKill();
  EXPECT_EQ(g.chapterKills, 9999u);
  EXPECT_EQ(g.totalKills, 9999u);
  g.chapterHits = 2;
  g.chapterShots = 2;
  GameStatAddShot();
  g.totalHits = 0;
  g.totalShots = 0;
  g.chapterContinues = 1200;
  g.totalContinues = 5;
  const YsaStats s = YsaChapterStats();
  EXPECT_EQ(s.value[0], 67u);
  EXPECT_EQ(s.value[1], 0u);
  EXPECT_EQ(s.value[2], 9999u);
  EXPECT_EQ(s.value[4], 999u);
  EXPECT_EQ(s.value[5], 5u);
  GameStatChapterClear();
  EXPECT_EQ(g.chapterKills, 0u);
  EXPECT_EQ(g.chapterShots, 0u);
  EXPECT_EQ(g.totalKills, 9999u);
}

TEST_F(SideStory, TheReportListSkipsFromTheExitToTheHighestChapter) {
  constexpr uint32_t up = 0x1000000u, down = 0x2000000u, confirm = 0x80000000u, cancel = 0x40000000u;
  YsaReportSetChapter(2);
  EXPECT_EQ(g_YsaHighestChapter, 2);
  YsaReportSetChapter(1);  // the highest chapter stays
  EXPECT_EQ(g_YsaHighestChapter, 2);
  EXPECT_EQ(g_YsaReport.cursor, 1);
  YsaReportListInput(down);
  EXPECT_EQ(g_YsaReport.cursor, 2);
  YsaReportListInput(down);  // past the highest chapter: the exit item
  EXPECT_EQ(g_YsaReport.cursor, YSA_EXIT_ITEM);
  YsaReportListInput(up);  // and straight back to the highest chapter
  EXPECT_EQ(g_YsaReport.cursor, 2);
  YsaReportListInput(up);
  YsaReportListInput(up);
  YsaReportListInput(up);  // not past 0
  EXPECT_EQ(g_YsaReport.cursor, 0);
  EXPECT_EQ(YsaReportListInput(confirm), 1);  // a chapter replays
  EXPECT_EQ(YsaReportListInput(cancel), 0);   // the first cancel goes to the exit
  EXPECT_EQ(g_YsaReport.cursor, YSA_EXIT_ITEM);
  EXPECT_EQ(YsaReportListInput(cancel), -1);  // the second leaves
  EXPECT_EQ(YsaReportListInput(confirm), -1);
}

// A chapter confirmed in the list replays its summary, row 87 plus the chapter, through the menu host
// once the replay card has waited its 17 frames.
TEST_F(SideStory, AConfirmedChapterReplaysItsSummaryAfter17Frames) {
  menu_test::BoundFakes fakes;
  YsaReportSetChapter(2);
  g_YsaReport.state = YSA_LIST;
  g_YsaReport.step = 2;  // the list reads the pad
  g_PadWork.TRG = 0x80000000u;
  ASSERT_TRUE(YsaReportRun());
  ASSERT_EQ(g_YsaReport.state, YSA_REPLAY);
  g_PadWork.TRG = 0;
  for (int frame = 1; frame < 17; ++frame) YsaReportRun();
  EXPECT_FALSE(fakes.host.Logged("replay 89")) << "not before frame 17";
  YsaReportRun();
  EXPECT_EQ(fakes.host.Count("replay 89"), 1);
}

TEST_F(SideStory, ChaptersPastTheHighestKeepTheirFlag8WhereverTheCursorIs) {
  YsaReportSetChapter(1);
  g_OptionWork->progressBits &= ~0x10000000u;
  const struct {
    int cursor;
    bool flag8[6];  // chapters 0 to 4, then the exit item
  } cases[] = {
      {0, {true, false, true, true, true, false}},
      {1, {false, true, true, true, true, false}},
      {YSA_EXIT_ITEM, {false, false, true, true, true, true}},
  };
  for (const auto& c : cases) {
    g_YsaReport.cursor = c.cursor;
    for (int item = 0; item <= YSA_EXIT_ITEM; ++item)
      EXPECT_EQ(YsaReportItemFlag8(item), c.flag8[item]) << "cursor " << c.cursor << " item " << item;
  }
  // Option bit 0x10000000 lists every chapter: only the cursor's item has the bit.
  g_OptionWork->progressBits |= 0x10000000u;
  g_YsaReport.cursor = 0;
  for (int item = 0; item <= YSA_EXIT_ITEM; ++item) EXPECT_EQ(YsaReportItemFlag8(item), item == 0) << item;
}

TEST_F(SideStory, ReportPagesTurnWithinTheChapter) {
  constexpr uint32_t left = 0x8000000u, right = 0x4000000u, confirm = 0x80000000u, cancel = 0x40000000u;
  g_YsaReport.page = 0;
  EXPECT_EQ(YsaReportPageInput(left), 0);
  EXPECT_EQ(g_YsaReport.page, 0);
  for (int i = 0; i < 10; ++i) YsaReportPageInput(right);
  EXPECT_EQ(g_YsaReport.page, YSA_PAGES - 1);
  EXPECT_EQ(YsaReportPageInput(confirm), 1);  // past the last page: back to the list
  g_YsaReport.page = 1;
  EXPECT_EQ(YsaReportPageInput(confirm), 0);
  EXPECT_EQ(g_YsaReport.page, 2);
  EXPECT_EQ(YsaReportPageInput(cancel), 1);
}

TEST_F(SideStory, TheFinalCountCanBeSkippedAndTheWaitEndsOnAPress) {
  YsaFinalOpen(nullptr, 0, 0, 0);
  g_PadWork.TRG = 0;
  int frames = 0;
  while (!YsaFinalCount()) ASSERT_LT(++frames, 300);
  EXPECT_EQ(frames, 255);
  YsaFinalOpen(nullptr, 0, 1, 1);
  g_PadWork.TRG = 0x10000u;
  EXPECT_EQ(YsaFinalCount(), 1);
  g_PadWork.TRG = 0;
  for (int i = 0; i < 299; ++i) ASSERT_EQ(YsaFinalWait(), 0);
  EXPECT_EQ(YsaFinalWait(), 1);
  YsaFinalOpen(nullptr, 0, 0, 0);
  g_PadWork.TRG = 0x40000000u;
  EXPECT_EQ(YsaFinalWait(), 1);
}

// The side story's screens and the chapter results put the bound keys' icons in place of their two
// pad-button pictures once their textures are in: each asks the key bindings for the two buttons, in
// the icon table's order.
TEST_F(SideStory, ItsScreensAndTheChapterResultsAskTheKeyBindingsForTheirTwoButtonIcons) {
  struct Screen {
    const char* name;
    void (*open)();
  };
  static std::vector<int> asked;
  IdTexSetKeyCodeSource([](int padBit) {
    asked.push_back(padBit);
    return 0;
  });
  for (const Screen& s : {Screen{"chapter results", [] { ResultsChapterInit(nullptr, 0, 0); }},
                          Screen{"final results", [] { YsaFinalOpen(nullptr, 0, 0, 0); }},
                          Screen{"title card", [] { YsaTitleCardOpen(22); }},
                          Screen{"report viewer", [] { YsaReportOpen(0); }}}) {
    asked.clear();
    s.open();
    EXPECT_EQ(asked, (std::vector<int>{7, 6})) << s.name;
  }
  IdTexSetKeyCodeSource(nullptr);
}

TEST_F(SideStory, TheTitleCardWaitsForAPressThenEnds) {
  YsaTitleCardOpen(22);
  g_PadWork.TRG = 0;
  int frames = 0;
  while (frames < 300 && YsaTitleCardRun()) ++frames;
  EXPECT_EQ(frames, 300);  // without a press it waits in its second state
  g_PadWork.TRG = 0x80000000u;
  EXPECT_TRUE(YsaTitleCardRun());
  g_PadWork.TRG = 0;
  frames = 0;
  while (YsaTitleCardRun()) ASSERT_LT(++frames, 100);
  EXPECT_EQ(frames, 43);
}

}  // namespace

}  // namespace game_modes_eye_of_ysa_test
