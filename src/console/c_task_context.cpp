#include "c_task_context.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define C_TASK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define C_TASK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define C_TASK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define C_TASK_TSAN 1
#endif
#endif
#if defined(C_TASK_ASAN)
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(C_TASK_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

#if defined(C_TASK_CONTEXT_OWN_SWITCH)
// Pushes the callee-saved registers and the SSE and x87 control words on the running stack, stores
// the stack pointer in *save, loads `load` and pops the same from there. A made context's first pop
// returns into its entry.
extern "C" void TaskContextSwap(void** save, void* load);
asm(R"(
  .text
  .globl TaskContextSwap
  .type TaskContextSwap, @function
TaskContextSwap:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size TaskContextSwap, .-TaskContextSwap
  .section .note.GNU-stack,"",@progbits
  .text
)");
#endif

namespace {

// The context being left by the switch under way: the resumed side reads its stack's bounds.
TaskContext* g_leaving = nullptr;

// Stacks of ended contexts, kept for the next ones (their pages stay mapped).
std::vector<uint8_t*>& FreeStacks() {
  static std::vector<uint8_t*> stacks;
  return stacks;
}
constexpr size_t kFreeStacksKept = 32;

size_t PageBytes() {
  static const size_t bytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return bytes;
}

// A stack with an inaccessible page below it, so that an overflow faults instead of writing over
// other memory.
uint8_t* MapStack() {
  std::vector<uint8_t*>& free = FreeStacks();
  if (!free.empty()) {
    uint8_t* stack = free.back();
    free.pop_back();
    return stack;
  }
  const size_t guard = PageBytes();
  void* p = mmap(nullptr, kTaskContextStackBytes + guard, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (mprotect(p, guard, PROT_NONE) != 0) {
    munmap(p, kTaskContextStackBytes + guard);
    return nullptr;
  }
  return static_cast<uint8_t*>(p) + guard;
}

void UnmapStack(uint8_t* stack) {
  std::vector<uint8_t*>& free = FreeStacks();
  if (free.size() < kFreeStacksKept) {
    free.push_back(stack);
    return;
  }
  const size_t guard = PageBytes();
  munmap(stack - guard, kTaskContextStackBytes + guard);
}

// Before a switch from `from` to `to`; `ends`: `from` is never resumed.
void BeforeSwitch(TaskContext& from, TaskContext& to, bool ends) {
  g_leaving = &from;
#if defined(C_TASK_ASAN)
  __sanitizer_start_switch_fiber(ends ? nullptr : &from.fakeStack, to.stackLow ? to.stackLow : to.asanBottom,
                                 to.stackLow ? to.stackSize : to.asanSize);
#else
  (void)to;
  (void)ends;
#endif
#if defined(C_TASK_TSAN)
  if (!from.tsanFiber) from.tsanFiber = __tsan_get_current_fiber();
  __tsan_switch_to_fiber(to.tsanFiber, 0);
#endif
}

// In the resumed context, with its fake stack (null at a first entry).
void AfterSwitch(void* fakeStack) {
#if defined(C_TASK_ASAN)
  // The bounds of the stack left behind: what the thread's own context is known by.
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
  if (g_leaving && !g_leaving->stackLow) {
    g_leaving->asanBottom = bottom;
    g_leaving->asanSize = size;
  }
#else
  (void)fakeStack;
#endif
}

void Swap(TaskContext& from, TaskContext& to) {
#if defined(C_TASK_CONTEXT_OWN_SWITCH)
  TaskContextSwap(&from.sp, to.sp);
#else
  swapcontext(&from.context, &to.context);
#endif
}

}  // namespace

bool TaskContextMake(TaskContext& context, void (*entry)()) {
  uint8_t* stack = MapStack();
  if (!stack) return false;
  context.stackLow = stack;
  context.stackSize = kTaskContextStackBytes;
#if defined(C_TASK_CONTEXT_OWN_SWITCH)
  // From the top: a null return address (the end of every backtrace and unwind), the entry the first
  // switch returns into, six registers of zero and the control words of the making thread.
  auto* top = reinterpret_cast<uint64_t*>(stack + kTaskContextStackBytes);
  uint64_t* sp = top - 9;
  std::memset(sp, 0, 9 * sizeof(uint64_t));
  sp[7] = reinterpret_cast<uint64_t>(entry);
  uint32_t mxcsr = 0;
  uint16_t fpucw = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  asm volatile("fnstcw %0" : "=m"(fpucw));
  std::memcpy(sp, &mxcsr, sizeof mxcsr);
  std::memcpy(reinterpret_cast<uint8_t*>(sp) + 4, &fpucw, sizeof fpucw);
  context.sp = sp;
#else
  getcontext(&context.context);
  context.context.uc_stack.ss_sp = stack;
  context.context.uc_stack.ss_size = kTaskContextStackBytes;
  context.context.uc_link = nullptr;
  makecontext(&context.context, entry, 0);
#endif
#if defined(C_TASK_TSAN)
  context.tsanFiber = __tsan_create_fiber(0);
#endif
  return true;
}

void TaskContextFree(TaskContext& context) {
#if defined(C_TASK_TSAN)
  if (context.tsanFiber) __tsan_destroy_fiber(context.tsanFiber);
  context.tsanFiber = nullptr;
#endif
  if (context.stackLow) UnmapStack(context.stackLow);
  context.stackLow = nullptr;
}

void TaskContextSwitch(TaskContext& from, TaskContext& to) {
  BeforeSwitch(from, to, false);
  Swap(from, to);
  AfterSwitch(from.fakeStack);
}

void TaskContextSwitchForGood(TaskContext& from, TaskContext& to) {
  BeforeSwitch(from, to, true);
  Swap(from, to);
  __builtin_unreachable();
}

void TaskContextEntered() { AfterSwitch(nullptr); }
