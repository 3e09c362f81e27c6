// The endings in the real game loop: the suite fixture on the endings' core data, the results passed
// on the pad, the save question answered yes or no, the save screen taken into slot 1 on a yes, the
// soft reset and the title after it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/effect/fade/fade.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/card/card_service.h"
#include "room/endings_files.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"

namespace endings_test {

class EndingsGame : public room_test::St2Game {
 protected:
  // The options' completion marks put back after each case: with them the title's new game would ask
  // for the difficulty.
  void SetUp() override {
    St2Game::SetUp();
    options_ = *g_OptionWork;
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    *g_OptionWork = options_;
    St2Game::TearDown();
    FadeReset();  // no fade left running for the suites after (their fixtures run no fades)
  }
  static void PutEndingFiles(const std::vector<std::pair<std::string, Bytes>>& rooms) { PutGameFiles(rooms, Core()); }
  // An empty card, as on a first boot.
  static void EmptyCard() {
    ::unlink(tree_->Host("SaveData.dat").c_str());
    McLoadImage();
    CardServiceInit();
  }
  // The player put out of every area; frames (at most n) until the event lock is let go.
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool Unlocked(int n) { return RunUntil([] { return g_EvtTasks.eventLock == 0; }, n); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Square pressed every 20 frames (the results' screens and pages) until `line` is traced.
  bool PressUntil(const std::string& line, int limit) {
    pad_.Clear();
    for (int k = 0; k < limit / 20 + 1; ++k) pad_.Add(1, DWR_PAD_BUTTON_SQUARE), pad_.Add(19, 0);
    DwrPadScriptInstall(&pad_);
    const bool found = FramesUntilTraced(line, limit);
    DwrPadScriptInstall(nullptr);
    return found;
  }
  // The save question answered (yes: square; no: right, then square).
  void Answer(bool yes) {
    Frames(30);
    pad_.Clear();
    if (!yes) pad_.Add(1, DWR_PAD_BUTTON_RIGHT), pad_.Add(20, 0);
    pad_.Add(1, DWR_PAD_BUTTON_SQUARE), pad_.Add(5, 0);
    DwrPadScriptInstall(&pad_);
    ASSERT_TRUE(FramesUntilTraced(yes ? "SceWaitAnswer 1" : "SceWaitAnswer 2", 200));
    DwrPadScriptInstall(nullptr);
  }
  // The save screen: its slot list taken at slot 1 (saved) or left with cancel, and closed.
  void SaveScreen(bool save) {
    ASSERT_TRUE(RunUntil([] { return CardScreenCurrent() && CardScreenCurrent()->phase == CARD_PHASE_SELECT; }, 300));
    EXPECT_EQ(CardScreenCurrent()->mode, CARD_MODE_SAVE);
    pad_.Clear();
    pad_.Add(1, save ? DWR_PAD_BUTTON_SQUARE : DWR_PAD_BUTTON_CROSS), pad_.Add(5, 0);
    DwrPadScriptInstall(&pad_);
    ASSERT_TRUE(RunUntil([] { return !CardScreenRunning(); }, 300)) << "the save screen closes";
    DwrPadScriptInstall(nullptr);
  }
  // The case's table matches its golden one (named after the test), with no fault line.
  void Golden(const char* testFile) {
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.ExpectGolden(testFile);
  }
  // How an ending's last question is met: the save question answered yes or no, or (with no question)
  // the save screen taken at slot 1 or left with cancel.
  enum class Close { kYes, kNo, kSaveTaken, kSaveCancelled };
  // From the question to the title: answered, the save screen on a yes taken at slot 1, the golden
  // table, the soft reset; the card as read back.
  Saved Finish(Close how, const char* testFile) {
    const bool save = how == Close::kYes || how == Close::kSaveTaken;
    if (how == Close::kYes || how == Close::kNo) Answer(save);
    if (HasFatalFailure()) return {};
    if (how == Close::kNo) {
      Frames(5);
      EXPECT_FALSE(CardScreenRunning());
    } else {
      SaveScreen(save);
    }
    if (HasFatalFailure()) return {};
    Golden(testFile);
    countBeforeReset_ = g_SystemWork->game.playthroughCount;
    ResetToTitle();
    return SavedOnCard();
  }
  // Answered no: the ending counts the game all the same, and the card holds no save.
  void FinishWithoutASave(const char* testFile) {
    const Saved saved = Finish(Close::kNo, testFile);
    if (HasFatalFailure()) return;
    EXPECT_EQ(countBeforeReset_, 1) << "counted all the same";
    EXPECT_EQ(saved.count, 0) << "nothing saved";
  }
  // The soft reset the ending asks for (in the frame that asks), and the title's menu after it (the
  // second scenario's menu when the game was the second scenario's, whose flag the reset keeps).
  static void ResetToTitle() {
    int frames = 0;
    while (Frame() == 0) ASSERT_LT(++frames, 60) << "the soft reset";
    EXPECT_TRUE(Traced("SysFlagSet 5"));
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    ASSERT_TRUE(RunUntil([] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t && (t->state == TITLE_MENU || t->state == TITLE_SIDE_STORY);
    }, 600)) << "the title after the reset";
  }

  room_test::GoldenTrace golden_;
  DwrPadScript pad_;
  OptionWork options_{};
  uint16_t countBeforeReset_ = 0;  // the count of completed games the ending left
};

}  // namespace endings_test
