/*
 * Runs the chapter results, the records and rank screens, the extras screen and the report viewer
 * one step at a time, with the layout and host services replaced by fakes. A test writes its input
 * into the global work records, the pad trigger or the fakes' answers, calls an init or start
 * function, then steps. Results are read back from the layout elements, the host's log and the
 * return values, which tell whether a screen is still running.
 */
#include "prog/menu/option/results.h"

#include <gtest/gtest.h>

#include "menu/menu_fakes.h"
#include "prog/menu/option/report_viewer.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/modes/eye_of_ysa.h"
#include "runtime/work_records_kept.h"

namespace menu_option_results_test {

namespace {

using menu_test::BoundFakes;
constexpr int M = MENU_LAYOUT_MAIN;

class ResultsTest : public ::testing::Test {
 protected:
  // The counters live in a global record, so each test begins at zero and sets just the figures it
  // needs.
  void SetUp() override {
    SystemWorkGame& g = g_SystemWork->game;
    g.chapterHits = g.chapterShots = g.totalHits = g.totalShots = 0;
    g.chapterKills = g.totalKills = 0;
    g.chapterContinues = g.totalContinues = 0;
  }
  // A hidden element gives -1, which keeps a blank leading digit apart from a shown 0, since the
  // digit 0 is picture 0.
  int Picture(int e) { return fakes_.layout.At(M, 40, e).shown ? fakes_.layout.At(M, 40, e).picture : -1; }
  // Declared before the fakes, so it is built first and destroyed last.
  WorkRecordsKept kept_;
  BoundFakes fakes_;
};

TEST_F(ResultsTest, TheChapterFiguresAndTheirCaps) {
  SystemWorkGame& g = g_SystemWork->game;
  // 2 hits of 3 shots is 66.67 %, so the expected 67 also proves rounding; cutting the fraction
  // off would show 66.
  g.chapterHits = 2;
  g.chapterShots = 3;
  for (int i = 0; i < 12000; ++i) GameStatAddKill();
  g.totalContinues = 1200;
  g.chapterContinues = 7;
  ResultsChapterInit(nullptr, 0, 0);
  ResultsChapterStep();
  EXPECT_EQ(Picture(8), 7);  // 67 %, right-aligned in 6 to 8
  EXPECT_EQ(Picture(7), 6);
  EXPECT_EQ(Picture(6), -1);
  EXPECT_EQ(Picture(9), 10);  // the percent picture
  EXPECT_EQ(Picture(12), 0);  // no total shots: 0 %
  EXPECT_EQ(Picture(11), -1);
  EXPECT_EQ(g.totalKills, 9999u);  // stored capped
  EXPECT_EQ(Picture(19), 9);
  EXPECT_EQ(Picture(28), 9);
  EXPECT_EQ(Picture(22), 7);  // chapter continues, one digit
  EXPECT_EQ(Picture(21), -1);
  // The cap must come before the split into digits: the low three digits of 1,200 would read 200.
  EXPECT_EQ(Picture(25), 9);  // 1,200 continues show as 999
  EXPECT_EQ(Picture(24), 9);
  EXPECT_EQ(Picture(23), 9);
  EXPECT_EQ(Picture(1), 11);  // the chapter label's separator
}

TEST_F(ResultsTest, TheRecordsEndAfter255FramesOrOnTheSkipButton) {
  ResultsRecordsInit(nullptr, 0);
  // Counts the steps that return 0, so 255 means the 256th call ends the screen. The limit of
  // 1,000 stops a screen that never ends from hanging the test.
  int frames = 0;
  while (ResultsRecordsStep() == 0 && frames < 1000) ++frames;
  EXPECT_EQ(frames, 255);
  EXPECT_FALSE(fakes_.layout.At(M, 40, 0).shown);
  EXPECT_EQ(Picture(48), 11);
  ResultsRecordsInit(nullptr, 0);
  g_PadWork.TRG = PADW_RESULTS_SKIP;
  EXPECT_EQ(ResultsRecordsStep(), 1);
  g_PadWork.TRG = 0;
  // The skip came on the first step, yet the element's frame stands at 255, the count of a full
  // run.
  EXPECT_EQ(fakes_.layout.At(M, 40, 5).frame, 255);
  ResultsRankInit(nullptr, 0, 1);
  EXPECT_FALSE(fakes_.layout.At(M, 40, 32).shown);
  int waited = 0;
  while (ResultsWaitStep() == 0 && waited < 1000) ++waited;
  EXPECT_EQ(waited, 300);
}

TEST_F(ResultsTest, TheExtrasScreenIsShownOnceInMode6) {
  g_SystemWork->game.difficultyMode = 5;
  g_OptionWork->optionBits = 0;
  EXPECT_FALSE(ExtrasDue());
  g_SystemWork->game.difficultyMode = 6;
  EXPECT_TRUE(ExtrasDue());
  ExtrasInit();
  // The init alone ends the due state: the mode is still 6 and no step has run.
  EXPECT_FALSE(ExtrasDue());
  EXPECT_TRUE(ExtrasStep(183));
  EXPECT_TRUE(fakes_.host.Logged("fade from black 2 10"));
  EXPECT_TRUE(fakes_.host.Logged("scene message 183 241 1 100 311"));  // 335 - 20 - 4
  fakes_.host.fadeRunning[2] = true;
  EXPECT_TRUE(ExtrasStep(183));
  fakes_.host.fadeRunning[2] = false;
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(ExtrasStep(183));
  // The confirm press does not end the screen at once; the step keeps returning true until fade 2
  // has run and stopped.
  g_PadWork.TRG = PADW_CONFIRM;
  EXPECT_TRUE(ExtrasStep(183));
  g_PadWork.TRG = 0;
  fakes_.host.fadeRunning[2] = true;
  EXPECT_TRUE(ExtrasStep(183));
  fakes_.host.fadeRunning[2] = false;
  EXPECT_FALSE(ExtrasStep(183));
}

// Without its package ("SS/eng/ysa_rep.dat" is not in the reader's reach here) the chapter end's
// report does not start: no fade is touched and the caller skips it.
TEST_F(ResultsTest, AChapterEndsReportStartsOnlyWithItsPackage) {
  EXPECT_FALSE(ReportViewerChapterStart(0));
  EXPECT_FALSE(fakes_.host.Logged("fade stop 0"));
}

TEST_F(ResultsTest, TheReportViewerRunsUntilItsFadeHasReachedBlack) {
  ReportViewerDriverStart(1);  // the replay first
  fakes_.host.reportReplay = 1;
  EXPECT_EQ(ReportViewerStep(), 1);
  EXPECT_EQ(g_ReportViewer.state, REPORT_PAGES);
  fakes_.host.reportPages = 1;
  EXPECT_EQ(ReportViewerStep(), 1);
  EXPECT_EQ(g_ReportViewer.state, REPORT_LIST);  // the pages always lead back to the list
  fakes_.host.reportList = 2;  // the exit
  // Set before the exit step, so that the steps after it find the fade still running and keep
  // returning 1.
  fakes_.host.fadeRunning[0] = true;
  EXPECT_EQ(ReportViewerStep(), 1);
  EXPECT_TRUE(fakes_.host.Logged("fade to black 0 10"));
  EXPECT_EQ(ReportViewerStep(), 1);
  EXPECT_EQ(ReportViewerStep(), 1);
  fakes_.host.fadeRunning[0] = false;
  EXPECT_EQ(ReportViewerStep(), 0);
  // The last step, which returned 0, is counted too.
  EXPECT_EQ(g_ReportViewer.calls, 6u);
}

}  // namespace

}  // namespace menu_option_results_test
