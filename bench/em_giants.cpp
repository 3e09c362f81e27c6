// The large enemy types' per-frame cost: EnemyPool::MoveAll with the types held in their busiest
// states (each type's units placed by a function of its own), alone and beside 60 common enemies in the
// same room around a player. The goal is 0.3 ms a frame for the giants' whole pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/em_bench_room.h"
#include "em/em2c_blocks.h"
#include "em/em_packs.h"
#include "prog/em/em2c.h"
#include "prog/em/em2b.h"
#include "prog/em/em2c_surface.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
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

// ---- Type 0x2B ------------------------------------------------------------------------------------------

// Two giants in room 0x119 with its breakable and pick-up points: one walking to the player in its
// blended walk (two motions a frame, the points ahead tested every frame), the other swinging a pole at
// him (the blow's and the sweep's tests), both with their props, shapes and swinging objects. Every
// 120 frames both are put back in those states, so that the pass measures them and not what follows.
std::vector<uint8_t>& Em2bPackage() {
  static std::vector<uint8_t> pack = em_test::Em2bPack(60).Slot(60, enemy_test::WalkMotion(60)).Build();
  return pack;
}
std::vector<uint8_t>& Em2bPoints() {
  static std::vector<uint8_t> block = em_test::EmiBlock({{-6000, 0, -7000, 0, EM2B_EMI_PICKUP, 0, 0},
                                                         {4000, 0, 4000, 0, EM2B_EMI_BREAKABLE, 0, EM2B_POINT_INTACT},
                                                         {-4000, 0, 4000, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_INTACT},
                                                         {0, 0, 7000, 0, EM2B_EMI_BREAKABLE, 2, EM2B_POINT_INTACT}});
  return block;
}

// The giants' room: a floor at 0 and no ceiling (a giant stands taller than the crawlers' room), the
// pole's unit beside them, at rank 5; the last run's status words cleared, as a room's are.
void GiantRoom(int units) {
  EmBenchRoom(units + 4, 400);
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  HitObjCreateProc(&HitSysSat, &zero, &still, em2c_test::Floor(0).corners, 0, 0, HIT_PROC_PANEL);
  g_SystemWork->game.rank = 5;
  SystemWorkClearRoom();
}

struct Em2bStage {
  Em2b* walker = nullptr;
  Em2b* swinger = nullptr;
  EnemyBase* pole = nullptr;
};

void Em2bRestage(const Em2bStage& s) {
  g_SystemWork->game.playerHp = 1000;
  if (s.walker) {
    s.walker->position = s.walker->prevPosition = Vec4{0, 0, -12000, 1};
    s.walker->rotation.y = 0.0f;
    s.walker->CalcMatrix();
    Em2bTo(s.walker, EM2B_WALK, 10);
  }
  if (s.swinger && s.pole) {
    s.swinger->position = s.swinger->prevPosition = Vec4{0, 0, -4000, 1};
    s.swinger->rotation.y = 0.0f;
    s.swinger->CalcMatrix();
    s.swinger->heldPole.Set(s.pole);
    s.swinger->typeFlags &= ~EM2B_POLE_BROKEN;
    s.swinger->swingPoleTimer = 0;
    Em2bTo(s.swinger, EM2B_POLE_SWING);
  }
}

Em2bStage Em2bGiants() {
  g_SystemWork->game.currentRoom = EM2B_ROOM_ARENA_A;
  std::vector<uint8_t>& points = Em2bPoints();
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(points.data(), static_cast<uint32_t>(points.size()));
  Em2bStage s;
  for (int i = 0; i < 2; ++i) {
    Em2b* u = enemy_test::BuildOnPack<Em2b>(Em2bPackage(), Em2bCreate);
    if (!u) return s;
    u->id = Em2b::kType;
    u->variant = static_cast<uint8_t>(i == 0 ? 3 : 1);  // the three swinging objects; the chain
    u->hp = u->hpMax = 1000;
    u->setNumber = static_cast<uint8_t>(i);
    u->Move();
    (i == 0 ? s.walker : s.swinger) = u;
  }
  // The pole: a pool unit of its id.
  s.pole = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  if (s.pole) {
    s.pole->id = EM2B_POLE_ID;
    s.pole->hp = s.pole->hpMax = 1000;
    s.pole->position = s.pole->prevPosition = Vec4{0, 0, -3000, 1};
    s.pole->CalcMatrix();
  }
  Em2bRestage(s);
  return s;
}

void Em2bLeave() {
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
}

void Run(benchmark::State& state, const Em2bStage& giants) {
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 120 == 0) Em2bRestage(giants);
    g_EnemyPool.MoveAll();
  }
}

void BM_MoveAllGiants(benchmark::State& state) {
  GiantRoom(8);
  Run(state, Em2bGiants());
  state.SetItemsProcessed(state.iterations() * 2);
  Em2bLeave();
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllGiants)->Unit(benchmark::kMicrosecond);

void BM_MoveAllGiantsBesideSixtyCommonEnemies(benchmark::State& state) {
  GiantRoom(70);
  const Em2bStage giants = Em2bGiants();
  Commons(60);
  Run(state, giants);
  state.SetItemsProcessed(state.iterations() * 62);
  Em2bLeave();
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllGiantsBesideSixtyCommonEnemies)->Unit(benchmark::kMicrosecond);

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
