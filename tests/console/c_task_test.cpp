/*
 * Drives the cooperative task scheduler one pass at a time and compares what the tasks logged with
 * an expected trace. Test bodies create tasks on numbered levels and call TaskRunFrame; the tasks
 * append to shared globals such as g_trace and give control back by sleeping, chaining, exiting or
 * returning. The fixture binds the two pause words and initialises the scheduler before each test,
 * then shuts it down and checks that no task thread is left. Globals outlive a test, so each test
 * resets the counters it reads.
 */
#include "console/c_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/sys_assert.h"

namespace console_c_task_test {

namespace {

std::vector<std::string> g_trace;

void Log(const std::string& s) { g_trace.push_back(s); }

class TaskSwitcher : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace.clear();
    // The scheduler reads the pause state through these pointers, so a test pauses it just by
    // writing the two statics.
    TaskPauseWordsBind(&systemStatus_, &gameStatus_);
    TaskSchedulerInit();
  }
  void TearDown() override {
    TaskSchedulerShutdown();
    TaskPauseWordsBind(nullptr, nullptr);
    SysAssertSetHandler(nullptr);
    // Checked after the shutdown, which therefore has to end tasks such as Looper that never
    // return by themselves.
    EXPECT_EQ(TaskThreadCount(), 0);
  }
  static uint32_t systemStatus_;
  static uint32_t gameStatus_;
};
uint32_t TaskSwitcher::systemStatus_ = 0;
uint32_t TaskSwitcher::gameStatus_ = 0;

// A task that logs "L<level>" every frame it runs.
void Looper(uint32_t level) {
  for (;;) {
    Log("L" + std::to_string(level));
    TaskSlotSleep(1);
  }
}

TEST_F(TaskSwitcher, FramePassVisitsLevelsZeroToSixInOrder) {
  // The levels are created out of order, so the trace shows that the level number, not the order
  // of creation, decides who runs first.
  for (uint8_t level : {6, 3, 0, 5, 9, 19}) TaskSlotCreate(level, Looper, level);
  TaskRunFrame();
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"L0", "L3", "L5", "L6", "L0", "L3", "L5", "L6"}));
  EXPECT_EQ(TaskSlotGetState(9), TASK_STATE_START);  // levels 7 to 19 never run unless stepped
  // Idle is reported although four loopers are asleep and two levels still wait to start, so it
  // does not mean that no tasks exist.
  EXPECT_EQ(TaskSchedulerIdle(), 1);
}

void CreatesLevel3(uint32_t) {
  Log("L5");
  TaskSlotCreate(3, Looper, 3);
  for (;;) TaskSlotSleep(1);
}

void CreatesLevel5(uint32_t) {
  Log("L2");
  TaskSlotCreate(5, Looper, 5);
  for (;;) TaskSlotSleep(1);
}

TEST_F(TaskSwitcher, CreationDuringThePassStartsInThisPassOnlyForLaterLevels) {
  // The pass has already gone by level 3 when level 5 creates it, so "L3" appears only in the
  // second pass. In the second half level 2 creates level 5, which is still ahead and starts in
  // the same pass.
  TaskSlotCreate(5, CreatesLevel3, 0);
  TaskRunFrame();
  EXPECT_EQ(g_trace, std::vector<std::string>{"L5"});
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"L5", "L3"}));

  // Initialising again without a shutdown drops the tasks of the first half; otherwise level 3
  // would log in the pass below.
  TaskSchedulerInit();
  g_trace.clear();
  TaskSlotCreate(2, CreatesLevel5, 0);
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"L2", "L5"}));
}

// Global because the task entry is a plain function pointer: the lambda below can capture nothing.
int g_resumes = 0;

