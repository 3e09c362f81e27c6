// The large enemy types' per-frame cost: EnemyPool::MoveAll with the types held in their busiest
// states (each type's units placed by a function of its own), alone and beside 60 common enemies in the
// same room around a player.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/em_bench_room.h"
#include "em/em2c_blocks.h"
#include "em/em_packs.h"
#include "prog/em/em2c.h"
#include "prog/em/em2c_surface.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/work_heap.h"

namespace {

constexpr float kPi = 3.14159265f;

// A room 40,000 wide with a floor at 0 and a ceiling 5000 above it, a player at its middle and room for
// `units`.
void Room(int units) {
  EmBenchRoom(units);
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  for (const em2c_test::Plane& p : {em2c_test::Floor(0), em2c_test::Ceiling(5000)})
    HitObjCreateProc(&HitSysSat, &zero, &still, p.corners, 0, 0, HIT_PROC_PANEL);
}

void Commons(int n) {
  for (int i = 0; i < n; ++i) {
    EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x10, 0);
    if (!u) break;
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(40 + i);
    u->position = u->prevPosition = Vec4{6000.0f * std::sin(a), 0, 6000.0f * std::cos(a), 1};
    u->Move();
  }
}

// ---- Type 0x2C ------------------------------------------------------------------------------------------
// Two crawlers: one crawls on the ceiling (its five surface rays a frame), the other walks at him from
// afar on its gait with its overlay, its second body lurking over him. Each frame puts them back in
// those states where their own exits would take them out.

struct Crawlers {
  Em2c* climber = nullptr;
  Em2c* walker = nullptr;
  Em2c* shell = nullptr;
};

Em2c* Crawler(uint8_t variant, uint8_t set, const Vec4& at) {
  static std::vector<uint8_t> pack = em_test::Em2cPack(30).Slot(7, enemy_test::WalkMotion(60)).Build();
  auto* u = enemy_test::BuildOnPack<Em2c>(pack, Em2cCreate);
  if (!u) return nullptr;
  u->id = Em2c::kType;
  u->variant = variant;
  u->hp = u->hpMax = 600;
  u->setNumber = set;
  u->position = u->prevPosition = at;
  u->CalcMatrix();
  u->Move();
  return u;
}

const Vec4 kClimberAt{0, 5000, -4000, 1}, kWalkerAt{0, 0, 12000, 1};

void Climb(Em2c* u) {
  u->position = u->prevPosition = kClimberAt;
  u->rotation = Vec4{0, 0, 0, 0};
  u->CalcMatrix();
  Em2cTurnBody(u, 'z', kPi);
  u->surfaceNormal = Vec4{0, -1, 0, 0};
  EmSetMoveState(u, EM2C_CRAWL);
}

Crawlers PlaceCrawlers() {
  Crawlers c;
  c.shell = Crawler(1, 1, Vec4{-3000, 0, 0, 1});
  c.climber = Crawler(0, 2, kClimberAt);
  c.walker = Crawler(0, 3, kWalkerAt);
  if (c.climber) Climb(c.climber);
  if (c.walker) EmSetMoveState(c.walker, EM2C_WALK);
  return c;
}

void KeepBusy(Crawlers& c) {
  if (c.climber) {
    c.climber->walkFrames = 0;
    c.climber->stateTimer2 = 100;
    if (c.climber->routine[0] != EM_ROUTINE_NORMAL || c.climber->routine[1] != EM2C_CRAWL) Climb(c.climber);
  }
  if (c.walker) {
    c.walker->walkFrames = 0;
    c.walker->runCooldown = 100;
    if (c.walker->playerDist2 < 36000000.0f || c.walker->routine[1] != EM2C_WALK) {
      c.walker->position = c.walker->prevPosition = kWalkerAt;
      EmSetMoveState(c.walker, EM2C_WALK);
    }
  }
}

void BM_MoveAllCrawlers(benchmark::State& state) {
  Room(8);
  Crawlers c = PlaceCrawlers();
  for (auto _ : state) {
    g_EnemyPool.MoveAll();
    KeepBusy(c);
  }
  state.SetItemsProcessed(state.iterations() * 3);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllCrawlers)->Unit(benchmark::kMicrosecond);

void BM_MoveAllCrawlersBeside60CommonEnemies(benchmark::State& state) {
  Room(70);
  Crawlers c = PlaceCrawlers();
  Commons(60);
  for (auto _ : state) {
    g_EnemyPool.MoveAll();
    KeepBusy(c);
  }
  state.SetItemsProcessed(state.iterations() * 63);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllCrawlersBeside60CommonEnemies)->Unit(benchmark::kMicrosecond);

// ---- The common enemies alone ---------------------------------------------------------------------------

void BM_MoveAll60CommonEnemies(benchmark::State& state) {
  Room(70);
  Commons(60);
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 60);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAll60CommonEnemies)->Unit(benchmark::kMicrosecond);

}  // namespace
