// A work-memory heap of its own for programs that drive the world core outside the test suite (fuzz
// targets, benchmarks): made once, with cleared work records and the tick scale 1.
#pragma once

#include <cstdint>
#include <vector>

#include "console/sys_memory.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace worldtest {

inline void WorkHeapOnce(uint32_t bytes) {
  static bool ready = [bytes] {
    static std::vector<uint8_t> region(bytes + 64);
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(region.data()) + 63) & ~uintptr_t{63});
    SysHeapInit(base, bytes);
    MemSystemClear();
    MemBootMap();
    WorkRecordsClear();
    g_SystemWork->motionScale = 1.0f;
    return true;
  }();
  (void)ready;
}

}  // namespace worldtest
