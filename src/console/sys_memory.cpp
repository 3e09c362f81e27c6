#include "sys_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dwr/files/dwr_file_stream.h"
#include "sys_assert.h"

namespace {

constexpr const char* kSource = SYS_SOURCE_CONSOLE("sys_memory");
// The wrappers report as the game's main module.
constexpr const char* kMainSource = SYS_SOURCE_PROG("main");
constexpr int kLineAllocNone = 1673;
constexpr int kLineAllocAlign = 1680;

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kFirstPrev = 0u - SYS_HEAP_UNIT;  // 64 bytes before the region start

uint8_t* g_start = nullptr;
uint32_t g_regionSize = 0;
bool g_ready = false;
uint32_t g_top = 0;  // offsets of the first header and of the end marker
uint32_t g_end = 0;
uint32_t g_count = 0;

// The index beside the region, changed with every header the heap writes: a bit per unit where a header
// of the chain starts (the end marker's included), and the free blocks ordered by size, then offset,
// which is best fit's order of choice.
std::vector<uint64_t> g_heads;
std::set<uint64_t> g_free;

uint64_t FreeKey(uint32_t offset, uint32_t size) { return uint64_t{size} << 32 | offset; }

void MarkHead(uint32_t offset) {
  const uint32_t u = offset / SYS_HEAP_UNIT;
  g_heads[u >> 6] |= uint64_t{1} << (u & 63);
}

void ClearHead(uint32_t offset) {
  const uint32_t u = offset / SYS_HEAP_UNIT;
  g_heads[u >> 6] &= ~(uint64_t{1} << (u & 63));
}

bool IsHead(uint32_t offset) {
  if (offset > g_end || offset % SYS_HEAP_UNIT != 0) return false;
  const uint32_t u = offset / SYS_HEAP_UNIT;
  return (g_heads[u >> 6] >> (u & 63)) & 1;
}

SysMemoryBlock* At(uint32_t offset) { return reinterpret_cast<SysMemoryBlock*>(g_start + offset); }

uint32_t Offset(uintptr_t address) {
  return static_cast<uint32_t>(address - reinterpret_cast<uintptr_t>(g_start));
}

const char* NameOr(const char* name) { return name ? name : ""; }

void CopyName(SysMemoryBlock* b, const char* name) {
  const size_t n = strnlen(name, SYS_HEAP_NAME_MAX);
  std::memcpy(b->name, name, n);
  b->name[n] = '\0';
}

void MarkUsed(SysMemoryBlock* b, const char* name, int line) {
  b->flags = SYS_HEAP_FLAG_USED;
  CopyName(b, name);
  b->line = line;
}

bool IsFree(const SysMemoryBlock* b) { return (b->flags & SYS_HEAP_FLAG_USED) == 0; }

// The header at cur, reached from prev (kNone for the first), keeps the chain: its next lies above
// it and at most at the end marker on a unit boundary, links agree both ways, and its size fits.
bool HeaderSound(uint32_t cur, uint32_t prev) {
  const SysMemoryBlock* b = At(cur);
  const uint32_t next = b->next;
  if (next <= cur || next > g_end || (next - g_top) % SYS_HEAP_UNIT != 0) return false;
  if (At(next)->prev != cur) return false;
  if (uint64_t{b->size} * SYS_HEAP_UNIT > next - cur) return false;
  return prev == kNone ? cur == g_top : b->prev == prev;
}

// The header at cur, found by the index, keeps the chain with both its neighbours: its next is a header
// above it that links back, its size fits, and (unless it is the first) its previous is a header below
// it whose next is cur and whose size fits. What a change touches is checked this way before it is made.
bool Linked(uint32_t cur) {
  const SysMemoryBlock* b = At(cur);
  const uint32_t next = b->next;
  if (next <= cur || !IsHead(next) || At(next)->prev != cur) return false;
  if (uint64_t{b->size} * SYS_HEAP_UNIT > next - cur) return false;
  if (cur == g_top) return true;
  const uint32_t prev = b->prev;
  if (prev >= cur || !IsHead(prev)) return false;
  const SysMemoryBlock* p = At(prev);
  return p->next == cur && uint64_t{p->size} * SYS_HEAP_UNIT <= cur - prev;
}

void ReportBroken(uint32_t header, const char* what, const char* name, int line) {
  const std::string text = SysFormatString(" memory header broken.\n error memory %s. [$%08x:%s,%d]\n",
                                           what, header, name, line);
  SYS_ASSERT_FAIL(kSource, text.c_str());
}

// The offset of the block header at host address h, kNone unless a header of the chain starts there
// (the end marker is not a block).
uint32_t HeadAt(uintptr_t h) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(g_start);
  if (!g_ready || h < start || h - start >= g_end) return kNone;
  const uint32_t cur = Offset(h);
  return IsHead(cur) ? cur : kNone;
}

