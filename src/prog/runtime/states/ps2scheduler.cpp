/*
 * Puts the game's task calls on top of the slot switcher, which does the actual running, and keeps
 * a control record per level that callers hold as a handle. Calls that take a level go straight to
 * the slot; calls that take a record first turn it back into a level through FindLevel. TaskInit
 * has to run before the rest, once the work memory and SystemWork exist, because it allocates the
 * stacks and binds the pause words. The reserved event task shares the same slots, but
 * g_eventTaskFlag limits it to one at a time.
 */
#include "prog/runtime/states/ps2scheduler.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

#define PS2SCHEDULER_SOURCE SYS_SOURCE_PROG("ps2scheduler")

namespace {

constexpr int kEventTaskLevel = 6;  // the reserved event task
uint8_t g_eventTaskFlag = 0;
uint8_t* g_stackBlock = nullptr;

void AssertAlways() { SYS_ASSERT_FAIL(PS2SCHEDULER_SOURCE, nullptr); }

// Lookup by control: the level, or -1 after the two assertions.
int FindLevel(const TaskControl* control) {
  const int level = TaskSlotFind(control);
  if (level < TASK_LEVEL0 || level > TASK_LEVEL19) {
    if (SysAssert("TASK_LEVEL0<=level && level<=TASK_LEVEL19", PS2SCHEDULER_SOURCE, __LINE__, nullptr))
      SysDebugBreak();
    // Execution can continue past the assertion, so callers must test for a negative level before
    // indexing with it.
    return -1;
  }
  return level;
}

// The console's event-task suspend call takes word A; nothing happens with it here.
void EventTaskSuspendPlaceholder(int32_t) {}

}  // namespace

void TaskInit() {
  TaskSchedulerInit();
  TaskPauseWordsBind(&g_SystemWork->game.status2, &g_SystemWork->game.status1);
  // One block holds the stacks of all levels: level n starts at n * 0x8000, so level 6 starts at
  // 0x30000. If the allocation fails, every slot and record gets a null stack instead of an offset
  // from null.
  g_stackBlock = static_cast<uint8_t*>(
      MemAlloc(uint32_t{TASK_LEVELS} * TASK_STACK_SIZE, "ps2scheduler", 0, 0, MEM_AREA_CURRENT, 16));
  for (int level = 0; level < TASK_LEVELS; ++level) {
    uint8_t* region = g_stackBlock ? g_stackBlock + level * TASK_STACK_SIZE : nullptr;
    // A stack byte that no longer reads 0x77 has been written since this fill.
    if (region) std::memset(region, 0x77, TASK_STACK_SIZE);
    TaskSlotSetStack(level, region, TASK_STACK_SIZE);
  }
  for (int level = 0; level < TASK_LEVELS; ++level) {
    TaskControl& c = g_TaskControls[level];
    c.stackSize = TASK_STACK_SIZE;
    c.level = static_cast<uint8_t>(level);
    c.stackBase = g_stackBlock ? g_stackBlock + level * TASK_STACK_SIZE : nullptr;
    c.wordA = -1;
    c.halfC = 0;
    c.state = 0;
    c.wordB = 0;
  }
  g_eventTaskFlag = 0;
}

TaskControl* TaskCreate(int level, TaskEntry entry, uint32_t argument) {
  TaskSlotCreate(static_cast<uint8_t>(level), entry, argument);
  // The mask matches the uint8_t cast above, so slot and record are the same level: 0x106 gives 6
  // in both. The handle names the level, not the task, so an old handle also reaches a later task
  // created there.
  return &g_TaskControls[level & 0xFF];
}

void TaskSleep(uint8_t frames) { TaskSlotSleep(frames); }

void TaskChain(TaskEntry entry, uint32_t argument) { TaskSlotChain(entry, argument); }

void TaskExit() { TaskSlotExit(); }

void TaskKill(int level) { TaskSlotKill(static_cast<uint8_t>(level)); }

void TaskSuspend(int level) { TaskSlotSuspend(level & 0xFF); }

void TaskResume(int level) { TaskSlotResume(level & 0xFF); }

uint8_t TaskGetState(int level) { return TaskSlotGetState(level); }

// Runs a single level on demand, then copies the switcher's state into the record, whose own state
// field would otherwise be stale after the step.
void TaskStep(TaskControl* control) {
  const int level = FindLevel(control);
  if (level < 0) return;
  TaskRunLevel(level);
  control->state = TaskSlotGetState(level);
}

