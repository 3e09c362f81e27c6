// The communicator screen on files built here ("ss_term.dat", the stage's operator package with the
// call's timeline and subtitle bank, the call's conversation file): the idle start, the voice, the
// subtitles at their frames, the end entry, the skip button and the skip mode, call 14's element and
// the answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "menu/subscreen/ss_fixture.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_term.h"
#include "prog/runtime/memory/work.h"

namespace menu_subscreen_ss_term_test {

namespace {

using menu_test::Bytes;
using menu_test::Pack;
using menu_test::VisitTest;
constexpr int S = MENU_LAYOUT_SCREEN;

struct Entry {
  int32_t start, message, duration;
};
Bytes Timeline(const std::vector<Entry>& entries) {
  Bytes b;
  for (const Entry& e : entries) {
    const int32_t words[4] = {0, e.start, e.message, e.duration};
    for (int32_t w : words)
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
  }
  return b;
}

class CommScreenTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    g_SystemWork->game.currentRoom = 0x105;
    Put("SS/eng/ss_term.dat", Pack(16, {3, 4, 7, 8, 12, 13}));
    Put("SS/cmn/ss_oc101.dat", Pack(4, {0, 1, 2, 3}));
    Put("SS/cmn/ss_oc202.dat", Pack(4, {0, 1, 2, 3}));
  }
  // The stage's operator package with a call's timeline (call 0: slot 16, call 14: slot 10) and bank.
  void Operator(uint32_t call, const std::vector<Entry>& entries) {
    std::vector<Bytes> slots(32);
    slots[SsCommTimelineSlot(call)] = Timeline(entries);
    slots[SsCommBankSlot(call)] = Bytes(16, 1);
    Put("op/op01.dat", scenario_test::DataPack(slots));
  }
  void Open(uint32_t call) {
    g_SsContext.currentCall = call;
    g_SsContext.callMusic = 5;
    StartVisit(SS_REQUEST_COMM);
    ASSERT_TRUE(StepUntil([] { return g_SsCommFiles.term != nullptr && g_SsContext.request == SS_REQUEST_COMM; }));
    ASSERT_TRUE(StepUntil([this] { return fakes_.host.Played(20); }));  // the screen's opening sound
    fakes_.host.Clear();
    fakes_.layout.Clear();
  }
  bool Opened(int window, int message) const {
    for (const menu_test::MesOpened& m : fakes_.layout.opened)
      if (m.window == window && m.message == message) return true;
    return false;
  }
};

TEST_F(CommScreenTest, TheFacesIdleThirtyFramesThenTheVoiceAndTheSubtitlesFollowTheTimeline) {
  Operator(0, {{0, 5, 40}, {10, -1, 5}, {20, 7, 10}, {30, 0, -1}});
  SsCommBlockClear();
  Open(0);
  for (int i = 0; i < 29; ++i) Step();
  EXPECT_FALSE(fakes_.host.Logged("music 1 140 3"));
  EXPECT_FALSE(SsCommHeard(0));
  Step();
  EXPECT_TRUE(SsCommHeard(0));  // the countdown's end marks the call heard
  Step();
  EXPECT_TRUE(fakes_.host.Logged("music stop 5"));  // the ringing
  EXPECT_TRUE(fakes_.host.Logged("music 1 140 3"));
  ASSERT_TRUE(StepUntil([this] { return Opened(0, 5); }, 5));
  fakes_.layout.closed.clear();
  for (int i = 0; i < 10 && !fakes_.layout.closed.count(0); ++i) Step();
  EXPECT_TRUE(fakes_.layout.closed.count(0));  // the entry -1 clears the subtitle
  EXPECT_FALSE(Opened(0, 7));
  ASSERT_TRUE(StepUntil([this] { return Opened(0, 7); }, 12));
  ASSERT_TRUE(StepUntil([this] { return !Visiting(); }, 40));  // the end entry ends the call
  EXPECT_TRUE(g_SsContext.status & SS_STATUS_COMM);
  EXPECT_TRUE(fakes_.host.Played(21));
  EXPECT_FALSE(fakes_.host.Played(3));  // the visit's closing sound is left out
}

TEST_F(CommScreenTest, TheSkipButtonEndsTheCallAtOnceWithTheVoiceStopped) {
  Operator(0, {{0, 5, 40}, {300, 0, -1}});
  Open(0);
  for (int i = 0; i < 35; ++i) Step();
  ASSERT_TRUE(fakes_.host.Logged("music 1 140 3"));
  Step(PADW_SKIP);
  EXPECT_TRUE(fakes_.host.Logged("music stop 7"));
  EXPECT_TRUE(g_SsContext.status & SS_STATUS_COMM);
  ASSERT_TRUE(StepUntil([this] { return !Visiting(); }, 30));
  EXPECT_FALSE(fakes_.host.Played(3));
}

TEST_F(CommScreenTest, SkipModeStopsTheVoiceAndAdvancesAnEntryAPress) {
  Operator(0, {{0, 5, 40}, {200, 7, 10}, {400, 9, 10}, {600, 0, -1}});
  Open(0);
  for (int i = 0; i < 35; ++i) Step();
  ASSERT_TRUE(Opened(0, 5));
  g_PadWork.TRG = 0x40000u;
  Step(0x40000u);
  EXPECT_TRUE(fakes_.host.Logged("music stop 7"));
  Steps(3);
  EXPECT_FALSE(Opened(0, 7));  // no more by the frames
  Step(PADW_CONFIRM);
  EXPECT_TRUE(Opened(0, 7));
  Step(PADW_CANCEL);
  EXPECT_TRUE(Opened(0, 9));
  Step(PADW_CONFIRM);  // the end entry
  ASSERT_TRUE(StepUntil([this] { return !Visiting(); }, 30));
}

TEST_F(CommScreenTest, CallFourteenShowsItsElementAtFrameFiveAndTheAnswersTheirLines) {
  Operator(14, {{0, 5, 40}, {600, 0, -1}});
  Open(14);
  EXPECT_FALSE(fakes_.layout.At(S, 16, 22).shown);
  for (int i = 0; i < 31; ++i) Step();
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_FALSE(fakes_.layout.At(S, 16, 22).shown);
  Steps(3);
  EXPECT_TRUE(fakes_.layout.At(S, 16, 22).shown);
  fakes_.layout.choiceCursor = 2;
  Step();
  EXPECT_TRUE(Opened(1, 61));
  fakes_.layout.opened.clear();
  Step();
  EXPECT_FALSE(Opened(1, 61));  // shown once per change
}

TEST_F(CommScreenTest, ATimelineWithoutAnEndEntryEndsAtItsLastEntry) {
  Operator(0, {{0, 5, 10}, {3, 6, 10}});  // no entry with -1: the bytes end
  Open(0);
  ASSERT_TRUE(StepUntil([this] { return !Visiting(); }, 60));
  EXPECT_TRUE(Opened(0, 6));
}

}  // namespace

}  // namespace menu_subscreen_ss_term_test
