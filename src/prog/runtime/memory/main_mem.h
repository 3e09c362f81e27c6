// Memory areas, temporary blocks and the heap registry: what game code calls to get and release
// work memory. Area 13 as an argument means the current area.
#pragma once

#include <cstdint>

enum : int { MEM_AREAS = 13, MEM_AREA_CURRENT = 13, MEM_HEAPS = 13, MEM_HEAP_NOT_FOUND = 14 };

enum : uint32_t {
  MEM_TEMP_WINDOW_SIZE = 0x500000,  // the temporary blocks' window
  MEM_TEMP_ENTRIES = 32,
  HEAP_RECORDS = 600,               // records a heap starts with; a full heap's table grows
  ALIGNED_MAP_ENTRIES = 7800,
  HEAP_CURRENT_AREA = 0xFFFF,       // HeapFree: the current area's heap
};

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
void MemToolTagOn();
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
int MemAreaIsLocked(int area);
int MemAreaIsUnlocked(int area);
// The heap-registry index of a defined area, -1 when it is undefined.
int MemAreaHeap(int area);
void* MemTempAlloc(uint32_t size, uint32_t unused1, uint32_t unused2);
int MemTempFree(void* address);
void MemTempReset();
int MemTempInUse();
// The start of the temporary blocks' window.
const uint8_t* MemTempWindow();
uint32_t MemCopy(void* destination, const void* source, uint32_t length);
void MemBootMap();

// The recorded end of the program image, and the console's heap-start query (1).
uint32_t MemProgramEnd();
uint32_t MemHeapStart();

// Fill helpers. The checks return how many leading bytes (words) hold the fill value afterwards.
void MemFill(void* buffer, uint8_t value, uint32_t length);
void MemZero(void* buffer, uint32_t length);
uint32_t MemFillCheck(void* buffer, uint8_t value, uint32_t length);
uint32_t MemZeroCheck(void* buffer, uint32_t length);
uint32_t MemZeroCheckWords(void* buffer, uint32_t length);
// A zeroed block from the process heap; raises the assertion first, as no game code should call it.
void* MemNewClear(uint32_t size);

// Forgets the areas, the booted mark, the temporary blocks and the registry, for a work-memory heap
// laid out anew.
void MemSystemClear();

// Heap registry.
void* HeapAlloc(int heap, uint32_t size, uint32_t alignment, const char* tag, int line);
void HeapFree(int heap, void* block);
void HeapFreeArea(int heap);
void HeapFreeAll(int heap);
void HeapFreeForReset(int heap);
void HeapFreeTagged(uint8_t heap);
int MemKeep(void* block);
int HeapRecordAdd(int heap, void* block, uint32_t size);
int HeapRecordRemove(int heap, void* block);
int HeapRecordRemoveAny(void* block);
void HeapRecordMove(int heap, void* block, int newHeap);
void AlignedMapAdd(void* allocated, void* aligned);
void* AlignedMapTake(void* address);
void AlignedMapClear();
void HeapRegistryClear();
void* HeapAllocAligned(int heap, uint32_t size, uint32_t alignment);

// A block that its owner takes anew at every room load, freeing the one before. The heap that holds
// it is noted with the heap's bulk-free mark: once that heap was freed whole, the block is gone and its
// address may belong to another block, so it is forgotten rather than freed.
struct MemOwnedBlock {
  void* block = nullptr;
  int heap = -1;
  uint32_t mark = 0;
};
// Frees the owner's previous block (as above), then takes size bytes from the current area with MemAlloc
// (zero-filled with clear); null when the area has no room.
void* MemOwnedAlloc(MemOwnedBlock* owned, uint32_t size, const char* tag, bool clear);
// Frees the block unless it went with its heap; the record is empty afterwards.
void MemOwnedFree(MemOwnedBlock* owned);
// Changes whenever the heap is freed whole (bulk frees, registry clear); never repeats a value.
uint32_t HeapBulkFreeMark(int heap);

// Registry lookups: the heap that holds a block (14 when none), the size recorded for it (0 when the
// heap does not hold it), the number of blocks a heap holds.
int HeapRecordFind(const void* block);
uint32_t HeapRecordSize(int heap, const void* block);
uint32_t HeapRecordCount(int heap);
