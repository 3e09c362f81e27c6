// The game over on the demo data: when the player dies in r100 its picture and menu show over the
// frozen room; Continue (the menu's first choice) starts r100 again from its entry, Quit asks the
// demo's question and goes to the title.
#include <gtest/gtest.h>

#include "demo_data/demo_game.h"
#include "prog/menu/layout/layout.h"
#include "prog/game/states/gameover.h"
#include "prog/game/states/title.h"
#include "prog/menu/mes/mes.h"

namespace demo_data_demo_game_over_test {

namespace {

class DemoGameOver : public DemoGameOnData {
 protected:
  // A new game into r100 past its first entry, then the player's life gone: on to the game over's
  // menu.
  static void DeadInR100() {
    StartNewGame();
    EnterRoom(0x100);
    ASSERT_NO_FATAL_FAILURE(DemoR100MovieThenCall());
    ASSERT_TRUE(RunUntil([] { return g_SsContext.request == 0 && !g_SsContext.running; }, 600));
    g_SystemWork->game.playerHp = 0;
    ASSERT_TRUE(RunUntil([] { return GameOverStep() == 4; }, 600));
  }
  static bool Live(int set, int element) { return LayoutFind(element, set)->flags & LAYOUT_LIVE; }
  static bool Lit(int set, int element) {
    const LayoutElement* e = LayoutFind(element, set);
    return (e->flags & LAYOUT_LIVE) && (e->flags & LAYOUT_DRAWN);
  }
  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    host::NullSetKey(key, false);
    Frame();
  }
};

TEST_F(DemoGameOver, ThePictureAndMenuShowAndContinueStartsR100AgainWithTheLifeBack) {
  ASSERT_NO_FATAL_FAILURE(DeadInR100());
  EXPECT_TRUE(Live(LAYOUT_SET_LOADING, 1));  // the words
  EXPECT_TRUE(Live(LAYOUT_SET_LOADING, 2));  // the backdrop
  EXPECT_TRUE(Live(LAYOUT_SET_CONTINUE, 10));
  EXPECT_TRUE(Live(LAYOUT_SET_CONTINUE, 11));
  // Continue chosen first; right lights Quit, left Continue again.
  EXPECT_TRUE(Lit(LAYOUT_SET_CONTINUE, 0));
  EXPECT_FALSE(Lit(LAYOUT_SET_CONTINUE, 1));
  Press(kScanD);
  EXPECT_FALSE(Lit(LAYOUT_SET_CONTINUE, 0));
  EXPECT_TRUE(Lit(LAYOUT_SET_CONTINUE, 1));
  Press(kScanA);
  EXPECT_TRUE(Lit(LAYOUT_SET_CONTINUE, 0));

  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return GameOverStep() == -1; }, 600));
  ASSERT_TRUE(RunUntil(InRoom, 600));
  EXPECT_EQ(g_SystemWork->game.currentRoom, 0x100);
  EXPECT_GT(g_SystemWork->game.playerHp, 0);
}

TEST_F(DemoGameOver, QuitAsksTheQuestionAndYesGoesToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(DeadInR100());
  Press(kScanD);
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return GameOverStep() == 5; }, 60));
  // The question's yes: the reset to the title.
  for (int i = 0; i < 20; ++i) Frame();
  ASSERT_EQ(GameOverStep(), 5) << "the question did not wait for its answer";
  host::NullSetKey(kScanReturn, true);
  int frames = 0;
  while (frames < 900 && Frame() != 1) {
    host::NullSetKey(kScanReturn, frames < 2);
    ++frames;
  }
  host::NullSetKey(kScanReturn, false);
  ASSERT_LT(frames, 900) << "no reset";
  EXPECT_EQ(GameOverStep(), -1);
  GameResetTurnBegin();
  ASSERT_TRUE(RunUntil([] { return TaskGetEntry(0) == RootTask && TitleCurrentWork() != nullptr; }, 600));
}

// After the quit's reset a new game reads its messages again: r120's scenes and r100's messages find
// their banks, and no line says a message is missing.
TEST_F(DemoGameOver, ANewGameAfterTheQuitFindsItsMessages) {
  ASSERT_NO_FATAL_FAILURE(DeadInR100());
  Press(kScanD);
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return GameOverStep() == 5; }, 60));
  testing::internal::CaptureStderr();
  host::NullSetKey(kScanReturn, true);
  int frames = 0;
  while (frames < 900 && Frame() != 1) {
    host::NullSetKey(kScanReturn, frames < 2);
    ++frames;
  }
  host::NullSetKey(kScanReturn, false);
  ASSERT_LT(frames, 900) << "no reset";
  ASSERT_NO_FATAL_FAILURE(StartNewGame(true));
  // r120's closing scenes skipped as a player skips them, with Escape.
  for (int i = 0; i < 2400 && g_SystemWork->game.currentRoom != 0x100; ++i) {
    host::NullSetKey(kScanEscape, i % 60 == 30);
    Frame();
  }
  host::NullSetKey(kScanEscape, false);
  EXPECT_EQ(g_SystemWork->game.currentRoom, 0x100);
  for (int i = 0; i < 600; ++i) Frame();
  EXPECT_TRUE(MesBankMessage(0, MES_BANK_SYSTEM).Valid());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

}  // namespace demo_data_demo_game_over_test
