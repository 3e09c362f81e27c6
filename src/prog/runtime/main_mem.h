// Memory areas, temporary blocks and the heap registry: what game code calls to get and release
// work memory. Area 13 as an argument means the current area.
#pragma once

#include <cstdint>

// Declares the allocation calls in layers. Area calls such as MemAlloc pick a heap through the
// current, secondary or named area, temporary calls hand out pieces of a separate window, and the
// heap calls take a heap index directly. Release a block while the area it came from is still
// selected, since MemFree searches only the current area's heap, apart from blocks inside the
// temporary window.
enum : int { MEM_AREAS = 13, MEM_AREA_CURRENT = 13, MEM_HEAPS = 13, MEM_HEAP_NOT_FOUND = 14 };

void* MemAlloc(uint32_t size, const char* tag, uint32_t unused1, uint32_t unused2, int area,
               uint32_t alignment);
void* MemAllocClear(uint32_t size, const char* tag, uint32_t unused1, uint32_t unused2, int area,
                    uint32_t alignment);
void MemFree(void* block);
void MemFreeSecondary(void* block);
void MemFreeInArea(void* block, int area);
void MemFreeSecondaryInArea(void* block, int area);
void* MemAllocTool(uint32_t size, int tagFlag);
void MemFreeToolBlocks();
int MemSetArea(int area);
int MemSetSecondaryArea(int area);
int MemGetArea();
int MemGetSecondaryArea();
uint32_t MemAreaGetStart(int area);
int MemAreaDefine(int area, uint32_t start, uint32_t size);
int MemAreaMove(int from, int to);
int MemAreaFreeAll(int area);
void MemAreaLock(int area);
void MemAreaUnlock(int area);
void MemAreaResetAll();
void* MemTempAlloc(uint32_t size, uint32_t unused1, uint32_t unused2);
int MemTempFree(void* address);
void MemTempReset();
int MemTempInUse();
uint32_t MemCopy(void* destination, const void* source, uint32_t length);
void MemBootMap();

// Heap registry.
void* HeapAlloc(int heap, uint32_t size, uint32_t alignment, const char* tag, int line);
void HeapFree(int heap, void* block);
void HeapFreeArea(int heap);
void HeapFreeAll(int heap);
void HeapFreeForReset(int heap);
void HeapFreeTagged(uint8_t heap);
// Moves a block from the current area's heap to heap 0, so a later bulk free of its old heap no
// longer releases it.
int MemKeep(void* block);
