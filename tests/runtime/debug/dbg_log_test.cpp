/*
 * Exercises the debug log's ring of lines: printing, refreshing, scrolling, timing and drawing.
 * The fixture places one log between guard bytes and routes its text output to a callback that
 * appends to a shared vector, so a draw can be checked as an ordered list of calls. Prints change
 * the log, a draw turns its state into those calls, and the tests compare both sides. The final
 * test stands apart from the fixture because it needs a heap and a memory map before a log can be
 * created.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/sys_memory.h"
#include "prog/runtime/debug/dbg_log.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace runtime_debug_dbg_log_test {

namespace {

// The text is held as a std::string, so a recorded call does not depend on the caller's buffer
// after the callback returns.
struct Drawn {
  int x, y, colour;
  std::string text;
};
std::vector<Drawn> g_drawn;
void Record(int x, int y, int colour, const char* text) { g_drawn.push_back({x, y, colour, text}); }

// A log between two guard bands.
struct Guarded {
  uint8_t before[64];
  DbgLog log;
  uint8_t after[64];
};

class DbgLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = std::make_unique<Guarded>();
    // The fill must come before the reset. It sets the pattern the guard check looks for, and it
    // leaves nonzero bytes in the log, so the reset cannot pass by finding zeroed memory.
    std::memset(block_.get(), 0xAB, sizeof *block_);
    log_ = &block_->log;
    DbgLogReset(log_);
    WorkRecordsClear();
    g_drawn.clear();
    DbgLogSetTextOutput(Record);
  }
  // Replaces Record, which would otherwise go on adding to g_drawn after this fixture is gone.
  void TearDown() override { DbgLogSetTextOutput(nullptr); }
  bool GuardsIntact() const {
    for (uint8_t b : block_->before)
      if (b != 0xAB) return false;
    for (uint8_t b : block_->after)
      if (b != 0xAB) return false;
    return true;
  }

  std::unique_ptr<Guarded> block_;
  DbgLog* log_ = nullptr;
};

TEST_F(DbgLogTest, LinesFillTheRingAndTheHundredAndFirstOverwritesTheFirst) {
  EXPECT_EQ(log_->duration, 90);
  EXPECT_EQ(log_->visible, 5);
  // The write index names the newest line and starts at 0, so the first print lands in slot 1 and
  // the hundredth in slot 0 (100 % 100). Print 101 then comes back to slot 1.
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(DbgLogPrint(log_, 0, 0, "line %d", i), i % 100);
  EXPECT_STREQ(log_->lines[1].text, "line 1");
  EXPECT_EQ(DbgLogPrint(log_, 0, 0, "line %d", 101), 1);
  EXPECT_STREQ(log_->lines[1].text, "line 101");
  EXPECT_EQ(log_->timer, 90);
  EXPECT_TRUE(log_->flags & DBG_LOG_NEW_LINE);
}

TEST_F(DbgLogTest, TheSameTextOrIdRefreshesTheNewestLine) {
  EXPECT_EQ(DbgLogPrint(log_, 0, 7, "hp %d", 3), 1);
  // Cleared so that the next check sees just the bits set by the repeated print.
  log_->flags = 0;
  EXPECT_EQ(DbgLogPrint(log_, 0, 7, "hp %d", 3), 1);  // same text
  EXPECT_EQ(log_->flags, DBG_LOG_NEW_LINE | DBG_LOG_REFRESHED);
  EXPECT_EQ(DbgLogPrint(log_, 0, 7, "hp %d", 4), 1);  // same id
  // A match by id refreshes the line but keeps its old text: "hp 4" was not stored.
  EXPECT_STREQ(log_->lines[1].text, "hp 3");
  EXPECT_EQ(DbgLogPrint(log_, 0, 0, "hp %d", 3), 2);  // id 0 always writes a new line
  // The timer is kept by option bit 0, and on a refresh by bits 0 or 1.
  log_->timer = 5;
  DbgLogPrint(log_, DBG_LOG_KEEP_TIMER, 0, "x");
  EXPECT_EQ(log_->timer, 5);
  // Id 9 is new here, so this is no refresh and the timer restarts at 90. The "z" print below
  // repeats id 9, and there the same option leaves the timer at 5.
  DbgLogPrint(log_, DBG_LOG_KEEP_TIMER_ON_REFRESH, 9, "y");
  EXPECT_EQ(log_->timer, 90);
  log_->timer = 5;
  DbgLogPrint(log_, DBG_LOG_KEEP_TIMER_ON_REFRESH, 9, "z");
  EXPECT_EQ(log_->timer, 5);
}

TEST_F(DbgLogTest, FormattingNeverWritesPastItsBuffers) {
  const std::string eighty(80, 'e');
  DbgLogPrint(log_, 0, 0, "%s", eighty.c_str());
  // A line keeps 63 characters and a terminator, so the 80 are cut rather than refused.
  EXPECT_EQ(std::string(log_->lines[1].text), eighty.substr(0, 63));
  const std::string huge(5000, 'h');
  DbgLogPrint(log_, 0, 0, "%s%s%d", huge.c_str(), huge.c_str(), 5);
  EXPECT_EQ(std::strlen(log_->lines[2].text), 63u);
  // The format pads every number to 300 digits, far beyond what a line holds. The guard check
  // afterwards would show a write outside the log on either side.
  for (int i = 0; i < 250; ++i) DbgLogPrint(log_, 0, static_cast<uint32_t>(i), "%0300d", i);
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(DbgLogTest, DrawShowsTheVisibleLinesOldestFirstWithTheCursor) {
  DbgLogSetPosition(log_, 40, 100);
  for (int i = 1; i <= 7; ++i) DbgLogPrint(log_, 0, 0, "m%d", i);
  // With 7 lines printed and 5 visible, the oldest one shown is 7 - 5 + 1 = 3.
  EXPECT_EQ(DbgLogFirstVisible(log_), 3);
  // The draw returns the timer after counting it down, 90 to 89. It makes six calls: five lines,
  // then the cursor mark as the last one.
  EXPECT_EQ(DbgLogDraw(log_), 89);
  ASSERT_EQ(g_drawn.size(), 6u);
  EXPECT_EQ(g_drawn[0].text, "m3");
  EXPECT_EQ(g_drawn[0].y, 100);
  EXPECT_EQ(g_drawn[4].text, "m7");
  // Rows are 14 apart, so the fifth line is at 100 + 56 = 156.
  EXPECT_EQ(g_drawn[4].y, 100 + 4 * 14);
  EXPECT_EQ(g_drawn[5].text, ">");
  EXPECT_EQ(g_drawn[5].x, 40 + 0 - 16);
  EXPECT_EQ(log_->cursorPhase, 1);
  EXPECT_FALSE(log_->flags & DBG_LOG_NEW_LINE);

  // A pending refresh alternates "+" and "*" with the draws.
  std::string marks;
  // The second print of each pair repeats the newest line, so a refresh is pending at both draws.
  // Emptying g_drawn makes back() the mark of this draw. Either mark may come first, as only the
  // alternation matters.
  for (int i = 0; i < 2; ++i) {
    DbgLogPrint(log_, 0, 1, "m7");
    DbgLogPrint(log_, 0, 1, "m7");
    g_drawn.clear();
    DbgLogDraw(log_);
    marks += g_drawn.back().text;
  }
  EXPECT_TRUE(marks == "+*" || marks == "*+") << marks;

  // Scrolling stays within the ring; a timer of 255 never runs out; at 0 nothing is drawn.
  DbgLogScroll(log_, 500);
  // The limit is the ring size less the visible lines: 100 - 5 = 95.
  EXPECT_EQ(log_->scroll, 95);
  DbgLogScroll(log_, -500);
  EXPECT_EQ(log_->scroll, 0);
  DbgLogSetTimer(log_, DBG_LOG_ALWAYS);
  EXPECT_EQ(DbgLogDraw(log_), 255);
  DbgLogSetTimer(log_, 0);
  g_drawn.clear();
  EXPECT_EQ(DbgLogDraw(log_), 0);
  EXPECT_TRUE(g_drawn.empty());
  DbgLogSetLayout(log_, 30, 200);
  // 200 lines are cut to the ring size. The window then covers the whole ring and begins at its
  // oldest slot, the one after the write index.
  EXPECT_EQ(log_->visible, 100);
  EXPECT_EQ(DbgLogFirstVisible(log_), (log_->writeIndex + 1) % 100);
}

TEST_F(DbgLogTest, ColourPrintsAreMutedDuringASoftReset) {
  EXPECT_EQ(DbgLogPrint22(log_, 0, 0, "a"), 1);
  EXPECT_EQ(log_->lines[1].colour, 22);
  EXPECT_EQ(DbgLogPrint16(log_, 0, 0, "b"), 2);
  EXPECT_EQ(log_->lines[2].colour, 16);
  g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
  // A muted print returns 0 and leaves the write index at 2, so the next plain print takes slot 3.
  EXPECT_EQ(DbgLogPrintColour(log_, 0, 0, 3, "c"), 0);
  EXPECT_EQ(log_->writeIndex, 2);
  EXPECT_EQ(DbgLogPrint(log_, 0, 0, "d"), 3);  // the plain print is not muted
  g_SystemWork->sysFlags &= ~SYS_FLAG_RESET_REQUEST;
  DbgLogClear(log_);
  EXPECT_EQ(log_->writeIndex, 0);
  EXPECT_EQ(log_->duration, 90);
  EXPECT_STREQ(log_->lines[1].text, "");
}

TEST(DbgLogMemory, CreateTakesToolMemory) {
  constexpr uint32_t kRegion = 0x1000000;
  // aligned_alloc is given a size that is a multiple of its alignment: 0x1000000 / 64 = 262144.
  auto* region = static_cast<uint8_t*>(std::aligned_alloc(64, kRegion));
  ASSERT_EQ(SysHeapInit(region, kRegion), 1);
  // The order matters: the heap is set up on the region first, then the memory map is built, and
  // then the log is created. The end of the test undoes this and frees the region last, since the
  // heap was built on it.
  MemSystemClear();
  MemBootMap();
  DbgLog* log = DbgLogCreate();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(DbgLogCurrent(), log);
  EXPECT_EQ(log->visible, 5);
  EXPECT_EQ(DbgLogPrint(log, DBG_LOG_NO_ECHO, 0, "%s", "hello"), 1);
  MemSystemClear();
  SysHeapReset();
  std::free(region);
}

}  // namespace

}  // namespace runtime_debug_dbg_log_test