TEST_F(TaskSwitcher, SleepCountsPasses) {
  struct Case {
    uint8_t frames;
    int passesAfter;  // passes after the sleeping one until it resumes
  };
  // A sleep of n resumes on the n-th pass after the one that slept: with 3, two passes leave
  // g_resumes at 0 and the third makes it 1. A count of 0 does not mean "at once" but a full round
  // of the 8-bit count, 256 passes.
  for (Case c : {Case{1, 1}, Case{3, 3}, Case{0, 256}}) {
    g_resumes = 0;
    TaskSlotCreate(1, [](uint32_t n) { TaskSlotSleep(static_cast<uint8_t>(n)); ++g_resumes; TaskSlotExit(); },
                   c.frames);
    TaskRunFrame();  // runs up to the sleep
    for (int i = 1; i < c.passesAfter; ++i) TaskRunFrame();
    EXPECT_EQ(g_resumes, 0) << int(c.frames);
    TaskRunFrame();
    EXPECT_EQ(g_resumes, 1) << int(c.frames);
    EXPECT_EQ(TaskSlotGetState(1), TASK_STATE_FREE);
  }
}

void ChainTarget(uint32_t argument) {
  Log("chained " + std::to_string(argument));
  TaskSlotExit();
}

void Chainer(uint32_t) {
  Log("first");
  // Nothing needs to follow, as the chain ends this task. The level goes back to the start state
  // with ChainTarget as its entry, and 77 arrives as the argument at the next visit.
  TaskSlotChain(ChainTarget, 77);
}

TEST_F(TaskSwitcher, ChainRestartsTheLevelOnTheNewEntryAtItsNextVisit) {
  TaskSlotCreate(2, Chainer, 0);
  TaskRunFrame();
  EXPECT_EQ(g_trace, std::vector<std::string>{"first"});
  EXPECT_EQ(TaskSlotGetState(2), TASK_STATE_START);
  EXPECT_EQ(TaskSlotGetEntry(2), &ChainTarget);
  EXPECT_EQ(TaskThreadCount(), 0);  // the old thread is gone
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"first", "chained 77"}));
  EXPECT_EQ(TaskSlotGetState(2), TASK_STATE_FREE);
  // Read from the record array as well, so that the accessor and the public record have to agree.
  EXPECT_EQ(g_TaskControls[2].state, TASK_STATE_FREE);
}

// Lives on a task's stack; its destructor logs, which makes visible that ending a sleeping task
// runs the destructors of its locals.
struct Unwound {
  ~Unwound() { Log("unwound"); }
};

void SleepsForEver(uint32_t) {
  Unwound guard;
  for (;;) {
    Log("tick");
    TaskSlotSleep(1);
  }
}

TEST_F(TaskSwitcher, KillAndReplaceUnwindTheSleepingThread) {
  TaskSlotCreate(4, SleepsForEver, 0);
  TaskRunFrame();
  EXPECT_EQ(TaskThreadCount(), 1);
  TaskSlotKill(4);
  EXPECT_EQ(TaskSlotGetState(4), TASK_STATE_FREE);
  // The kill takes effect at once, not at the next pass: the thread is already gone before
  // TaskRunFrame is called again.
  EXPECT_EQ(TaskThreadCount(), 0);
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"tick", "unwound"}));
  TaskSlotKill(4);  // a free level: nothing happens

  g_trace.clear();
  TaskSlotCreate(4, SleepsForEver, 0);
  TaskRunFrame();
  TaskSlotCreate(4, Looper, 4);  // overwrites the live level; the old task never runs again
  EXPECT_EQ(TaskThreadCount(), 0);
  TaskRunFrame();
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"tick", "unwound", "L4", "L4"}));
}

void KillsItself(uint32_t) {
  Log("before");
  TaskSlotKill(3);
  Log("after");  // as on the console, a task killed while it runs goes on to its next sleep
  TaskSlotSleep(1);
  Log("resumed");
  TaskSlotExit();
}

TEST_F(TaskSwitcher, ATaskKilledWhileRunningGoesOnToItsNextSleep) {
  TaskSlotCreate(3, KillsItself, 0);
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"before", "after"}));
  // The sleep after the kill puts the level back into play, so this pass resumes the task behind
  // that sleep. A task that wants to end itself calls TaskSlotExit instead.
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"before", "after", "resumed"}));
}