// Walks the whole chain; the first damaged header's offset, or kNone when the chain is sound.
uint32_t ChainBrokenAt() {
  uint32_t prev = kNone;
  for (uint32_t cur = g_top; cur != g_end; prev = cur, cur = At(cur)->next) {
    if (!HeaderSound(cur, prev)) return cur;
  }
  return kNone;
}

// Builds the index anew from a sound chain; the first damaged header's offset (nothing changed), or kNone.
uint32_t Reindex() {
  const uint32_t broken = ChainBrokenAt();
  if (broken != kNone) return broken;
  std::fill(g_heads.begin(), g_heads.end(), 0);
  g_free.clear();
  for (uint32_t cur = g_top; cur != g_end; cur = At(cur)->next) {
    MarkHead(cur);
    if (IsFree(At(cur))) g_free.insert(FreeKey(cur, At(cur)->size));
  }
  MarkHead(g_end);
  return kNone;
}

// Carves n units at the start of the free block at cur; the rest becomes a free block that takes in
// a free block after it. False, with nothing changed, when the header after the rest is damaged.
bool CarveLow(uint32_t cur, uint32_t n, const char* name, int line) {
  SysMemoryBlock* b = At(cur);
  const uint32_t oldNext = b->next;
  const uint32_t newNext = cur + n * SYS_HEAP_UNIT;
  const bool absorb = newNext != oldNext && oldNext != g_end && IsFree(At(oldNext));
  if (absorb && !HeaderSound(oldNext, cur)) return false;
  g_free.erase(FreeKey(cur, b->size));
  b->size = n;
  b->next = newNext;
  MarkUsed(b, name, line);
  if (newNext == oldNext) return true;
  SysMemoryBlock* rest = At(newNext);
  rest->prev = cur;
  rest->next = oldNext;
  rest->size = (oldNext - newNext) / SYS_HEAP_UNIT;
  rest->flags = 0;
  MarkHead(newNext);
  At(oldNext)->prev = newNext;
  if (absorb) {
    const SysMemoryBlock* following = At(oldNext);
    g_free.erase(FreeKey(oldNext, following->size));
    ClearHead(oldNext);
    rest->next = following->next;
    rest->size += following->size;
    At(rest->next)->prev = newNext;
  }
  g_free.insert(FreeKey(newNext, rest->size));
  return true;
}

// Carves n units at the end of the free block at cur, or takes it whole when it is n units.
// Returns the offset of the used header.
uint32_t CarveHigh(uint32_t cur, uint32_t n, const char* name, int line) {
  SysMemoryBlock* b = At(cur);
  g_free.erase(FreeKey(cur, b->size));
  if (b->size == n) {
    MarkUsed(b, name, line);
    return cur;
  }
  const uint32_t h = cur + (b->size - n) * SYS_HEAP_UNIT;
  SysMemoryBlock* nb = At(h);
  nb->prev = cur;
  nb->next = b->next;
  nb->size = n;
  MarkUsed(nb, name, line);
  MarkHead(h);
  At(b->next)->prev = h;
  b->size -= n;
  b->next = h;
  g_free.insert(FreeKey(cur, b->size));
  return h;
}

