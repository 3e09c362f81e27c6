// The enemy framework's per-frame cost: EnemyPool::MoveAll of 60 common enemies (set up on a package
// built by code, standing; hunting a player among them; hunting him in the pursuit states, walking,
// running, moving off, looking round, turning and holding; and shot every frame) beside 60 bare
// EnemyBase units and beside the perception's full update of every member; and EmHitTestShot through
// 60 characters beside a brute-force scan of every shape of every character.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "enemy/enemy_packs.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/work_heap.h"

namespace {

constexpr int kUnits = 60;

void Room() {
  worldtest::WorkHeapOnce(64u << 20);
  ModelPoolsSelect(0);
  g_PartPools[0].Init(kUnits * 45);
  g_DataPools[0].Init(kUnits * 20);
  g_EnemyPool.InitRoom(kUnits + 4);
}

enemy_test::Bytes& Pack() { return enemy_test::CommonPackForRun(); }

// Member i of a grid of 1500 steps, set up (its first Move run).
EmCommon* GridMember(int i) {
  EmCommon* u = enemy_test::BuildCommon(Pack(), 0x10, 0);
  u->hp = u->hpMax = 500;
  u->setNumber = static_cast<uint8_t>(i);
  u->position = u->prevPosition = Vec4{static_cast<float>(i % 8) * 1500.0f, 0, static_cast<float>(i / 8) * 1500.0f, 1};
  u->Move();
  return u;
}

void BM_MoveAllCommonEnemies(benchmark::State& state) {
  Room();
  for (int i = 0; i < kUnits; ++i) GridMember(i);
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_MoveAllCommonEnemies);

// 60 hunting members around a player who stands among them: the pool's pass, in which one member a
// frame re-plans its route and target; and the perception's full update of every member, as if each
// re-planned every frame.
std::vector<EmCommon*> Hunters() {
  Room();
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  player->position = Vec4{5250, 0, 5250, 1};
  g_PlayerUnit = player;
  g_SystemWork->game.playerHp = 1000;
  std::vector<EmCommon*> members;
  for (int i = 0; i < kUnits; ++i) {
    EmCommon* u = GridMember(i);
    u->StartHunting();
    members.push_back(u);
  }
  return members;
}

void BM_MoveAllHuntingEnemies(benchmark::State& state) {
  Hunters();
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * kUnits);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllHuntingEnemies);

// The hunters put into the pursuit states in turn; they go on from there on their own.
void BM_MoveAllPursuingEnemies(benchmark::State& state) {
  static const uint8_t kStates[] = {16, 17, 18, 20, 21, 27};
  int i = 0;
  for (EmCommon* u : Hunters()) EmSetMove(u, kStates[i++ % 6]);
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * kUnits);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllPursuingEnemies);

void BM_TargetUpdateEveryMember(benchmark::State& state) {
  const std::vector<EmCommon*> members = Hunters();
  for (auto _ : state)
    for (EmCommon* u : members) {
      u->aiFlags |= EM_AI_LINK_TRACKING;  // the full update
      EmCommonUpdateTarget(u);
    }
  state.SetItemsProcessed(state.iterations() * kUnits);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_TargetUpdateEveryMember);

// The 60 hunting members each shot in the body every frame (hit points enough to live): the pool's
// pass with the hit intake, the choosers and the flinch states.
void BM_MoveAllShotEnemies(benchmark::State& state) {
  const std::vector<EmCommon*> members = Hunters();
  for (EmCommon* u : members) u->hp = u->hpMax = 30000;
  const Vec4 from{5250, 1000, 5250, 1};
  for (auto _ : state) {
    for (EmCommon* u : members) {
      u->hp = 30000;
      EmHitSet(&u->hitRecord, 0, 0, 2, &from, 0, &u->hitShape);
    }
    g_EnemyPool.MoveAll();
  }
  state.SetItemsProcessed(state.iterations() * kUnits);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllShotEnemies);

void BM_MoveAllBareUnits(benchmark::State& state) {
  Room();
  for (int i = 0; i < kUnits; ++i) g_EnemyPool.Create(EM_ID_PLACEHOLDER);
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_MoveAllBareUnits);

// 60 characters with eleven capsules each (the common family's shapes on their own frame), and 256
// random shots through the room.
struct Shots {
  std::vector<EnemyBase*> units;
  std::vector<Vec4> from, to;
};

Shots& TheShots() {
  static Shots s = [] {
    Room();
    Shots shots;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> spot(-8000.0f, 8000.0f);
    static HitShape extra[kUnits][10];
    for (int i = 0; i < kUnits; ++i) {
      auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
      u->id = 0x10;
      u->hp = 100;
      u->position = Vec4{spot(rng), 0, spot(rng), 1};
      u->CalcMatrix();
      HitShapeInit(u, 0, 1500, 0, 160, 110, 0, HIT_SHAPE_ACTIVE);
      for (int k = 0; k < 10; ++k)
        HitShapeAdd(u, &extra[i][k], (k % 3 - 1) * 150.0f, 100.0f * k, 0, 150, 300, 0, HIT_SHAPE_ACTIVE);
      shots.units.push_back(u);
    }
    for (int q = 0; q < 256; ++q) {
      shots.from.push_back(Vec4{spot(rng), 800, spot(rng), 1});
      shots.to.push_back(Vec4{spot(rng), 800, spot(rng), 1});
    }
    return shots;
  }();
  return s;
}

void BM_HitTestShot(benchmark::State& state) {
  Shots& s = TheShots();
  EmHit hits[EM_SHOT_LIST_SIZE];
  size_t q = 0;
  for (auto _ : state) {
    Vec4 point, normal;
    uint32_t wall = 0;
    benchmark::DoNotOptimize(
        EmHitTestShot(&s.from[q], &s.to[q], hits, 20, EM_SHOT_LIST_SIZE, &point, &normal, &wall, 5, 0));
    q = (q + 1) % s.from.size();
  }
}
BENCHMARK(BM_HitTestShot);

// Every shape of every character, nearest contact kept, without the aim-frame filter or the order.
void BM_HitTestShotBruteForce(benchmark::State& state) {
  Shots& s = TheShots();
  size_t q = 0;
  for (auto _ : state) {
    int count = 0;
    for (EnemyBase* u : s.units)
      for (HitShape* h = &u->hitShape; h; h = h->next) {
        Vec4 a, b, p;
        float r = 0.0f;
        if (EmShapeEnds(u, h, &a, &b, &r) && EmSegHitsCapsule(&s.from[q], &s.to[q], &a, &b, &p, r)) ++count;
      }
    benchmark::DoNotOptimize(count);
    q = (q + 1) % s.from.size();
  }
}
BENCHMARK(BM_HitTestShotBruteForce);

}  // namespace
