#include "c_task.h"

#include "c_task_context.h"
#include "sys_assert.h"

#define C_TASK_SOURCE SYS_SOURCE_CONSOLE("c_task")

TaskControl g_TaskControls[TASK_LEVELS];
TaskControl* g_TaskCurrentControl = nullptr;
TaskScheduler g_TaskScheduler;

// One started task: a context of its own on the game thread. The baton is the switch: whoever starts
// or wakes the task switches to it and is switched back to when it sleeps, chains, exits or ends. A
// task that must go away (its level was killed or replaced while it slept) is woken with the kill
// mark and unwinds its own stack; the one that woke it then frees the context. So no context is ever
// left half-way and only one of them runs at any moment.
struct TaskThread {
  TaskContext context;
  TaskThread* resumer = nullptr;  // the task that started or woke this one; null: the game thread
  TaskEntry entry = nullptr;
  uint32_t argument = 0;
  int level = 0;
  bool parked = false;  // switched out in its sleep, waiting to be woken
  bool killMark = false;
  bool done = false;    // the body has finished; the resumer frees it
};

namespace {

const uint32_t* g_systemPauseWord = nullptr;
const uint32_t* g_gamePauseWord = nullptr;
int g_fiberCount = 0;
// The running task; null while the game thread runs on its own stack.
TaskThread* g_running = nullptr;
TaskContext g_gameContext;

constexpr uint8_t kGuardByte = 0x77;
constexpr uint32_t kGuardBytes = 16;
constexpr uint32_t kGlobalPointerValue = 0x00420000;

// Thrown inside a task to unwind its stack; caught only at the task's top.
struct TaskUnwind {};

bool LevelValid(int level) {
  if (level >= TASK_LEVEL0 && level <= TASK_LEVEL19) return true;
  if (SysAssert("TASK_LEVEL0<=level && level<=TASK_LEVEL19", C_TASK_SOURCE, __LINE__, nullptr))
    SysDebugBreak();
  return false;
}

void SetState(TaskSlot& slot, uint8_t state) {
  slot.state = state;
  if (slot.control) slot.control->state = state;
}

TaskContext& ContextOf(TaskThread* fiber) { return fiber ? fiber->context : g_gameContext; }

void Body() {
  TaskContextEntered();
  TaskThread* self = g_running;
  try {
    self->entry(self->argument);
    // A task that returns from its entry ends like one that exits.
    TaskSlot& slot = g_TaskScheduler.slots[self->level];
    if (slot.thread == self) {
      SetState(slot, TASK_STATE_FREE);
      slot.thread = nullptr;
    }
  } catch (const TaskUnwind&) {
  }
  self->done = true;
  TaskContextSwitchForGood(self->context, ContextOf(self->resumer));
}

// Runs `t` until it sleeps, chains, exits or ends, then frees it if it ended.
void RunUntilYield(TaskThread* t) {
  TaskThread* caller = g_running;
  t->resumer = caller;
  g_running = t;
  TaskContextSwitch(ContextOf(caller), t->context);
  g_running = caller;
  if (t->done) {
    TaskContextFree(t->context);
    delete t;
    --g_fiberCount;
  }
}

void StartFiber(TaskSlot& slot) {
  auto* t = new TaskThread;
  if (!TaskContextMake(t->context, Body)) {
    delete t;
    SYS_ASSERT_FAIL(C_TASK_SOURCE, "no stack for a task");
    SetState(slot, TASK_STATE_FREE);
    return;
  }
  t->entry = slot.entry;
  t->argument = slot.argument;
  t->level = slot.level;
  slot.thread = t;
  ++g_fiberCount;
  RunUntilYield(t);
}

void ResumeFiber(TaskSlot& slot) {
  TaskThread* t = slot.thread;
  if (!t || !t->parked) return;
  t->parked = false;
  RunUntilYield(t);
}

// Lets go of the slot's task: a parked one is unwound now, one that is running (the caller itself,
// or a task further up a chain of steps) is cut loose and unwinds at its next sleep, chain or exit.
void ReleaseFiber(TaskSlot& slot) {
  TaskThread* t = slot.thread;
  if (!t) return;
  slot.thread = nullptr;
  if (!t->parked) return;
  t->parked = false;
  t->killMark = true;
  RunUntilYield(t);
}

// The calling task; a task whose level no longer holds it unwinds here.
TaskThread* CallingTask() {
  TaskThread* self = g_running;
  if (!self) {
    SYS_ASSERT_FAIL(C_TASK_SOURCE, "task call outside a task");
    return nullptr;
  }
  if (g_TaskScheduler.slots[self->level].thread != self) throw TaskUnwind{};
  return self;
}

void StackGuardCheck(const TaskSlot& slot) {
  if (!slot.stackBase) return;
  const uint8_t* end = slot.stackBase + slot.stackSize;
  for (uint32_t i = kGuardBytes; i > 0; --i)
    if (end[-static_cast<int>(i)] != kGuardByte) SYS_ASSERT_FAIL(C_TASK_SOURCE, nullptr);
}

bool SystemPauseOn() { return g_systemPauseWord && (*g_systemPauseWord & 0x10000000u); }
bool GamePauseOn() { return g_gamePauseWord && (*g_gamePauseWord & 0x100000u); }

// Steps 2 to 4 of a visit of the current slot.
void VisitCurrent() {
  TaskSlot& slot = *g_TaskScheduler.current;
  StackGuardCheck(slot);
  if (SystemPauseOn() && LevelValid(slot.level) && !(slot.runFlags & TASK_RUN_SYSTEM_PAUSE)) return;
  if (GamePauseOn() && LevelValid(slot.level) && !(slot.runFlags & TASK_RUN_GAME_PAUSE)) return;
  switch (slot.state) {
    case TASK_STATE_START:
      slot.state = TASK_STATE_RUN;
      if (g_TaskCurrentControl) g_TaskCurrentControl->state = TASK_STATE_RUN;
      StartFiber(slot);
      break;
    case TASK_STATE_SLEEP:
      if (--slot.sleepCount == 0) ResumeFiber(slot);
      break;
    case TASK_STATE_RESUMED:
      slot.state = TASK_STATE_RUN;
      if (g_TaskCurrentControl) g_TaskCurrentControl->state = TASK_STATE_RUN;
      break;
    default:
      break;
  }
}

}  // namespace