// Frees the used block at cur (sound, reached from prev) and merges it with free neighbours.
// Returns the offset of the free block that now holds it, or kNone with nothing changed when the
// header after its free neighbour is damaged.
uint32_t FreeAt(uint32_t cur, uint32_t prev) {
  SysMemoryBlock* b = At(cur);
  const uint32_t next = b->next;
  const bool absorbNext = next != g_end && IsFree(At(next));
  if (absorbNext && !HeaderSound(next, cur)) return kNone;
  b->flags &= ~uint32_t{SYS_HEAP_FLAG_USED};
  if (absorbNext) {
    const SysMemoryBlock* n = At(next);
    g_free.erase(FreeKey(next, n->size));
    ClearHead(next);
    b->size += n->size;
    b->next = n->next;
    At(b->next)->prev = cur;
  }
  if (cur != g_top && IsFree(At(prev))) {
    SysMemoryBlock* p = At(prev);
    g_free.erase(FreeKey(prev, p->size));
    ClearHead(cur);
    p->size += b->size;
    p->next = b->next;
    At(p->next)->prev = prev;
    g_free.insert(FreeKey(prev, p->size));
    return prev;
  }
  g_free.insert(FreeKey(cur, b->size));
  return cur;
}

std::string HeaderDump(uintptr_t h) {
  // Only a header inside the region is read.
  const uintptr_t start = reinterpret_cast<uintptr_t>(g_start);
  if (!g_start || h < start || h - start > g_regionSize || g_regionSize - (h - start) < 12) return {};
  uint32_t words[3];
  std::memcpy(words, reinterpret_cast<const void*>(h), sizeof words);
  return SysFormatString(
      " ******** memory header dump ********\n prev. addr:0x%08x  next addr:0x%08x\n"
      " size      :0x%08x (- header byte(0x%02x))\n",
      words[0], words[1], words[2] * SYS_HEAP_UNIT, SYS_HEAP_UNIT);
}

// Frees every used block, or every used block without the lock bit.
void FreeEvery(bool all, const char* name, int line) {
  if (!g_ready) return;
  uint32_t prev = kNone;
  for (uint32_t cur = g_top; cur != g_end;) {
    if (!HeaderSound(cur, prev)) {
      ReportBroken(cur, "free", NameOr(name), line);
      return;
    }
    SysMemoryBlock* b = At(cur);
    if (!IsFree(b) && (all || (b->flags & SYS_HEAP_FLAG_LOCKED) == 0)) {
      if (all) b->flags &= ~uint32_t{SYS_HEAP_FLAG_LOCKED};
      const uint32_t merged = FreeAt(cur, prev);
      if (merged == kNone) {
        ReportBroken(b->next, "free", NameOr(name), line);
        return;
      }
      prev = merged;
      cur = At(merged)->next;
    } else {
      prev = cur;
      cur = b->next;
    }
  }
}

// Sums the units of the blocks whose flags pass the test; counts every block.
template <typename Test>
uint32_t Total(Test test) {
  g_count = 0;
  if (!g_ready) return 0;
  uint32_t units = 0;
  uint32_t prev = kNone;
  for (uint32_t cur = g_top; cur != g_end && HeaderSound(cur, prev); prev = cur, cur = At(cur)->next) {
    ++g_count;
    if (test(At(cur)->flags)) units += At(cur)->size;
  }
  return units * SYS_HEAP_UNIT;
}

uint32_t SetLock(void* address, bool lock) {
  if (!g_ready || !address) return SYS_HEAP_FREE_FAILED;
  const uint32_t cur = HeadAt(reinterpret_cast<uintptr_t>(address) - SYS_HEAP_HEADER);
  if (cur == kNone || IsFree(At(cur))) return SYS_HEAP_FREE_FAILED;
  SysMemoryBlock* b = At(cur);
  if (lock) {
    b->flags |= SYS_HEAP_FLAG_LOCKED;
  } else {
    b->flags &= ~uint32_t{SYS_HEAP_FLAG_LOCKED};
  }
  return b->flags;
}

// The name a listing shows: none for a free block or one too small to hold a name.
bool ShowsName(const SysMemoryBlock* b, uint32_t cur) {
  return b->flags != 0 && cur != g_end && b->size >= SYS_HEAP_HEADER_UNITS && b->name[0] != '\0';
}

}  // namespace

