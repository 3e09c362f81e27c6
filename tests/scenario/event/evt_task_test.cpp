// Event tasks stepped in bucket order, their levels, the hold, watches and the cut-scene skip. A frame
// here is one pass of the runner, called as the room state calls it.
#include "prog/scenario/event/evt_task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/sound/list/snd_bank.h"
#include "scenario/scenario_fixtures.h"

namespace scenario_event_evt_task_test {

namespace {

// Task functions are plain functions that get a single number, so they report through this shared
// list. Its order is the order in which the tasks ran.
std::vector<uint32_t> g_order;

// Records its argument every frame.
void Looping(uint32_t id) {
  // The wait hands control back to the runner until the next pass. Without it the first pass would
  // never return.
  for (;;) {
    g_order.push_back(id);
    EvtWait(1);
  }
}
// Records once, then ends.
void Once(uint32_t id) {
  g_order.push_back(id);
  EvtTaskEnd();
}
// Starts 2 in bucket 2 and 3 in bucket 5, from bucket 5.
void Starter(uint32_t id) {
  // Records before it starts the others, so its own number comes first in the pass. Level 20 asks
  // for the highest free level: the first of the two lands on 19 when that is free.
  g_order.push_back(id);
  EvtTaskStart(20, Looping, 2, 0, 2, 0);
  EvtTaskStart(20, Looping, 3, 0, 5, 0);
  for (;;) {
    EvtWait(1);
    g_order.push_back(id);
  }
}
void Waits(uint32_t id) {
  // The pass that starts the task only reaches the wait, so the number is recorded on the fourth
  // pass. The function then simply returns, which ends the task just as EvtTaskEnd does.
  EvtWait(3);
  g_order.push_back(id);
}
void Skippable(uint32_t id) {
  // Called from inside the task, this marks the running task as the one a skip kills. Once with 77
  // is what takes its place, and -1 names no game flag to set.
  EvtSetSkip(1, Once, 77, -1, 0);
  Looping(id);
}

// Stands in for a game condition: a test flips it to decide when the watch fires.
bool g_watchHolds = false;
int WatchTest() { return g_watchHolds ? 1 : 0; }

class EvtTaskTest : public scenario_test::ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    EvtTaskManagerClear(0);
    g_order.clear();
    g_watchHolds = false;
  }
  // Tasks such as Looping never end by themselves, so they are killed here, before the base
  // fixture is taken down.
  void TearDown() override {
    EvtTaskKillAll();
    ScenarioTest::TearDown();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) EvtRunTasks();
  }
  // Returns only what this one pass recorded. Frames does not clear the list, so its passes add
  // up.
  static std::vector<uint32_t> Frame() {
    g_order.clear();
    EvtRunTasks();
    return g_order;
  }
};