void TaskPauseWordsBind(const uint32_t* systemStatus, const uint32_t* gameStatus) {
  g_systemPauseWord = systemStatus;
  g_gamePauseWord = gameStatus;
}

void TaskSchedulerInit() {
  for (int level = 0; level < TASK_LEVELS; ++level) {
    TaskSlot& slot = g_TaskScheduler.slots[level];
    ReleaseFiber(slot);
    slot.control = &g_TaskControls[level];
    slot.state = TASK_STATE_FREE;
    slot.control->state = TASK_STATE_FREE;
    slot.level = static_cast<uint8_t>(level);
    slot.spare = 0;
  }
  g_TaskScheduler.current = nullptr;
}

void TaskSlotSetStack(int level, uint8_t* base, uint32_t size) {
  if (!LevelValid(level)) return;
  g_TaskScheduler.slots[level].stackBase = base;
  g_TaskScheduler.slots[level].stackSize = size;
}

void TaskSlotCreate(uint8_t level, TaskEntry entry, uint32_t argument) {
  if (!LevelValid(level)) return;
  TaskSlot& slot = g_TaskScheduler.slots[level];
  // A level in use is overwritten; its old task never runs again.
  ReleaseFiber(slot);
  slot.entry = entry;
  slot.stackBaseCopy = slot.stackBase;
  slot.stackSizeCopy = slot.stackSize;
  slot.priority = level + 32u;
  SetState(slot, TASK_STATE_START);
  slot.globalPointer = kGlobalPointerValue;
  slot.argument = argument;
  slot.kind = 23;
  slot.runFlags = TASK_RUN_SYSTEM_PAUSE | TASK_RUN_GAME_PAUSE;
}

void TaskSlotSuspend(int level) {
  if (!LevelValid(level)) return;
  TaskSlot& slot = g_TaskScheduler.slots[level];
  SetState(slot, slot.state | TASK_STATE_SUSPENDED);
}

void TaskSlotResume(int level) {
  if (!LevelValid(level)) return;
  TaskSlot& slot = g_TaskScheduler.slots[level];
  SetState(slot, slot.state & ~TASK_STATE_SUSPENDED);
}

uint8_t TaskSlotGetState(int level) {
  if (!LevelValid(level)) return 0;
  return g_TaskScheduler.slots[level].state;
}

int TaskSlotGetSystemPauseRun(int level) {
  if (!LevelValid(level)) return 0;
  return (g_TaskScheduler.slots[level].runFlags & TASK_RUN_SYSTEM_PAUSE) != 0;
}

void TaskSlotSetSystemPauseRun(int level, uint8_t flag) {
  if (!LevelValid(level)) return;
  uint8_t& f = g_TaskScheduler.slots[level].runFlags;
  f = flag == 1 ? (f | TASK_RUN_SYSTEM_PAUSE) : (f & ~TASK_RUN_SYSTEM_PAUSE);
}