void ReturnsFromEntry(uint32_t) { Log("returned"); }

TEST_F(TaskSwitcher, ATaskThatReturnsFromItsEntryEndsLikeOneThatExits) {
  TaskSlotCreate(1, ReturnsFromEntry, 0);
  TaskRunFrame();
  EXPECT_EQ(TaskSlotGetState(1), TASK_STATE_FREE);
  EXPECT_EQ(TaskThreadCount(), 0);
  // A second pass proves that the entry is not started again: "returned" stays the only line.
  TaskRunFrame();
  EXPECT_EQ(g_trace, std::vector<std::string>{"returned"});
}

TEST_F(TaskSwitcher, SuspendStopsTheSleepCountUntilResume) {
  TaskSlotCreate(1, Looper, 1);
  TaskRunFrame();
  TaskSlotSuspend(1);
  // Suspending adds a bit to the sleep state instead of replacing it, so the level still knows
  // that it was asleep when it is resumed.
  EXPECT_EQ(TaskSlotGetState(1), TASK_STATE_SLEEP | TASK_STATE_SUSPENDED);
  EXPECT_EQ(g_TaskControls[1].state, 0x82);
  // Looper sleeps for one pass, so any of these five would have woken it if the count went on. It
  // stays at 1, and the first pass after the resume wakes the task.
  for (int i = 0; i < 5; ++i) TaskRunFrame();
  EXPECT_EQ(g_trace.size(), 1u);
  EXPECT_EQ(g_TaskScheduler.slots[1].sleepCount, 1);
  TaskSlotResume(1);
  TaskRunFrame();
  EXPECT_EQ(g_trace.size(), 2u);
}

TEST_F(TaskSwitcher, PauseMasksRunOnlyTheTasksMarkedForThem) {
  struct Case {
    uint32_t systemStatus, gameStatus;
    uint8_t flags;
    bool runs;
  };
  // Each pause word that is set demands its own flag. With both set, a task needs both flags: the
  // system flag alone is not enough in the sixth row.
  const Case cases[] = {
      {0x10000000u, 0, TASK_RUN_SYSTEM_PAUSE, true},
      {0x10000000u, 0, TASK_RUN_GAME_PAUSE, false},
      {0, 0x100000u, TASK_RUN_GAME_PAUSE, true},
      {0, 0x100000u, TASK_RUN_SYSTEM_PAUSE, false},
      {0x10000000u, 0x100000u, TASK_RUN_SYSTEM_PAUSE | TASK_RUN_GAME_PAUSE, true},
      {0x10000000u, 0x100000u, TASK_RUN_SYSTEM_PAUSE, false},
      {0, 0, 0, true},
  };
  for (const Case& c : cases) {
    TaskSchedulerInit();
    g_trace.clear();
    systemStatus_ = gameStatus_ = 0;
    TaskSlotCreate(2, Looper, 2);
    // One unpaused pass starts the task, so that the pause meets a sleeper. With the three passes
    // below, a task that may run logs 1 + 3 = 4 lines and a held one stays at 1.
    TaskRunFrame();
    TaskSlotSetFlags(2, c.flags);
    systemStatus_ = c.systemStatus;
    gameStatus_ = c.gameStatus;
    for (int i = 0; i < 3; ++i) TaskRunFrame();
    EXPECT_EQ(g_trace.size(), c.runs ? 4u : 1u) << c.systemStatus << " " << c.gameStatus << " " << int(c.flags);
    if (!c.runs) {
      EXPECT_EQ(g_TaskScheduler.slots[2].sleepCount, 1);  // a skipped sleeper keeps its count
    }
  }
  // The words are static and SetUp does not clear them, so a value left here would pause the next
  // test.
  systemStatus_ = gameStatus_ = 0;
}

