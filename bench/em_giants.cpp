// The giant enemy types' per-frame cost: EnemyPool::MoveAll of two giants of each built giant type in
// their busiest states (on packages built by code, on a floored room around a player), alone and
// beside 60 common enemies in the same pass. The goal is 0.3 ms a frame for the whole pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/em_bench_room.h"
#include "em/em_packs.h"
#include "prog/em/em2b.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/scenario/data/read.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/world/collision/hit_system.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/work_heap.h"

namespace {

// The benchmarks' room, at rank 5.
void Room(int units) {
  EmBenchRoom(units + 4, 400);
  g_SystemWork->game.rank = 5;
  // A last run's units went without their ends: the room's status words start clear, as a room's do.
  SystemWorkClearRoom();
}

Vec4 Ring(int i, int of, float r) {
  const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(of);
  return Vec4{r * std::sin(a), 0, r * std::cos(a), 1};
}

void Commons(int count) {
  for (int i = 0; i < count; ++i) {
    EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x10, 0);
    if (!u) break;
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(10 + i);
    u->position = u->prevPosition = Ring(i, count, 9000.0f);
    u->Move();
  }
}

// ---- Type 0x2B ----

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
  Room(8);
  Run(state, Em2bGiants());
  state.SetItemsProcessed(state.iterations() * 2);
  Em2bLeave();
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllGiants)->Unit(benchmark::kMicrosecond);

void BM_MoveAllGiantsBesideSixtyCommonEnemies(benchmark::State& state) {
  Room(70);
  const Em2bStage giants = Em2bGiants();
  Commons(60);
  Run(state, giants);
  state.SetItemsProcessed(state.iterations() * 62);
  Em2bLeave();
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllGiantsBesideSixtyCommonEnemies)->Unit(benchmark::kMicrosecond);

}  // namespace
