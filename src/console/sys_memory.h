// The work-memory heap: a doubly linked list of blocks in 64-byte units with named headers, carved by
// first fit, from the top or by best fit, and coalesced on free. SysMemoryAlloc and SysMemoryFree
// are the wrappers all game allocations go through. An index beside the region (header starts, free
// blocks by size) lets best fit and free reach their blocks without walking the chain.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { SYS_HEAP_FIRST_FIT = 0, SYS_HEAP_FROM_TOP = 1, SYS_HEAP_BEST_FIT = 2 };

enum : uint32_t {
  SYS_HEAP_UNIT = 64,           // bytes per unit
  SYS_HEAP_HEADER = 192,        // header bytes in front of every block (3 units)
  SYS_HEAP_HEADER_UNITS = 3,
  SYS_HEAP_NAME_MAX = 123,      // characters kept of an allocating source name
  SYS_HEAP_FREE_FAILED = 0xFFFF,
  SYS_HEAP_FLAG_USED = 1,
  SYS_HEAP_FLAG_LOCKED = 2,
};

// The header in front of every block. Links are 32-bit offsets from the heap region's start; the
// first block's previous is -64 (wrapping) and the end marker's next is 0, and neither is followed.
// Free headers and the end marker use only their first 16 bytes.
struct SysMemoryBlock {
  uint32_t prev;
  uint32_t next;
  uint32_t size;     // units: the distance to the next header (the last block may be one short)
  uint32_t flags;    // bit 0 used, bit 1 locked; 0 = free
  uint8_t unused[48];
  char name[124];    // allocating source name, zero-terminated
  int32_t line;
};
static_assert(sizeof(SysMemoryBlock) == SYS_HEAP_HEADER);
static_assert(offsetof(SysMemoryBlock, size) == 8);
static_assert(offsetof(SysMemoryBlock, name) == 64);
static_assert(offsetof(SysMemoryBlock, line) == 188);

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
// Writes "MemoryRegion.log" into the base directory.
void SysHeapDump();
// The same dump into the given file; false when it cannot be opened.
bool SysHeapDumpTo(const char* path);

// 16-byte aligned, zero-filled, best fit; null for size 0 or when the heap is full.
void* SysMemoryAlloc(uint32_t size, const char* name, int line);
uint32_t SysMemoryFree(void* address);

// Inspection. The block count written by the totals; the region and the chain's ends (null while no
// heap is laid out); the header at a unit offset up to the end marker's (null beyond); the header in
// front of a data address, null unless it is a header of the chain (the end marker included).
uint32_t SysHeapBlockCount();
uint8_t* SysHeapRegionStart();
uint32_t SysHeapRegionSize();
SysMemoryBlock* SysHeapTopBlock();
SysMemoryBlock* SysHeapEndBlock();
SysMemoryBlock* SysHeapBlockAt(uint32_t offset);
SysMemoryBlock* SysHeapHeaderOf(const void* address);
// The offset of a header from the region start.
uint32_t SysHeapOffsetOf(const SysMemoryBlock* block);