int SysHeapInit(void* start, uint32_t size) {
  const uint32_t units = size / SYS_HEAP_UNIT + (size % SYS_HEAP_UNIT != 0);
  // The first block needs at least one unit beside the end marker's.
  if (!start || units < 4) {
    g_ready = false;
    return 0;
  }
  g_start = static_cast<uint8_t*>(start);
  g_regionSize = size;
  g_top = 0;
  g_end = (units - 2) * SYS_HEAP_UNIT;
  SysMemoryBlock* end = At(g_end);
  end->prev = g_top;
  end->next = 0;
  end->size = 0;
  end->flags = 0;
  SysMemoryBlock* first = At(g_top);
  first->prev = kFirstPrev;
  first->next = g_end;
  first->size = units - 3;
  first->flags = 0;
  g_heads.assign((units + 63) / 64, 0);
  MarkHead(g_top);
  MarkHead(g_end);
  g_free.clear();
  g_free.insert(FreeKey(g_top, first->size));
  g_count = 0;
  g_ready = true;
  return 1;
}

int SysHeapReset() {
  g_ready = false;
  g_top = g_end = 0;
  g_heads.clear();
  g_free.clear();
  return 0;
}

void* SysHeapAlloc(uint32_t size, int mode, const char* name, int line) {
  name = NameOr(name);
  if (size == 0) {
    const std::string text = SysFormatString(" now malloc size is zero.[%s,%d]\n", name, line);
    SYS_ASSERT_FAIL(kSource, text.c_str());
    return nullptr;
  }
  if (!g_ready) return nullptr;
  const uint32_t n = size / SYS_HEAP_UNIT + (size % SYS_HEAP_UNIT != 0) + SYS_HEAP_HEADER_UNITS;
  uint32_t chosen = kNone;

  if (mode == SYS_HEAP_FROM_TOP) {
    uint32_t cur = At(g_end)->prev;
    uint32_t from = g_end;
    for (;;) {
      // Walking down: each previous lies below the header it was read from and links back to it.
      if (cur < g_top || cur >= from || (cur - g_top) % SYS_HEAP_UNIT != 0 || At(cur)->next != from ||
          uint64_t{At(cur)->size} * SYS_HEAP_UNIT > from - cur) {
        ReportBroken(from, "alloc", name, line);
        return nullptr;
      }
      if (IsFree(At(cur)) && At(cur)->size >= n) {
        chosen = cur;
        break;
      }
      if (cur == g_top) break;
      from = cur;
      cur = At(cur)->prev;
    }
    if (chosen == kNone) return nullptr;
    const uint32_t h = CarveHigh(chosen, n, name, line);
    return reinterpret_cast<uint8_t*>(At(h)) + SYS_HEAP_HEADER;
  }

  if (mode == SYS_HEAP_BEST_FIT) {
    // The smallest free block that holds n units, the lowest on equal sizes. A header that no longer
    // says what the index does (a size or flags written from outside) has the index built anew from
    // the chain, which then decides as a walk would.
    for (int pass = 0;; ++pass) {
      const auto it = g_free.lower_bound(FreeKey(0, n));
      if (it == g_free.end()) {
        // Nothing fits: the chain is walked whole, so that a damaged one is reported, not taken for a
        // full heap.
        const uint32_t broken = ChainBrokenAt();
        if (broken != kNone) ReportBroken(broken, "alloc", name, line);
        return nullptr;
      }
      chosen = static_cast<uint32_t>(*it);
      const SysMemoryBlock* b = At(chosen);
      if (pass == 0 && (!IsFree(b) || b->size != static_cast<uint32_t>(*it >> 32))) {
        const uint32_t broken = Reindex();
        if (broken == kNone) continue;
        ReportBroken(broken, "alloc", name, line);
        return nullptr;
      }
      if (!Linked(chosen)) {
        ReportBroken(chosen, "alloc", name, line);
        return nullptr;
      }
      break;
    }
  } else {
    uint32_t prev = kNone;
    for (uint32_t cur = g_top; cur != g_end; prev = cur, cur = At(cur)->next) {
      if (!HeaderSound(cur, prev)) {
        ReportBroken(cur, "alloc", name, line);
        return nullptr;
      }
      const SysMemoryBlock* b = At(cur);
      if (IsFree(b) && b->size >= n) {
        chosen = cur;
        break;
      }
    }
    if (chosen == kNone) return nullptr;
  }
  if (!CarveLow(chosen, n, name, line)) {
    ReportBroken(At(chosen)->next, "alloc", name, line);
    return nullptr;
  }
  return reinterpret_cast<uint8_t*>(At(chosen)) + SYS_HEAP_HEADER;
}