int TaskSlotGetGamePauseRun(int level) {
  if (!LevelValid(level)) return 0;
  return (g_TaskScheduler.slots[level].runFlags & TASK_RUN_GAME_PAUSE) != 0;
}

void TaskSlotSetGamePauseRun(int level, uint8_t flag) {
  if (!LevelValid(level)) return;
  uint8_t& f = g_TaskScheduler.slots[level].runFlags;
  f = flag == 1 ? (f | TASK_RUN_GAME_PAUSE) : (f & ~TASK_RUN_GAME_PAUSE);
}

void TaskSlotSetFlags(int level, uint8_t flags) {
  if (!LevelValid(level)) return;
  g_TaskScheduler.slots[level].runFlags = flags;
}

uint8_t TaskSlotGetFlags(int level) {
  if (!LevelValid(level)) return 0;
  return g_TaskScheduler.slots[level].runFlags;
}

int TaskSlotFind(const TaskControl* control) {
  for (int level = 0; level < TASK_LEVELS; ++level)
    if (g_TaskScheduler.slots[level].control == control) return level;
  SYS_ASSERT_FAIL(C_TASK_SOURCE, nullptr);
  return -1;
}

TaskEntry TaskSlotGetEntry(int level) {
  if (!LevelValid(level)) return nullptr;
  return g_TaskScheduler.slots[level].entry;
}

// The current control is that of the level being visited, so that a task asking for its own control
// (or whether it is an event task) gets its own, whatever its level.
void TaskRunFrame() {
  for (int level = 0; level <= 6; ++level) {
    g_TaskScheduler.current = &g_TaskScheduler.slots[level];
    g_TaskCurrentControl = &g_TaskControls[level];
    VisitCurrent();
  }
  g_TaskScheduler.current = nullptr;
  g_TaskCurrentControl = nullptr;
}

void TaskRunLevel(int level) {
  if (level < 0 || level >= TASK_LEVELS) return;
  TaskSlot* saved = g_TaskScheduler.current;
  TaskControl* savedControl = g_TaskCurrentControl;
  g_TaskScheduler.current = &g_TaskScheduler.slots[level];
  g_TaskCurrentControl = &g_TaskControls[level];
  VisitCurrent();
  g_TaskScheduler.current = saved;
  g_TaskCurrentControl = savedControl;
}

void TaskSlotSleep(uint8_t frames) {
  TaskThread* self = CallingTask();
  if (!self) return;
  TaskSlot& slot = g_TaskScheduler.slots[self->level];
  slot.sleepCount = frames;
  SetState(slot, TASK_STATE_SLEEP);
  self->parked = true;
  TaskContextSwitch(self->context, ContextOf(self->resumer));
  if (self->killMark) throw TaskUnwind{};
}

void TaskSlotChain(TaskEntry entry, uint32_t argument) {
  TaskThread* self = CallingTask();
  if (self) {
    TaskSlot& slot = g_TaskScheduler.slots[self->level];
    slot.argument = argument;
    SetState(slot, TASK_STATE_START);
    slot.entry = entry;
    slot.thread = nullptr;  // the next visit starts a new task on the new entry
  }
  throw TaskUnwind{};
}

void TaskSlotExit() {
  TaskThread* self = CallingTask();
  if (self) {
    TaskSlot& slot = g_TaskScheduler.slots[self->level];
    SetState(slot, TASK_STATE_FREE);
    slot.thread = nullptr;
  }
  throw TaskUnwind{};
}

void TaskSlotKill(uint8_t level) {
  if (level >= TASK_LEVELS) return;
  TaskSlot& slot = g_TaskScheduler.slots[level];
  if (slot.state == TASK_STATE_FREE) return;
  SetState(slot, TASK_STATE_FREE);
  // A task killed while it runs (by itself, or from a task it stepped) goes on to its next sleep,
  // as on the console; one that sleeps is unwound now.
  if (slot.thread && slot.thread->parked) ReleaseFiber(slot);
}

int TaskSchedulerIdle() { return g_TaskScheduler.current == nullptr ? 1 : 0; }

int TaskInEventLevel() {
  const TaskSlot* current = g_TaskScheduler.current;
  return current && current->level >= 7 ? 1 : 0;
}

int TaskThreadCount() { return g_fiberCount; }

void TaskSchedulerShutdown() {
  for (TaskSlot& slot : g_TaskScheduler.slots) ReleaseFiber(slot);
}
