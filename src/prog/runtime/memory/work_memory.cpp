#include "prog/runtime/memory/work_memory.h"

#include <sys/mman.h>

#include <cstring>

#include "console/sys_assert.h"
#include "console/sys_memory.h"
#include "prog/runtime/memory/main_mem.h"

#define WORK_MEMORY_SOURCE SYS_SOURCE_PROG("main")

uint8_t* g_WorkMemory = nullptr;
uint32_t g_WorkMemorySize = 0;

namespace {

void* g_workBlock = nullptr;

}  // namespace

int SysPs2MemoryInit() {
  // Taken once for the whole run from the system, zeroed and page-aligned: pages never touched cost
  // nothing. A second boot (tests) hands the pages back, so the block reads zero again at the same place.
  if (!g_workBlock) {
    void* p = mmap(nullptr, WORK_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED) {
      if (SysAssert("SysPs2Memory", WORK_MEMORY_SOURCE, __LINE__, nullptr)) SysDebugBreak();
      return 0;
    }
    g_workBlock = p;
  } else if (madvise(g_workBlock, WORK_MEMORY_SIZE, MADV_DONTNEED) != 0) {
    std::memset(g_workBlock, 0, WORK_MEMORY_SIZE);
  }
  g_WorkMemory = static_cast<uint8_t*>(g_workBlock);
  g_WorkMemorySize = WORK_MEMORY_SIZE;
  SysHeapInit(g_WorkMemory, WORK_MEMORY_SIZE);
  // Blocks recorded on an earlier layout are gone with it.
  MemSystemClear();
  return 0;
}
