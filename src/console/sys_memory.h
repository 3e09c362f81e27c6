// The work-memory heap: a doubly linked list of blocks in 64-byte units with named headers, carved by
// first fit, from the top or by best fit, and coalesced on free. SysMemoryAlloc and SysMemoryFree
// are the wrappers all game allocations go through.
#pragma once

#include <cstdint>

enum : int { SYS_HEAP_FIRST_FIT = 0, SYS_HEAP_FROM_TOP = 1, SYS_HEAP_BEST_FIT = 2 };

int SysHeapInit(void* start, uint32_t size);
int SysHeapReset();
void* SysHeapAlloc(uint32_t size, int mode, const char* name, int line);
uint32_t SysHeapFree(void* address, const char* name, int line);
void SysHeapFreeUnlocked(const char* name, int line);
uint32_t SysHeapLock(void* address);
uint32_t SysHeapUnlock(void* address);
void* SysHeapAllocLocked(uint32_t size, int mode, const char* name, int line);
uint32_t SysHeapFreeLocked(void* address, const char* name, int line);
void SysHeapFreeAll(const char* name, int line);
uint32_t SysHeapUsedBytes();
uint32_t SysHeapLockedBytes();
uint32_t SysHeapFreeBytes();
void SysHeapPrintBlock(void* address);
void* SysHeapAllocClear(uint32_t size, const char* name, int line);
void SysHeapDump();

// 16-byte aligned, zero-filled, best fit; null for size 0 or when the heap is full.
void* SysMemoryAlloc(uint32_t size, const char* name, int line);
uint32_t SysMemoryFree(void* address);