int g_asserts = 0;
std::string g_lastAssert;
// Answering "ignore" lets the code after a failed check carry on, so the tests can also look at
// what the call returns.
int CountAssert(const char*, const char* text) {
  ++g_asserts;
  g_lastAssert = text;
  return 5;  // ignore
}

TEST_F(TaskSwitcher, StackGuardAndLevelChecksAssert) {
  SysAssertSetHandler(CountAssert);
  g_asserts = 0;
  // The fill value is what the guard at the end of the stack is compared with. Each changed byte
  // there raises its own assertion: offsets 0x7FFF and 0x7FF0 count, 0x7FEF lies just below the
  // guard, which gives 2.
  std::vector<uint8_t> stack(0x8000, 0x77);
  TaskSlotSetStack(0, stack.data(), 0x8000);
  TaskRunFrame();
  EXPECT_EQ(g_asserts, 0);
  stack[0x8000 - 1] = 0;
  stack[0x8000 - 16] = 0;
  stack[0x8000 - 17] = 0;  // outside the guarded 16 bytes
  TaskRunFrame();
  EXPECT_EQ(g_asserts, 2);
  EXPECT_NE(g_lastAssert.find("Cond : 0\nSource : .\\c_task.cpp"), std::string::npos);
  // Detaches the buffer before the vector is destroyed, so the scheduler keeps no pointer into
  // freed memory.
  TaskSlotSetStack(0, nullptr, 0);

  g_asserts = 0;
  // 20 is one past the last level. The lookup asserts and then still returns null; the unknown
  // record below does the same with -1, making two assertions.
  EXPECT_EQ(TaskSlotGetEntry(20), nullptr);
  EXPECT_NE(g_lastAssert.find("TASK_LEVEL0<=level && level<=TASK_LEVEL19"), std::string::npos);
  TaskControl unknown{};
  EXPECT_EQ(TaskSlotFind(&unknown), -1);
  EXPECT_EQ(g_asserts, 2);
}

int g_stepped = 0;
void Stepped(uint32_t) {
  for (;;) {
    ++g_stepped;
    TaskSlotSleep(1);
  }
}

void Stepper(uint32_t) {
  for (;;) {
    // The step is synchronous: by the time TaskRunLevel returns, level 7 has run up to its sleep,
    // so the counter is exactly one higher.
    const int before = g_stepped;
    TaskRunLevel(7);  // hands the baton from this task to level 7 and back
    Log(g_stepped == before + 1 ? "stepped" : "not stepped");
    EXPECT_EQ(TaskInEventLevel(), 0);
    TaskSlotSleep(1);
  }
}

TEST_F(TaskSwitcher, StepRunsAnEventLevelFromInsideARunningTask) {
  g_stepped = 0;
  // A frame pass does not visit level 7, so every increment comes from Stepper: two passes, two
  // steps.
  TaskSlotCreate(7, Stepped, 0);
  TaskSlotCreate(0, Stepper, 0);
  TaskRunFrame();
  TaskRunFrame();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"stepped", "stepped"}));
  EXPECT_EQ(g_stepped, 2);
}

// The level of the current control (its index among the records) as each task sees it.
std::vector<int> g_seenControls;
int CurrentControlLevel() {
  return g_TaskCurrentControl ? static_cast<int>(g_TaskCurrentControl - g_TaskControls) : -1;
}
void RecordsItsControl(uint32_t) {
  for (;;) {
    g_seenControls.push_back(CurrentControlLevel());
    TaskSlotSleep(1);
  }
}
void StepsLevelEight(uint32_t) {
  for (;;) {
    TaskRunLevel(8);
    g_seenControls.push_back(CurrentControlLevel());
    TaskSlotSleep(1);
  }
}

