// The task interface all game code uses: tasks on the twenty levels TASK_LEVEL0 to TASK_LEVEL19,
// sleep, chain and exit inside a task, kill, suspend and resume from outside, and the per-level
// control records that game code holds as a task's handle.
#pragma once

#include <cstdint>

#include "console/c_task.h"

enum : uint32_t { TASK_STACK_SIZE = 0x8000 };

void TaskInit();
TaskControl* TaskCreate(int level, TaskEntry entry, uint32_t argument);
void TaskSleep(uint8_t frames);  // 0 counts as 256
[[noreturn]] void TaskChain(TaskEntry entry, uint32_t argument);
[[noreturn]] void TaskExit();
void TaskKill(int level);
void TaskSuspend(int level);
void TaskResume(int level);
uint8_t TaskGetState(int level);
// TaskRunFrame, TaskSchedulerIdle and TaskInEventLevel come from the switcher itself.
void TaskStep(TaskControl* control);
void TaskKillByControl(TaskControl* control);
int TaskGetLevel(const TaskControl* control);
TaskEntry TaskGetEntry(int level);
void TaskSetUserWord(uint32_t value, TaskControl* control);
uint32_t TaskGetUserWord(TaskControl* control);
TaskControl* TaskGetCurrent();
int TaskCallHook(uint32_t argument);
void TaskKillAll();
void TaskControlReset(TaskControl* control);

namespace Task {
int GetSystemPauseRun(const TaskControl* control);
void SetSystemPauseRun(const TaskControl* control, uint8_t flag);
int GetGamePauseRun(const TaskControl* control);
void SetGamePauseRun(const TaskControl* control, uint8_t flag);
void SetFlags(const TaskControl* control, uint8_t flags);
uint8_t GetFlags(const TaskControl* control);
}  // namespace Task

// The reserved event task of level 6.
TaskControl* TaskCreateEventTask(TaskEntry entry);
[[noreturn]] void TaskExitEventTask();
void TaskKillEventTask();
void TaskSuspendEventTask();
int TaskEventTaskExists();
// 1 while the running task is the reserved event task of level 6 or an event-script task (levels 7
// to 19, stepped by the event system), else 0.
int TaskIsEventTask();
