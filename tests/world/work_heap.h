// A work-memory heap of its own for programs that drive the world core outside the test suite (fuzz
// targets, benchmarks): made once, with cleared work records and the tick scale 1.
#pragma once

#include <cstdint>
#include <vector>

#include "console/sys_memory.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace worldtest {

// The heap of the whole 48 MB work memory (or more when asked), made at the first call, whichever
// fixture comes first, and made anew over the same region when a fixture of its own heap (the reader
// tests') tore the memory map down since: a binary's suites run in any order.
inline void WorkHeapOnce(uint32_t atLeast) {
  static std::vector<uint8_t> region;
  static uint8_t* base = nullptr;
  static uint32_t bytes = 0;
  if (!base) {
    bytes = atLeast > (48u << 20) ? atLeast : (48u << 20);
    region.resize(bytes + 64);
    base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(region.data()) + 63) & ~uintptr_t{63});
  } else if (MemAreaHeap(0) >= 0) {
    return;
  }
  SysHeapInit(base, bytes);
  MemSystemClear();
  MemBootMap();
  WorkRecordsClear();
  g_SystemWork->motionScale = 1.0f;
}

}  // namespace worldtest
