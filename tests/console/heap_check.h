// Walks the work-memory heap's chain and checks its invariants; shared by the heap and area tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/sys_memory.h"

struct HeapBlockView {
  uint32_t offset;
  uint32_t size;   // units
  uint32_t flags;
  uint8_t* data;   // header + 192
};

// The blocks from the top to the end marker (excluded). On a broken invariant, *fault names it.
inline std::vector<HeapBlockView> HeapWalk(std::string* fault) {
  std::vector<HeapBlockView> out;
  fault->clear();
  SysMemoryBlock* end = SysHeapEndBlock();
  if (!end) {
    *fault = "no heap";
    return out;
  }
  const uint32_t endOff = SysHeapOffsetOf(end);
  uint32_t cur = 0;
  bool prevFree = false;
  while (cur != endOff) {
    SysMemoryBlock* b = SysHeapBlockAt(cur);
    const auto where = [&](const char* what) { return std::string(what) + " at " + std::to_string(cur); };
    if (!b) {
      *fault = where("header off the unit grid");
      break;
    }
    const uint32_t next = b->next;
    if (next <= cur || next > endOff || next % SYS_HEAP_UNIT) {
      *fault = where("bad next");
      break;
    }
    if (SysHeapBlockAt(next)->prev != cur) {
      *fault = where("next's prev does not link back");
      break;
    }
    const uint32_t distance = (next - cur) / SYS_HEAP_UNIT;
    // Every size is its distance to the next header; only the last block may be one unit short.
    if (!(b->size == distance || (next == endOff && b->size + 1 == distance))) {
      *fault = where("size disagrees with distance");
      break;
    }
    const bool isFree = (b->flags & SYS_HEAP_FLAG_USED) == 0;
    if (isFree && prevFree) {
      *fault = where("two free neighbours");
      break;
    }
    uint8_t* data = reinterpret_cast<uint8_t*>(b) + SYS_HEAP_HEADER;
    if (reinterpret_cast<uintptr_t>(data) % 16) {
      *fault = where("data not 16-byte aligned");
      break;
    }
    out.push_back({cur, b->size, b->flags, data});
    prevFree = isFree;
    cur = next;
  }
  return out;
}

// Units a request of n bytes takes.
inline uint32_t HeapUnitsFor(uint32_t bytes) { return (bytes + 63) / 64 + 3; }
