// The trigger-area pass of a full room: 256 presence areas on a grid against 62 characters (the player
// and 61 others), beside a brute-force test of every (area, character) pair. The run first checks that
// both find the same hits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/unit_refs.h"
#include "scenario/scene_builders.h"
#include "scenario/scene_room.h"
#include "world/work_heap.h"

namespace {

// Builds one fixed room on first use and times two ways of finding which characters stand in which
// areas. Both benchmarks share that room through TheRoom. PassHits collects the presence lists as
// AreaUpdate leaves them, while BruteHits tests the shapes directly; both return sets of area id
// and unit, so the order of discovery cannot affect the comparison. A mismatch or an empty result
// aborts before the area pass is timed.
constexpr int kAreas = 256, kCharacters = 62, kGrid = 16;
// Neighbouring centres lie 2000 apart and two radii make 1400, so gaps remain where a character
// hits nothing.
constexpr float kSpacing = 2000.0f, kRadius = 700.0f;

struct Room {
  std::vector<uint8_t> block;
  std::vector<ModelObject*> units;
};

Room& TheRoom() {
  static Room room = [] {
    Room r;
    worldtest::WorkHeapOnce(32u << 20);
    scene_test::RoomPools(64, 4, 16, 4);
    std::vector<scene_test::AreaDef> defs;
    for (int i = 0; i < kAreas; ++i) {
      scene_test::AreaDef s;
      // Eight bits hold exactly the ids 0 to 255; a larger kAreas would wrap and merge the hits of
      // different areas.
      s.id = static_cast<uint8_t>(i);
      s.priority = static_cast<uint8_t>(i % 16);
      s.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS;
      // Area 35 is column 3, row 2: x 6000, z 4000.
      s.x = (i % kGrid) * kSpacing, s.z = (i / kGrid) * kSpacing, s.radius = kRadius;
      s.base = -500.0f, s.height = 2000.0f;
      defs.push_back(s);
    }
    r.block = scene_test::AreaBlock(false, defs);
    AreaBuild(r.block.data(), static_cast<uint32_t>(r.block.size()), nullptr, 0);
    std::srand(7);
    for (int n = 0; n < kCharacters; ++n) {
      auto* e = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
      e->id = n == 0 ? EM_ID_PLAYER : 0x10;
      e->hp = 100;
      e->flags |= UNIT_LIVE | UNIT_DATA_BOUND | UNIT_ACTIVE;
      // A remainder of 165 gives 165 * 2000 / 20 = 16500; coordinates run from 0 to 31900 in steps
      // of 100.
      const Vec4 at{(std::rand() % (kGrid * 20)) * kSpacing / 20.0f, 0.0f,
                    (std::rand() % (kGrid * 20)) * kSpacing / 20.0f, 1.0f};
      ModelSetPos(e, &at);
      e->Update();
      if (n == 0) g_PlayerUnit = e;
      r.units.push_back(e);
    }
    return r;
  }();
  return room;
}

using Hits = std::set<std::pair<int, const ModelObject*>>;

Hits PassHits() {
  AreaUpdate();
  Hits hits;
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a))
    for (const ModelObject* u : a->presence)
      if (u) hits.insert({AreaId(a), u});
  return hits;
}

// Walks the areas before it touches TheRoom, so the caller must have built the room first.
Hits BruteHits() {
  Hits hits;
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    const AreaShape s = AreaShapeOf(a);
    for (const ModelObject* u : TheRoom().units) {
      const Vec4 body{u->position.x, u->position.y + 250.0f, u->position.z, 1.0f};
      if (AreaShapeContains(&s, &body)) hits.insert({AreaId(a), u});
    }
  }
  return hits;
}

void BM_AreaUpdate256Areas62Characters(benchmark::State& state) {
  TheRoom();
  const Hits pass = PassHits(), brute = BruteHits();
  if (pass != brute || pass.empty()) {
    std::fprintf(stderr, "the area pass found %zu hits, every pair %zu\n", pass.size(), brute.size());
    std::abort();
  }
  for (auto _ : state) AreaUpdate();
  state.counters["hits"] = static_cast<double>(pass.size());
}
BENCHMARK(BM_AreaUpdate256Areas62Characters);

// Each iteration makes 256 * 62 = 15,872 shape tests and also fills a set, a cost the AreaUpdate
// loop does not have.
void BM_EveryPairBruteForce(benchmark::State& state) {
  TheRoom();
  for (auto _ : state) benchmark::DoNotOptimize(BruteHits());
}
BENCHMARK(BM_EveryPairBruteForce);

}  // namespace