uint32_t SysHeapFree(void* address, const char* name, int line) {
  name = NameOr(name);
  const uintptr_t h = reinterpret_cast<uintptr_t>(address) - SYS_HEAP_HEADER;
  const uint32_t cur = HeadAt(h);
  if (cur == kNone || IsFree(At(cur))) {
    const char* format = cur == kNone ? " bad memory address. not free. 0x%08x[%s,%d]\n"
                                      : " bad memory address. not free. 0x%08x[%s, %d]\n";
    const std::string text = SysFormatString(format, Offset(h), name, line) + HeaderDump(h);
    SYS_ASSERT_FAIL(kSource, text.c_str());
    return SYS_HEAP_FREE_FAILED;
  }
  if (!Linked(cur)) {
    ReportBroken(cur, "free", name, line);
    return SYS_HEAP_FREE_FAILED;
  }
  if (FreeAt(cur, At(cur)->prev) == kNone) {
    ReportBroken(At(cur)->next, "free", name, line);
    return SYS_HEAP_FREE_FAILED;
  }
  return 0;
}

void SysHeapFreeUnlocked(const char* name, int line) { FreeEvery(false, name, line); }

void SysHeapFreeAll(const char* name, int line) { FreeEvery(true, name, line); }

uint32_t SysHeapLock(void* address) { return SetLock(address, true); }

uint32_t SysHeapUnlock(void* address) { return SetLock(address, false); }

void* SysHeapAllocLocked(uint32_t size, int mode, const char* name, int line) {
  void* p = SysHeapAlloc(size, mode, name, line);
  if (p) SysHeapLock(p);
  return p;
}

uint32_t SysHeapFreeLocked(void* address, const char* name, int line) {
  SysHeapUnlock(address);
  return SysHeapFree(address, name, line);
}

uint32_t SysHeapUsedBytes() { return Total([](uint32_t f) { return (f & 3) == SYS_HEAP_FLAG_USED; }); }

uint32_t SysHeapLockedBytes() { return Total([](uint32_t f) { return (f & 3) == 3; }); }

uint32_t SysHeapFreeBytes() { return Total([](uint32_t f) { return f == 0; }); }

void SysHeapPrintBlock(void* address) {
  SysMemoryBlock* b = SysHeapHeaderOf(address);
  if (!b || b == SysHeapEndBlock()) return;
  const uint32_t cur = SysHeapOffsetOf(b);
  if (b->name[0] != '\0') {
    std::printf("now[%2x] : %08x prev:%08x next:%08x size:%08x FileName[%.*s:%6d]\n", b->flags, cur,
                b->prev, b->next, b->size * SYS_HEAP_UNIT, static_cast<int>(SYS_HEAP_NAME_MAX), b->name,
                b->line);
  } else {
    std::printf("now[%2x] : %08x prev:%08x next:%08x size:%08x FileName[Non:     0]\n", b->flags, cur,
                b->prev, b->next, b->size * SYS_HEAP_UNIT);
  }
}

void* SysHeapAllocClear(uint32_t size, const char* name, int line) {
  if (size == 0) return SysHeapAlloc(0, SYS_HEAP_BEST_FIT, name, line);
  void* p = SysHeapAlloc(size, SYS_HEAP_BEST_FIT, name, line);
  if (!p) {
    SysLogPrint("NO-FREE-MEMORY : %d : %s\n", line, NameOr(name));
    if (SysAssert("now != 0", kSource, __LINE__, nullptr)) SysDebugBreak();
    return nullptr;
  }
  std::memset(p, 0, size);
  return p;
}