TEST_F(EvtTaskTest, HigherBucketsFirstAndWithinABucketTheLatestFirst) {
  EvtTaskStart(7, Looping, 1, 0, 3, 0);
  EvtTaskStart(8, Looping, 2, 0, 3, 0);
  EvtTaskStart(9, Looping, 3, 0, 5, 0);
  // Bucket 5 comes before bucket 3. In bucket 3 the newer task 2 goes ahead of 1, and the second
  // pass shows that the order holds from frame to frame.
  EXPECT_EQ(Frame(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(Frame(), (std::vector<uint32_t>{3, 2, 1}));
}

TEST_F(EvtTaskTest, ATaskStartedDuringThePassRunsOnlyWhenItsBucketIsStillToCome) {
  EvtTaskStart(7, Starter, 1, 0, 5, 0);
  // Bucket 2 is still ahead when the starter runs in bucket 5, so 2 runs in the same pass. Task 3
  // is put in front of the starter in bucket 5, a place already passed, and first runs in the next
  // pass.
  EXPECT_EQ(Frame(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Frame(), (std::vector<uint32_t>{3, 1, 2}));
}

TEST_F(EvtTaskTest, LevelsAndBuckets) {
  // The highest free level from 19 down, never 7.
  EventTaskSlot* slot = EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, Looping, 1, 0, 0, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(EvtSlotLevel(slot), 19);
  // With 19 taken above, this fills 8 to 18 and leaves 7 as the only free level. The next request
  // for the highest free level must therefore fail rather than hand out 7.
  for (int level = 8; level <= 18; ++level) ASSERT_NE(EvtTaskStart(level, Looping, 1, 0, 0, 0), nullptr);
  EXPECT_EQ(TaskGetState(7), TASK_STATE_FREE);
  EXPECT_EQ(EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, Looping, 1, 0, 0, 0), nullptr);
  EXPECT_EQ(EvtTaskStart(6, Looping, 1, 0, 0, 0), nullptr);
  // A bucket outside 0 to 15 starts nothing.
  EXPECT_EQ(EvtTaskStart(7, Looping, 1, 0, 16, 0), nullptr);
  // Level 7 is free for both of these calls, so the bucket alone is the reason for the refusal.
  EXPECT_EQ(EvtTaskStart(7, Looping, 1, 0, -1, 0), nullptr);
  EXPECT_EQ(TaskGetState(7), TASK_STATE_FREE);
  // Level 0 calls the function at once.
  EXPECT_EQ(EvtTaskStart(0, Once, 9, 0, 99, 0), nullptr);
  // The call runs in the caller and takes no slot, so no pass is needed and bucket 99 does not
  // matter. No pass has run in this test, so the looping tasks have recorded nothing.
  EXPECT_EQ(g_order, (std::vector<uint32_t>{9}));
}

TEST_F(EvtTaskTest, AttributesAreStoredOrInheritedFromTheStartingTask) {
  EvtTaskStart(7, Looping, 1, EVT_ATTR_GAME_PAUSE, 0, 0);
  EXPECT_EQ(TaskSlotGetFlags(7), EVT_ATTR_GAME_PAUSE);
  EvtTaskStart(8, Looping, 1, 0, 0, 0);
  // An attribute of 0 asks for the starter's own. Here the starter is no event task, and the task
  // gets the world attribute.
  EXPECT_EQ(TaskSlotGetFlags(8), EVT_ATTR_WORLD);
  EvtTaskStart(9, Starter, 1, EVT_ATTR_SYSTEM_PAUSE, 5, 0);
  Frames(1);
  // Level 19 holds the first task that Starter started with attribute 0, so it carries the
  // attribute of the task on level 9.
  EXPECT_EQ(TaskSlotGetFlags(19), EVT_ATTR_SYSTEM_PAUSE);
}

TEST_F(EvtTaskTest, AHoldStopsEveryTaskButLevelSeven) {
  EvtTaskStart(7, Looping, 7, 0, 0, 0);
  EvtTaskStart(9, Looping, 9, 0, 15, 0);
  g_EvtTasks.areaHold = 1;
  EXPECT_EQ(Frame(), (std::vector<uint32_t>{7}));
  g_EvtTasks.areaHold = 0;
  EXPECT_EQ(Frame(), (std::vector<uint32_t>{9, 7}));
}

TEST_F(EvtTaskTest, WaitsCountFramesAndAnEndedTaskLeavesItsBucket) {
  EventTaskSlot* waits = EvtTaskStart(10, Waits, 5, 0, 1, 0);
  EventTaskSlot* once = EvtTaskStart(11, Once, 6, 0, 1, 0);
  EXPECT_EQ(Frame(), (std::vector<uint32_t>{6}));
  EXPECT_FALSE(once->linked);
  EXPECT_EQ(TaskGetState(11), TASK_STATE_FREE);
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(Frame(), (std::vector<uint32_t>{5}));
  EXPECT_FALSE(waits->linked);
  // Outside a task, waiting and ending do nothing.
  EvtWait(5);
  EvtTaskEnd();
}

TEST_F(EvtTaskTest, KillsByLevelAndByFunction) {
  EvtTaskStart(7, Looping, 1, 0, 0, 0);
  EvtTaskStart(8, Waits, 2, 0, 0, 0);
  EvtTaskStart(9, Looping, 3, 0, 0, 0);
  EvtTaskKillByFunc(Looping);
  EXPECT_EQ(TaskGetState(7), TASK_STATE_FREE);
  EXPECT_EQ(TaskGetState(9), TASK_STATE_FREE);
  EXPECT_NE(TaskGetState(8), TASK_STATE_FREE);
  EvtTaskKillLevel(8);
  EXPECT_TRUE(Frame().empty());
}

TEST_F(EvtTaskTest, AWatchFiresOnceWhenItsConditionHolds) {
  EvtWatchCall(WatchTest, 12, Once, 4, 0);
  SystemWorkGame& g = g_SystemWork->game;
  g.enemySetList = 2;
  // Watches the kill bit of enemy 3 and, when it is set, starts Once with 5 on level 13.
  EvtWatchKilled(3, 13, Once, 5, 0);
  EvtWatchCheck();
  EXPECT_EQ(EvtWatchCount(), 2u);
  g_watchHolds = true;
  // Each set list has eight words of kill bits, numbered from the top bit down. Enemy 3 of list 2
  // is therefore word 16, bit 0x10000000.
  g.enemyKillBits[2 * 8] = 0x80000000u >> 3;
  EvtWatchCheck();
  EXPECT_EQ(EvtWatchCount(), 0u);
  Frames(1);
  EXPECT_EQ(g_order, (std::vector<uint32_t>{5, 4}));  // both in bucket 2, the later first
  g_order.clear();
  // Both conditions still hold, but a watch is removed when it fires, so nothing starts again.
  EvtWatchCheck();
  Frames(1);
  EXPECT_TRUE(g_order.empty());
  g.enemySetList = -1;
  g.enemyKillBits[2 * 8] = 0;
}

TEST_F(EvtTaskTest, ASkipKillsTheSkippableTaskAndStartsItsFunctionInItsPlace) {
  EvtTaskStart(9, Skippable, 1, 0, 0, 0);
  EvtTaskStart(12, Looping, 2, 0, 0, 0);
  // The task has to run once before a skip is possible, since it registers the skip itself.
  Frames(1);
  EXPECT_EQ(g_EvtTasks.skipMark, 1);
  EXPECT_FALSE(SceSkipCheck());  // the skip button is not pressed
  g_PadWork.TRG = PADW_SKIP;
  g_SystemWork->room.gameFlags = 0x5u;
  EXPECT_TRUE(SceSkipCheck());
  g_PadWork.TRG = 0;
  EXPECT_EQ(g_SystemWork->room.gameFlags, 0x5u);  // restored
  EXPECT_EQ(g_EvtTasks.skipMark, 0);
  EXPECT_EQ(TaskGetEntry(9), Once);
  g_order.clear();
  Frames(1);
  // The replacement is the newest task in bucket 0 and so runs before 2, which was not marked as
  // skippable and lives on.
  EXPECT_EQ(g_order, (std::vector<uint32_t>{77, 2}));
}

TEST_F(EvtTaskTest, ASkipWithNoSkippableTaskStartsItsFunctionAtTheHighestFreeLevel) {
  // Registered outside a task, so there is no task to kill and no level to take over. Flag 40 lies
  // in word 1, eight bits below the top bit.
  EvtSetSkip(1, Once, 78, 40, 1);
  g_PadWork.TRG = PADW_SKIP;
  EXPECT_TRUE(SceSkipCheck());
  g_PadWork.TRG = 0;
  EXPECT_EQ(TaskGetEntry(19), Once);
  EXPECT_NE(g_SystemWork->room.roomFlagBits[1] & (0x80000000u >> 8), 0u);  // game flag 40 set
  Frames(1);
  EXPECT_EQ(g_order, (std::vector<uint32_t>{78}));
}

void SleepsOn(uint32_t) {
  // Sleeps with the plain task call because it is created by TaskCreate and not as an event task.
  for (;;) TaskSleep(1);
}
// A sound-set body arriving while a task runs on the loader's level: handled at once, a frame long.
void DeliversABody(uint32_t) {
  SndBankBodyLoaded(6, 0, nullptr);
  TaskExit();
}

TEST_F(EvtTaskTest, TheSkipWaitsWhileTheSoundSystemLoadsAndOnlyThen) {
  EvtSetSkip(1, nullptr, 0, -1, 0);
  g_PadWork.TRG = PADW_SKIP;
  TaskCreate(4, SleepsOn, 0);  // a task on level 4 that loads no sound (a sub-screen)
  TaskCreate(6, DeliversABody, 0);
  // The base class has to be named, since the fixture's own Frame hides this one and runs event
  // tasks instead.
  ReaderTest::Frame();
  ASSERT_EQ(SndLoaderBusy(), 1);
  EXPECT_FALSE(SceSkipCheck()) << "not while a sound-set body is handled";
  // The limit of five frames turns a loader that stays busy into a failed check instead of an
  // endless loop.
  for (int i = 0; i < 5 && SndLoaderBusy(); ++i) ReaderTest::Frame();
  ASSERT_EQ(SndLoaderBusy(), 0);
  EXPECT_TRUE(SceSkipCheck()) << "a task on level 4 that loads no sound does not hold the skip";
  g_PadWork.TRG = 0;
  TaskKill(4);
}

void StartsFromSetup() { EvtTaskStart(7, Once, 50, 0, 0, 0); }

TEST_F(EvtTaskTest, TheRoomSetUpRunsTheRoomsFunctionAndTheFirstStepOfItsTasks) {
  RoomDataInit();
  RoomTableSetFunctions(0x105, StartsFromSetup, nullptr);
  g_SystemWork->game.currentRoom = 0x105;
  EvtTaskStart(8, Looping, 1, 0, 0, 0);  // from the previous room: killed
  SceSetupRoom();
  // No pass was run by the test, so the 50 shows that the set-up itself stepped the new task. The
  // absence of 1 shows that the old room's task was killed before that step.
  EXPECT_EQ(g_order, (std::vector<uint32_t>{50}));
  EXPECT_EQ(TaskGetState(8), TASK_STATE_FREE);
  EXPECT_EQ(g_EvtTasks.skipFlag, -1);
  EXPECT_EQ(g_EvtTasks.skipMusic, 1);
  // Rooms without scripts run no set-up function.
  g_order.clear();
  // The room's function is still registered, so only this flag can keep it from running.
  g_SystemWork->scriptFlags |= 0x4000000u;
  SceSetupRoom();
  SceUpdateRoom();
  EXPECT_TRUE(g_order.empty());
  g_SystemWork->scriptFlags = 0;
  RoomTableSetFunctions(0x105, nullptr, nullptr);
}

}  // namespace

}  // namespace scenario_event_evt_task_test
