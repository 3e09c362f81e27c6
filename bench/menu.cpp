// The inventory's heavier paths: a pickup placed into a filling case (the grid is built from the
// placed entries at each call), the save block written and read back, the drop of every unplaced
// entry from a full inventory (each removal re-equips), and the map's floor-mesh search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kbn/kbn_endian.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_map.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/boot/main.h"

namespace {

bool Ready() {
  static const bool made = [] {
    SysPs2MemoryInit();
    MemSystemClear();
    MemBootMap();
    g_SystemWork->game.difficultyMode = 3;
    return ItemInventoryInit();
  }();
  return made;
}

constexpr uint8_t kLargestCase = 3;

// Pickups of a firearm (item 35) into the largest case, from empty until it is full.
void BM_CaseAutoPlaceUntilFull(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no inventory");
  int64_t placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ItemInventoryClear();
    state.ResumeTiming();
    while (CaseAutoPlace(35, 1, kLargestCase)) ++placed;
  }
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(placed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CaseAutoPlaceUntilFull)->Unit(benchmark::kMicrosecond);

// Every slot filled, alternately firearms and ammunition.
void FillEverySlot() {
  ItemInventoryClear();
  for (uint32_t i = 0; i < ITEM_SLOTS; ++i) ItemAdd(i % 2 ? 4 : 35, 1);
  ItemEquip(ItemEntryAt(0));
}

void BM_ItemSaveAndLoad(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no inventory");
  FillEverySlot();
  std::vector<uint8_t> block(ITEM_SAVE_SIZE);
  for (auto _ : state) {
    ItemSave(block.data());
    ItemLoad(block.data());
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ITEM_SAVE_SIZE);
}
BENCHMARK(BM_ItemSaveAndLoad)->Unit(benchmark::kMicrosecond);

void BM_ItemDropUnplacedFromAFullInventory(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no inventory");
  for (auto _ : state) {
    state.PauseTiming();
    FillEverySlot();
    state.ResumeTiming();
    ItemDropUnplaced(nullptr);
  }
}
BENCHMARK(BM_ItemDropUnplacedFromAFullInventory)->Unit(benchmark::kMicrosecond);

// A floor of n x n squares (two triangles each) over 100-unit cells, and its map twin.
std::vector<uint8_t> Floor(int n, float lift) {
  std::vector<uint8_t> m(4 + static_cast<size_t>(n) * n * 2 * 36);
  KbnStoreU32(m.data(), static_cast<uint32_t>(n * n * 2));
  uint8_t* at = m.data() + 4;
  const auto put = [&at](float x, float y, float z) {
    for (float f : {x, y, z}) {
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      KbnStoreU32(at, bits);
      at += 4;
    }
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float x = i * 100.0f, z = j * 100.0f;
      put(x, lift, z), put(x + 100, lift, z), put(x, lift, z + 100);
      put(x + 100, lift, z), put(x + 100, lift, z + 100), put(x, lift, z + 100);
    }
  return m;
}

void BM_MapFloorPosition(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<uint8_t> world = Floor(n, 0.0f), map = Floor(n, 50.0f);
  Vec4 out{};
  for (auto _ : state)
    benchmark::DoNotOptimize(SsMapFloorPosition(world.data(), static_cast<uint32_t>(world.size()), map.data(),
                                                static_cast<uint32_t>(map.size()), n * 50.0f, 0.0f, n * 50.0f,
                                                1000.0f, 1000.0f, &out));
  state.counters["triangles"] = n * n * 2;
}
BENCHMARK(BM_MapFloorPosition)->Arg(8)->Arg(32);

}  // namespace
