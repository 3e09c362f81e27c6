/*
 * Pins down what the console's kernel and library calls answer on the host: clocks, the vertical
 * blank callback, address helpers, fixed status values and the assertion for an unsupported call.
 * Several tests replace process-wide state, such as the clock source, the pad script, the callback
 * or the assertion handler, and put it back before they end, because later tests share it.
 */
#include "console/lib_eekernel.h"

#include <gtest/gtest.h>

#include <string>

#include "console/sys_assert.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/input/dwr_pad_script.h"
#include "dwr/thread/dwr_clock.h"
#include "null_platform.h"

namespace console_lib_eekernel_test {

namespace {

uint32_t g_nowMs = 0;
uint32_t FakeClock() { return g_nowMs; }

TEST(LibEeKernel, SecondsNowTruncatesTheMillisecondClock) {
  SysMsClockSet(FakeClock);
  struct Case {
    uint32_t ms;
    uint64_t seconds;
  };
  // The milliseconds are divided by 1000 and rounded down: 59,999 gives 59, and the largest 32-bit
  // value, 4,294,967,295, gives 4,294,967.
  for (const Case& c : {Case{0, 0}, Case{999, 0}, Case{1000, 1}, Case{59'999, 59}, Case{60'000, 60},
                        Case{0xFFFFFFFFu, 4'294'967}}) {
    g_nowMs = c.ms;
    EXPECT_EQ(SysSecondsNow(), c.seconds) << c.ms;
  }
  SysMsClockSet(nullptr);
  // The platform clock again: some small number of seconds, with a high word of 0.
  EXPECT_LT(SysSecondsNow(), uint64_t{1} << 32);
}

// The play time's clock is the game clock: while a pad script drives, whole seconds of its frames.
TEST(LibEeKernel, SecondsNowCountsTheFramesWhileAScriptDrives) {
  NullPlatformUp(NULL_PLATFORM_DEVICE);
  const DwrPadScript script;
  DwrPadScriptInstall(&script);
  const uint64_t expected[] = {0, 0, 1, 2};  // after 0, 29, 45 and 60 frames
  // These are increments, not totals: 29, then 29 + 16 = 45, then 45 + 15 = 60. The expected
  // seconds fit a game clock of 30 frames per second, where 29 frames are not yet one second.
  const int frames[] = {0, 29, 16, 15};
  for (int i = 0; i < 4; ++i) {
    for (int f = 0; f < frames[i]; ++f) {
      DwrTimerTick(0);
      DwrFrameEnd();
    }
    // Real time passes here without any frame, and the expected seconds do not allow for it: only
    // frames move this clock.
    DwrSleepMs(10);
    EXPECT_EQ(SysSecondsNow(), expected[i]) << i;
  }
  DwrPadScriptInstall(nullptr);
  NullPlatformDown();
  // The wall clock is read first, so a second may begin between the two reads; that is why wall +
  // 1 is accepted too.
  const uint64_t wall = DwrTimeMs() / 1000u;
  const uint64_t now = SysSecondsNow();
  EXPECT_TRUE(now == wall || now == wall + 1) << "the wall clock again";
}

TEST(LibEeKernel, ClocksWithoutAConsoleReadZero) {
  EXPECT_EQ(SysCycleCounterGet(), 0u);
  EXPECT_EQ(SysCyclesToTime(), 0.0f);
  uint32_t record[10];
  // Filled with a non-zero pattern first, so the zeros found afterwards prove that all ten words
  // were written.
  for (uint32_t& w : record) w = 0xDEADBEEFu;
  SysReadClock(record);
  for (uint32_t w : record) EXPECT_EQ(w, 0u);
}

int g_vsyncCalls = 0;
// Starts at -1 so that the 0 seen later must have been passed by the call.
int g_vsyncArgument = -1;
int CountVsync(int argument) {
  ++g_vsyncCalls;
  g_vsyncArgument = argument;
  return 7;
}

TEST(LibEeKernel, VerticalBlankCallbackRunsOnlyWhenCalled) {
  g_vsyncCalls = 0;
  EXPECT_EQ(SysVsyncSetCallback(CountVsync), 0);
  EXPECT_EQ(g_vsyncCalls, 0);
  SysVsyncCall();
  EXPECT_EQ(g_vsyncCalls, 1);
  EXPECT_EQ(g_vsyncArgument, 0);
  // Null unregisters: the next SysVsyncCall does nothing and the count stays at 1.
  SysVsyncSetCallback(nullptr);
  SysVsyncCall();
  EXPECT_EQ(g_vsyncCalls, 1);
}

TEST(LibEeKernel, AddressesAndProgramImageWords) {
  // Only addresses whose top nibble is 7 lose it, so 0x7FFFFFFF becomes 0x0FFFFFFF; those starting
  // with 8 or 0 come back unchanged.
  EXPECT_EQ(AddressUnmap(0x70001234u), 0x00001234u);
  EXPECT_EQ(AddressUnmap(0x7FFFFFFFu), 0x0FFFFFFFu);
  EXPECT_EQ(AddressUnmap(0x80001234u), 0x80001234u);
  EXPECT_EQ(AddressUnmap(0x00400000u), 0x00400000u);

  EXPECT_EQ(MemProgramEndGet(), 0xD4DAD0u);
  EXPECT_EQ(MemConsoleEndGet(), 0xC4DB00u);
  MemProgramEndSet(0x123450u);
  MemConsoleEndSet(0x200000u);
  EXPECT_EQ(MemProgramEndGet(), 0x123450u);
  EXPECT_EQ(MemConsoleEndGet(), 0x200000u);
  MemProgramEndSet(0);  // 0 means unset: the defaults again
  MemConsoleEndSet(0);
  EXPECT_EQ(MemProgramEndGet(), 0xD4DAD0u);
  EXPECT_EQ(MemConsoleEndGet(), 0xC4DB00u);
}

TEST(LibEeKernel, FixedAnswers) {
  EXPECT_EQ(SysPowerStatus(), 1);
  EXPECT_EQ(SysMemorySizeQuery(), 1);
  EXPECT_EQ(SysIopSyncStatus(), 1);
  EXPECT_EQ(SysKernelSetup(), 0);
  EXPECT_EQ(SysDiscStatusQuery(), 0);
  EXPECT_EQ(SysDiscTypeQuery(), 1);
  EXPECT_EQ(SysAllocAligned(64, 16), nullptr);
  EXPECT_FLOAT_EQ(MathSqrtF(9.0f), 3.0f);
  EXPECT_FLOAT_EQ(MathFabsF(-2.5f), 2.5f);
  // The order is y, then x: (1, 0) gives half of pi, while swapped arguments would give 0.
  EXPECT_NEAR(MathAtan2F(1.0f, 0.0f), 1.5707963f, 1e-6f);
}

std::string g_boxText;
int CaptureIgnore(const char*, const char* text) {
  g_boxText = text;
  return 5;  // ignore
}

TEST(LibEeKernel, UnsupportedKernelCallAsserts) {
  SysAssertSetHandler(CaptureIgnore);
  g_boxText.clear();
  SysKernelUnsupported();
  SysAssertSetHandler(nullptr);
  EXPECT_NE(g_boxText.find("Cond : 0\n"), std::string::npos) << g_boxText;
  EXPECT_NE(g_boxText.find("Source : .\\lib_eekernel.cpp\n"), std::string::npos) << g_boxText;
  // The text is matched literally, so the reported source name and line number are part of the
  // expected behaviour.
  EXPECT_NE(g_boxText.find("Line : 230\n"), std::string::npos) << g_boxText;
}

}  // namespace

}  // namespace console_lib_eekernel_test
