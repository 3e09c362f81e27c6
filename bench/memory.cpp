// Allocation and free at the game's size pattern: many small blocks of tens to a few hundred bytes,
// some of tens of KB, a few of MBs, freed in mixed order, then the rest freed as at a room change.
// The same sequence runs through the work-memory heap (bare beside glibc malloc, and through the
// zero-filling wrappers beside glibc calloc), through the memory areas, and through glibc.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "console/sys_assert.h"
#include "console/sys_memory.h"
#include "prog/runtime/memory/main_mem.h"

namespace {

constexpr uint32_t kWork = 0x3000000;  // the game's 48 MB work memory
constexpr uint64_t kLiveBytesCap = 24u << 20;

struct Op {
  bool alloc;
  uint32_t size;  // alloc: bytes
  uint32_t slot;  // the block's slot, given at its alloc and named again at its free
};

struct Sequence {
  std::vector<Op> ops;
  uint32_t slots = 0;
};

uint32_t PatternSize(std::mt19937& rng) {
  const uint32_t r = rng() % 1000;
  if (r < 800) return 16 + rng() % 385;            // tens to a few hundred bytes
  if (r < 850) return 400 + rng() % 3600;          // a few KB
  if (r < 995) return 10000 + rng() % 70000;       // tens of KB
  return (1u << 20) + rng() % (2u << 20);          // 1 to 3 MB
}

// 'steps' allocations or frees with at most 'maxLive' blocks alive, then every block left freed.
Sequence MakeSequence(uint32_t steps, uint32_t maxLive) {
  Sequence s;
  std::mt19937 rng(2024);
  std::vector<std::pair<uint32_t, uint32_t>> live;  // slot, size
  uint64_t liveBytes = 0;
  for (uint32_t i = 0; i < steps; ++i) {
    const bool grow = live.empty() || (live.size() < maxLive && rng() % 100 < 55);
    const uint32_t size = grow ? PatternSize(rng) : 0;
    if (grow && liveBytes + size <= kLiveBytesCap) {
      s.ops.push_back({true, size, s.slots});
      live.emplace_back(s.slots++, size);
      liveBytes += size;
      continue;
    }
    if (live.empty()) continue;
    // Mixed order: mostly any block, sometimes the newest.
    const size_t k = rng() % 4 == 0 ? live.size() - 1 : rng() % live.size();
    s.ops.push_back({false, 0, live[k].first});
    liveBytes -= live[k].second;
    live[k] = live.back();
    live.pop_back();
  }
  for (const auto& [slot, size] : live) s.ops.push_back({false, 0, slot});
  return s;
}

int IgnoreAssert(const char*, const char*) { return 5; }

uint8_t* WorkMemory() {
  static uint8_t* work = [] {
    SysAssertSetHandler(IgnoreAssert);
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(64, kWork));
    std::memset(p, 0, kWork);
    return p;
  }();
  return work;
}

template <typename Alloc, typename Free>
void Run(benchmark::State& state, Alloc alloc, Free release) {
  const Sequence seq = MakeSequence(20000, static_cast<uint32_t>(state.range(0)));
  std::vector<void*> blocks(seq.slots);
  for (auto _ : state) {
    for (const Op& op : seq.ops) {
      if (op.alloc) {
        blocks[op.slot] = alloc(op.size);
        benchmark::DoNotOptimize(blocks[op.slot]);
      } else {
        release(blocks[op.slot]);
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * seq.ops.size()));
}

void BM_SysMemory(benchmark::State& state) {
  SysHeapInit(WorkMemory(), kWork);
  Run(state, [](uint32_t n) { return SysMemoryAlloc(n, "bench", 1); },
      [](void* p) { SysMemoryFree(p); });
  SysHeapReset();
}

// The heap itself, without the wrapper's zero-fill: against glibc malloc.
void BM_SysHeap(benchmark::State& state) {
  SysHeapInit(WorkMemory(), kWork);
  Run(state, [](uint32_t n) { return SysHeapAlloc(n, SYS_HEAP_BEST_FIT, "bench", 1); },
      [](void* p) { SysHeapFree(p, "bench", 1); });
  SysHeapReset();
}

void BM_MemArea(benchmark::State& state) {
  SysHeapInit(WorkMemory(), kWork);
  MemSystemClear();
  MemBootMap();
  MemAreaMove(0, 1);
  MemSetArea(1);
  Run(state, [](uint32_t n) { return MemAlloc(n, nullptr, 0, 0, MEM_AREA_CURRENT, 16); },
      [](void* p) { MemFree(p); });
  MemSystemClear();
  SysHeapReset();
}

void BM_GlibcMalloc(benchmark::State& state) {
  Run(state, [](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

// glibc with the same zero-fill the work-memory wrappers do.
void BM_GlibcCalloc(benchmark::State& state) {
  Run(state, [](uint32_t n) { return std::calloc(1, n); }, [](void* p) { std::free(p); });
}

// Live blocks at most: the walks of the work-memory heap grow with them.
#define PATTERN_ARGS ->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SysHeap) PATTERN_ARGS;
BENCHMARK(BM_SysMemory) PATTERN_ARGS;
BENCHMARK(BM_MemArea) PATTERN_ARGS;
BENCHMARK(BM_GlibcMalloc) PATTERN_ARGS;
BENCHMARK(BM_GlibcCalloc) PATTERN_ARGS;

// A room change: many blocks of one area released at once, against freeing them one by one.
void BM_AreaFreeAll(benchmark::State& state) {
  SysHeapInit(WorkMemory(), kWork);
  MemSystemClear();
  MemBootMap();
  MemAreaDefine(3, 0x100000, 0x100000);
  MemSetArea(3);
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(7);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) MemAlloc(16 + rng() % 385, nullptr, 0, 0, MEM_AREA_CURRENT, 16);
    MemAreaFreeAll(3);
  }
  state.SetItemsProcessed(state.iterations() * n);
  MemSystemClear();
  SysHeapReset();
}
BENCHMARK(BM_AreaFreeAll)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
