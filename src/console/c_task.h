// The task switcher: every task level runs its task in a context of its own (its own stack) on the
// game thread, which switches between its own stack and the tasks', so that exactly one of them runs
// at any moment. The frame loop runs one pass over levels 0 to 6 per frame; levels 7 to 19 run only
// when stepped one at a time.
#pragma once

#include <cstdint>

enum : int { TASK_LEVEL0 = 0, TASK_LEVEL19 = 19, TASK_LEVELS = 20 };

using TaskEntry = void (*)(uint32_t argument);

// Slot states; bit 7 marks a suspended slot on top of its state.
enum : uint8_t {
  TASK_STATE_FREE = 0,
  TASK_STATE_START = 1,
  TASK_STATE_SLEEP = 2,
  TASK_STATE_RUN = 3,
  TASK_STATE_RESUMED = 5,
  TASK_STATE_SUSPENDED = 0x80,
};

// Run flags of a slot.
enum : uint8_t { TASK_RUN_SYSTEM_PAUSE = 0x2, TASK_RUN_GAME_PAUSE = 0x4 };

// The per-level control record that game code and the event system hold as a task's handle. Its
// state byte mirrors the slot's state.
struct TaskControl {
  uint8_t* stackBase;
  uint8_t state;
  uint8_t eventByte;
  uint8_t level;
  int32_t wordA;
  int32_t wordB;
  uint16_t halfC;
  uint16_t stackSize;
  uint16_t eventWord;       // owned by the event system, like the script work
  uint8_t scriptWork[62];
  TaskEntry hook;
  uint32_t userWord;
};

// The 20 control records, index = level.
extern TaskControl g_TaskControls[TASK_LEVELS];
// The current task for the task interface (see TaskRunFrame).
extern TaskControl* g_TaskCurrentControl;

struct TaskThread;

struct TaskSlot {
  TaskThread* thread;  // the context (on the game thread) of the started task, or null
  uint8_t state;
  uint8_t sleepCount;
  uint32_t stackSize;
  uint8_t* stackBase;
  uint32_t recordWord;
  TaskEntry entry;
  uint8_t* stackBaseCopy;
  uint32_t stackSizeCopy;
  uint32_t globalPointer;
  uint32_t priority;
  uint8_t kind;
  uint8_t level;
  uint8_t runFlags;
  uint32_t argument;
  uint32_t spare;
  TaskControl* control;
};

struct TaskScheduler {
  TaskSlot slots[TASK_LEVELS];
  TaskSlot* current;  // the slot being visited; null outside a pass or step
};

extern TaskScheduler g_TaskScheduler;

// The two pause words the pass reads: the system pause is bit 0x10000000 of the first, the game pause
// bit 0x100000 of the second. Bound by the task interface at its start; unbound means no pause.
void TaskPauseWordsBind(const uint32_t* systemStatus, const uint32_t* gameStatus);

void TaskSchedulerInit();
void TaskSlotSetStack(int level, uint8_t* base, uint32_t size);
void TaskSlotCreate(uint8_t level, TaskEntry entry, uint32_t argument);
void TaskSlotSuspend(int level);
void TaskSlotResume(int level);
uint8_t TaskSlotGetState(int level);

int TaskSlotGetSystemPauseRun(int level);
void TaskSlotSetSystemPauseRun(int level, uint8_t flag);
int TaskSlotGetGamePauseRun(int level);
void TaskSlotSetGamePauseRun(int level, uint8_t flag);
void TaskSlotSetFlags(int level, uint8_t flags);
uint8_t TaskSlotGetFlags(int level);

int TaskSlotFind(const TaskControl* control);
TaskEntry TaskSlotGetEntry(int level);

void TaskRunFrame();
void TaskRunLevel(int level);

// Called inside a task only.
[[noreturn]] void TaskSlotChain(TaskEntry entry, uint32_t argument);
void TaskSlotSleep(uint8_t frames);
[[noreturn]] void TaskSlotExit();

void TaskSlotKill(uint8_t level);
int TaskSchedulerIdle();
int TaskInEventLevel();

// Host side. The number of task contexts alive; and, at the end of the program (no task current),
// the release of every parked task, each unwound on its own stack.
int TaskThreadCount();
void TaskSchedulerShutdown();
