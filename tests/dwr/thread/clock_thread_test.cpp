/*
 * Exercises the frame clock, the ring buffer and the threads that call a callback. The clock tests
 * run on a fake whose time moves only by its own sleeps or by hand, so the expected milliseconds
 * are exact. The thread tests use real threads and poll a shared atomic counter until enough calls
 * have come.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "dwr/thread/dwr_clock.h"
#include "dwr/thread/dwr_thread.h"
#include "dwr/thread/fake_frame_clock.h"

namespace dwr_thread_clock_thread_test {

namespace {

TEST(FrameClock, IntervalsAddUpToASecond) {
  FakeClock clock;
  for (uint32_t rate : {30u, 60u, 7u, 1000u}) {
    clock.SetRate(rate);
    uint32_t total = 0;
    // Whole milliseconds cannot divide a second by 30: a constant 33 would give 990. The intervals
    // spread the remainder, 33 + 33 + 34 = 100, so nothing is lost over a second.
    for (uint32_t k = 0; k < rate; ++k) total += clock.IntervalMs(k);
    EXPECT_EQ(total, 1000u) << rate;
  }
  clock.SetRate(30);
  EXPECT_EQ((std::vector<uint32_t>{clock.IntervalMs(0), clock.IntervalMs(1), clock.IntervalMs(2)}),
            (std::vector<uint32_t>{33, 33, 34}));
  clock.SetRate(60);
  EXPECT_EQ((std::vector<uint32_t>{clock.IntervalMs(0), clock.IntervalMs(1), clock.IntervalMs(2)}),
            (std::vector<uint32_t>{16, 17, 17}));
}

TEST(FrameClock, PunctualWakeUpsWaitTheScheduleAndALateOneCountsTheIntervalsItMissed) {
  FakeClock clock;
  clock.SetRate(30);
  clock.Reset();
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(clock.Wait(), 1u);
    EXPECT_EQ(clock.FramesDue(), 1u);
  }
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{33, 33, 34, 33, 33, 34}));
  EXPECT_EQ(clock.now, 200u);

  // Wake 80 ms after the last wake with k = 0: target 33, carry 47; I(1) = 33 is counted too.
  clock.SetRate(30);
  clock.Reset();
  // Time passes without a sleep, which makes the next wake late.
  clock.now += 80;
  ASSERT_EQ(clock.Wait(), 1u);
  EXPECT_EQ(clock.FramesDue(), 2u);
  EXPECT_EQ(clock.Carry(), 14u);
  EXPECT_EQ(clock.Index(), 2u);
  clock.sleeps.clear();
  clock.Wait();
  // The late wake came 80 ms after the reset, and 80 + 20 = 100 = 33 + 33 + 34, so the clock is
  // back on its schedule.
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{20});  // I(2) - 14

  // The 32-bit millisecond clock wraps without a hitch.
  clock.SetRate(30);
  // This is 16 ms before the wrap, so a 33 ms sleep ends at 17, or 0x11. The reset has to follow,
  // to take this time as its base.
  clock.now = 0xFFFFFFF0u;
  clock.Reset();
  clock.sleeps.clear();
  clock.Wait();
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{33});
  EXPECT_EQ(clock.now, 0x11u);

  clock.SetRate(0);
  EXPECT_EQ(clock.Wait(), 0u);
}

TEST(FrameClock, PeekCountsWithoutChangingTheClock) {
  FakeClock clock;
  clock.SetRate(30);
  clock.Reset();
  EXPECT_EQ(clock.PeekFramesDue(0), 1u);
  // The first two intervals end at 66 ms and the third at 100 ms; at 0 ms the count is already 1.
  EXPECT_EQ(clock.PeekFramesDue(66), 2u);
  EXPECT_EQ(clock.PeekFramesDue(100), 3u);
  EXPECT_EQ(clock.Index(), 0u);
}

// Carries no data, only the slot protocol: a negative slot means full or empty, and a commit may
// follow only a slot that was granted.
class Ring : public DwrRingBuffer {
 public:
  int Allocate() override { return 1; }
  void Clear() override {}
  int Push() override {
    if (NextWriteSlot() < 0) return 0;
    CommitWrite();
    return 1;
  }
  int Pop() override {
    if (NextReadSlot() < 0) return 0;
    CommitRead();
    return 1;
  }
};

TEST(RingBuffer, HoldsOneLessThanItsCapacity) {
  Ring ring;
  for (int i = 0; i < 63; ++i) ASSERT_EQ(ring.Push(), 1) << i;
  EXPECT_EQ(ring.Push(), 0);
  EXPECT_EQ(ring.Count(), 63);
  for (int i = 0; i < 63; ++i) ASSERT_EQ(ring.Pop(), 1);
  EXPECT_EQ(ring.Pop(), 0);
  EXPECT_EQ(ring.Count(), 0);
}

// The worker adds to it while the test thread reads it, so it must be atomic. It is shared by the
// tests, and each sets it to zero before counting.
std::atomic<int> g_calls{0};
void CountCall(uint32_t) { g_calls.fetch_add(1); }

TEST(WorkerThread, HandshakeStartsPausedAndStopsAtKnownPoints) {
  DwrThread thread;
  EXPECT_EQ(thread.Resume(), 0);  // no callback yet
  ASSERT_EQ(thread.Create(), 1);
  EXPECT_EQ(thread.Create(), 0);  // one thread per object
  EXPECT_TRUE(thread.Started());
  EXPECT_FALSE(thread.Running());
  g_calls = 0;
  thread.SetCallback(CountCall);
  ASSERT_EQ(thread.Resume(), 1);
  EXPECT_TRUE(thread.Running());
  while (g_calls.load() < 3) DwrSleepMs(1);
  // Pause may return only once no callback is running, or the count read next could still change.
  thread.Pause();
  const int paused = g_calls.load();
  DwrSleepMs(5);
  EXPECT_EQ(g_calls.load(), paused);
  thread.Close();
  EXPECT_FALSE(thread.HasThread());
  thread.Close();  // without a thread: only the reset
}

// A clock that reports three intervals due at every wait and never sleeps.
class ThreeDue : public DwrFrameClock {
 public:
  uint32_t Wait() override { return 1; }
  uint32_t FramesDue() const override { return 3; }
};

TEST(TimerThread, CatchUpCallsTheCallbackOncePerIntervalDue) {
  ThreeDue clock;
  DwrTimerThread timer;
  timer.SetClock(&clock);
  ASSERT_EQ(timer.Start(CountCall), 1);
  // Zeroed before Resume, so that counting starts with a whole batch of three; the remainder check
  // after Pause relies on it.
  g_calls = 0;
  timer.Resume();
  while (g_calls.load() < 3) DwrSleepMs(1);
  timer.Pause();
  EXPECT_EQ(g_calls.load() % 3, 0);
  timer.SetCatchUp(0);
  g_calls = 0;
  timer.Resume();
  while (g_calls.load() < 2) DwrSleepMs(1);
  // Closes a timer that is still running, without a Pause first.
  timer.Close();
  EXPECT_GE(g_calls.load(), 2);
}

}  // namespace

}  // namespace dwr_thread_clock_thread_test
