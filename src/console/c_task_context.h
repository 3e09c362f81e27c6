// Execution contexts on one host thread: a context is a stack of its own and the registers saved when
// it was left. A switch saves the running context and resumes another; no system call is made. The
// address and thread sanitizers are told of every switch.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#define C_TASK_CONTEXT_OWN_SWITCH 1
#else
#include <ucontext.h>
#endif

struct TaskContext {
#if defined(C_TASK_CONTEXT_OWN_SWITCH)
  void* sp = nullptr;  // the saved stack pointer while the context is not running
#else
  ucontext_t context;
#endif
  uint8_t* stackLow = nullptr;  // null for the thread's own context
  size_t stackSize = 0;
  // The sanitizers' records: the thread sanitizer's fiber, the address sanitizer's fake stack while
  // the context is left, and (for the thread's own context) the stack bounds it reports.
  void* tsanFiber = nullptr;
  void* fakeStack = nullptr;
  const void* asanBottom = nullptr;
  size_t asanSize = 0;
};

// The stack of every made context: that of a host thread by default.
inline constexpr size_t kTaskContextStackBytes = 8u << 20;

// Gives `context` a stack and makes it start in `entry` at its first resume; `entry` must call
// TaskContextEntered first and must never return (it leaves with TaskContextSwitchForGood). False
// when no stack could be had.
bool TaskContextMake(TaskContext& context, void (*entry)());
// Releases the stack of a context that is not running and will never be resumed.
void TaskContextFree(TaskContext& context);

// Saves the running context into `from` and resumes `to`; returns when `from` is resumed.
void TaskContextSwitch(TaskContext& from, TaskContext& to);
// The last switch out of a context that ends: it is never resumed.
[[noreturn]] void TaskContextSwitchForGood(TaskContext& from, TaskContext& to);
// The first call in a made context's entry.
void TaskContextEntered();