void TaskKillByControl(TaskControl* control) {
  const int level = FindLevel(control);
  if (level < 0) return;
  TaskSlotKill(static_cast<uint8_t>(level));
}

int TaskGetLevel(const TaskControl* control) { return FindLevel(control); }

TaskEntry TaskGetEntry(int level) { return TaskSlotGetEntry(level); }

void TaskSetUserWord(uint32_t value, TaskControl* control) {
  // Null stands for the running task, so the assertion below is reached only when no task is
  // current either.
  if (!control) control = g_TaskCurrentControl;
  if (!control) {
    if (SysAssert("pCTask!=0", PS2SCHEDULER_SOURCE, __LINE__, nullptr)) SysDebugBreak();
    return;
  }
  control->userWord = value;
}

uint32_t TaskGetUserWord(TaskControl* control) {
  AssertAlways();
  if (!control) control = g_TaskCurrentControl;
  return control ? control->userWord : 0;
}

TaskControl* TaskGetCurrent() {
  AssertAlways();
  return g_TaskCurrentControl;
}

int TaskCallHook(uint32_t argument) {
  AssertAlways();
  if (g_TaskCurrentControl && g_TaskCurrentControl->hook) g_TaskCurrentControl->hook(argument);
  return 0;
}

void TaskKillAll() {
  for (int level = 0; level < TASK_LEVELS; ++level) TaskSlotKill(static_cast<uint8_t>(level));
  // Without this, TaskCreateEventTask would go on returning null after the event task had been
  // killed.
  g_eventTaskFlag = 0;
}

void TaskControlReset(TaskControl* control) {
  AssertAlways();
  if (!control) return;
  control->state = 0;
  control->halfC = 0;
}

namespace Task {

// In this group a record that matches no level reads as 0, and setting a flag through it changes
// nothing.
int GetSystemPauseRun(const TaskControl* control) {
  const int level = FindLevel(control);
  return level < 0 ? 0 : TaskSlotGetSystemPauseRun(level);
}

void SetSystemPauseRun(const TaskControl* control, uint8_t flag) {
  const int level = FindLevel(control);
  if (level >= 0) TaskSlotSetSystemPauseRun(level, flag);
}

int GetGamePauseRun(const TaskControl* control) {
  const int level = FindLevel(control);
  return level < 0 ? 0 : TaskSlotGetGamePauseRun(level);
}

void SetGamePauseRun(const TaskControl* control, uint8_t flag) {
  const int level = FindLevel(control);
  if (level >= 0) TaskSlotSetGamePauseRun(level, flag);
}

void SetFlags(const TaskControl* control, uint8_t flags) {
  const int level = FindLevel(control);
  if (level >= 0) TaskSlotSetFlags(level, flags);
}

uint8_t GetFlags(const TaskControl* control) {
  const int level = FindLevel(control);
  return level < 0 ? 0 : TaskSlotGetFlags(level);
}

}  // namespace Task

TaskControl* TaskCreateEventTask(TaskEntry entry) {
  AssertAlways();
  // A second request while the flag is set gets null and leaves the first task alone. TaskKill on
  // level 6 does not clear the flag; TaskExitEventTask, TaskKillEventTask and TaskKillAll do.
  if (g_eventTaskFlag) return nullptr;
  g_eventTaskFlag = 1;
  TaskSlotCreate(kEventTaskLevel, entry, 0);
  g_TaskControls[kEventTaskLevel].eventByte = 20;
  return &g_TaskControls[kEventTaskLevel];
}

void TaskExitEventTask() {
  AssertAlways();
  // Has to come before TaskSlotExit, which does not return.
  g_eventTaskFlag = 0;
  TaskSlotExit();
}

void TaskKillEventTask() {
  AssertAlways();
  g_eventTaskFlag = 0;
  TaskKillByControl(&g_TaskControls[kEventTaskLevel]);
}

void TaskSuspendEventTask() {
  AssertAlways();
  if (g_eventTaskFlag && g_TaskControls[kEventTaskLevel].eventWord == 2) {
    g_TaskControls[kEventTaskLevel].state |= TASK_STATE_SUSPENDED;
    EventTaskSuspendPlaceholder(g_TaskControls[kEventTaskLevel].wordA);
  }
}

int TaskEventTaskExists() {
  AssertAlways();
  return g_eventTaskFlag;
}

int TaskIsEventTask() {
  const TaskControl* current = g_TaskCurrentControl;
  // Covers levels 6 to 19; with no current task the result is 0.
  return current && current->level >= kEventTaskLevel && current->level <= TASK_LEVEL19 ? 1 : 0;
}
