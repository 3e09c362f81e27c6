// The work memory: one block of 48 MB, 16-byte aligned, taken once from the system, that the heaps
// and every offset-addressed record of the game live in.
#pragma once

#include <cstdint>

enum : uint32_t { WORK_MEMORY_SIZE = 0x3000000 };
extern uint8_t* g_WorkMemory;
extern uint32_t g_WorkMemorySize;

// Takes (or, on a later boot, zeroes again) the block and lays the heaps over it.
int SysPs2MemoryInit();