bool SysHeapDumpTo(const char* path) {
  std::string text;
  char line[256];
  if (g_ready) {
    uint32_t prev = kNone;
    for (uint32_t cur = g_top;; prev = cur, cur = At(cur)->next) {
      const bool sound = cur == g_end || HeaderSound(cur, prev);
      const SysMemoryBlock* b = At(cur);
      const bool named = sound && ShowsName(b, cur);
      std::snprintf(line, sizeof line,
                    "flag:0x%02x now:0x%08x prev:0x%08x next:0x%08x size:%08d FileName:\"%.*s:%06d\"\n",
                    b->flags, cur, b->prev, b->next, static_cast<int>(b->size * SYS_HEAP_UNIT),
                    named ? static_cast<int>(SYS_HEAP_NAME_MAX) : 4, named ? b->name : "none",
                    named ? b->line : 0);
      text += line;
      if (cur == g_end || !sound) break;
    }
  }
  const uint32_t freeBytes = SysHeapFreeBytes();
  std::snprintf(line, sizeof line, "Top:0x%08x End:0x%08x Free:%08d\n", g_top, g_end,
                static_cast<int>(freeBytes));
  text += line;
  DwrFileStream file;
  if (!file.Open(path, DwrFileStream::kModeCreateReadWrite)) return false;
  const bool written = file.Write(text.data(), static_cast<uint32_t>(text.size())) == text.size();
  return file.Close() && written;
}

void SysHeapDump() { SysHeapDumpTo("MemoryRegion.log"); }

void* SysMemoryAlloc(uint32_t size, const char* name, int line) {
  if (size == 0) {
    SysWarnPrint("warn!!...SysMemoryAlloc() : alloc size zero\n");
    return nullptr;
  }
  if (!name) {
    name = "Unknown";
    line = 0;
  }
  void* p = nullptr;
  uint32_t raised = 0;
  if (size <= 0xFFFFFFF0u) {
    raised = (size + 15) & ~uint32_t{15};
    p = SysHeapAlloc(raised, SYS_HEAP_BEST_FIT, name, line);
  }
  if (!p) {
    if (SysAssert("now", kMainSource, kLineAllocNone, nullptr)) SysDebugBreak();
    return nullptr;
  }
  std::memset(p, 0, raised);
  if (reinterpret_cast<uintptr_t>(p) % 16 != 0) {
    if (SysAssert("0", kMainSource, kLineAllocAlign, nullptr)) SysDebugBreak();
  }
  return p;
}

uint32_t SysMemoryFree(void* address) {
  if (!address) {
    SysWarnPrint("warn!!...SysMemoryFree() : free zero address\n");
    return 0;
  }
  return SysHeapFree(address, "01234567", 0);
}

uint32_t SysHeapBlockCount() { return g_count; }

uint8_t* SysHeapRegionStart() { return g_ready ? g_start : nullptr; }

uint32_t SysHeapRegionSize() { return g_ready ? g_regionSize : 0; }

SysMemoryBlock* SysHeapTopBlock() { return g_ready ? At(g_top) : nullptr; }

SysMemoryBlock* SysHeapEndBlock() { return g_ready ? At(g_end) : nullptr; }

SysMemoryBlock* SysHeapBlockAt(uint32_t offset) {
  if (!g_ready || offset > g_end || offset % SYS_HEAP_UNIT != 0) return nullptr;
  return At(offset);
}

SysMemoryBlock* SysHeapHeaderOf(const void* address) {
  if (!g_ready || !address) return nullptr;
  const uintptr_t h = reinterpret_cast<uintptr_t>(address) - SYS_HEAP_HEADER;
  if (h == reinterpret_cast<uintptr_t>(At(g_end))) return At(g_end);
  const uint32_t cur = HeadAt(h);
  return cur == kNone ? nullptr : At(cur);
}

uint32_t SysHeapOffsetOf(const SysMemoryBlock* block) {
  return Offset(reinterpret_cast<uintptr_t>(block));
}