TEST_F(TaskSwitcher, TheCurrentControlIsTheRunningLevelsOwn) {
  g_seenControls.clear();
  TaskSlotCreate(3, RecordsItsControl, 0);
  TaskSlotCreate(8, RecordsItsControl, 0);
  TaskSlotCreate(5, StepsLevelEight, 0);
  TaskRunFrame();
  // Level 3 itself; level 8 stepped from level 5, which gets its own control back afterwards.
  EXPECT_EQ(g_seenControls, (std::vector<int>{3, 8, 5}));
  EXPECT_EQ(g_TaskControls[3].state, TASK_STATE_SLEEP);
  EXPECT_EQ(g_TaskControls[0].state, TASK_STATE_FREE) << "starting level 3 marks its own record";
  EXPECT_EQ(g_TaskCurrentControl, nullptr);
}

// Tasks run on the calling thread, each on a stack of its own as deep as a thread's.
std::thread::id g_taskThread;
// Depth 1024 makes 1025 nested calls of at least 4096 bytes each, and every call adds 1, hence the
// "1025" in the test. The volatile array and the addition after the recursive call keep the
// compiler from folding the frames away.
int UsesDeepStack(int depth) {
  volatile char frame[4096];
  frame[0] = 1;
  return depth == 0 ? frame[0] : UsesDeepStack(depth - 1) + frame[0];
}
void RunsDeep(uint32_t) {
  g_taskThread = std::this_thread::get_id();
  Log(std::to_string(UsesDeepStack(1024)));  // 4 MiB of frames
  TaskSlotExit();
}

TEST_F(TaskSwitcher, TasksRunOnTheCallingThreadWithStacksAsDeepAsAThreads) {
  TaskSlotCreate(2, RunsDeep, 0);
  TaskRunFrame();
  EXPECT_EQ(g_taskThread, std::this_thread::get_id());
  EXPECT_EQ(g_trace, std::vector<std::string>{"1025"});
  EXPECT_EQ(TaskThreadCount(), 0);
}

// Atomic so that an overlap of two tasks would be counted reliably instead of being a data race in
// the test itself.
std::atomic<int> g_inside{0};
std::atomic<int> g_overlaps{0};
std::atomic<int> g_runs{0};

void RandomSleeper(uint32_t seed) {
  std::mt19937 rng(seed);
  for (;;) {
    if (g_inside.fetch_add(1) != 0) g_overlaps.fetch_add(1);
    g_runs.fetch_add(1);
    volatile int spin = 0;
    for (int i = 0; i < static_cast<int>(rng() % 2000); ++i) spin = spin + i;
    // Must come before any call that can switch tasks; a task sleeping while still counted as
    // inside would look like an overlap.
    g_inside.fetch_sub(1);
    const uint32_t r = rng() % 10;
    // The random level may be the task's own or one with a live sleeper, so replacing and killing
    // are tried on running and sleeping tasks alike.
    if (r == 0) TaskSlotCreate(static_cast<uint8_t>(rng() % 7), RandomSleeper, rng());
    if (r == 1) TaskSlotChain(RandomSleeper, rng());
    if (r == 2) TaskSlotKill(static_cast<uint8_t>(rng() % 7));
    TaskSlotSleep(static_cast<uint8_t>(1 + rng() % 4));
  }
}

TEST_F(TaskSwitcher, ExactlyOneThreadRunsUnderRandomSleepsAndReplacements) {
  g_overlaps = 0;
  g_runs = 0;
  // Fixed seeds make every run draw the same random numbers, so a failure can be repeated.
  for (uint8_t level = 0; level < 7; ++level) TaskSlotCreate(level, RandomSleeper, level * 7919u);
  for (int frame = 0; frame < 400; ++frame) {
    TaskRunFrame();
    // At most one thread for each of the levels 0 to 6: replaced and chained tasks must not pile
    // up.
    ASSERT_LE(TaskThreadCount(), 7);
  }
  EXPECT_EQ(g_overlaps.load(), 0);
  // Guards against an empty success, since a scheduler that ran nothing would show no overlaps
  // either.
  EXPECT_GT(g_runs.load(), 400);
}

}  // namespace

}  // namespace console_c_task_test
