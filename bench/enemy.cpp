// The enemy framework's per-frame cost: EnemyPool::MoveAll of n common enemies (set up on a package
// built by code, standing; hunting a player among them; hunting him in the pursuit states, walking,
// running, moving off, looking round, turning and holding; in the attack states; shot every frame; and
// carrying out orders) beside n bare EnemyBase units, the push-apart passes alone and the perception's
// full update of every member; and EmHitTestShot through n characters beside a brute-force scan of
// every shape of every character.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "enemy/enemy_packs.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/seg_hits.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/work_heap.h"

namespace {

// Every count benchmark runs at these counts (its argument), so its growth shows beside its cost.
void Counts(benchmark::internal::Benchmark* b) { b->Arg(15)->Arg(60)->Arg(240)->ArgNames({"n"}); }

void Room(int units) {
  worldtest::WorkHeapOnce(64u << 20);
  ModelPoolsSelect(0);
  g_PartPools[0].Init(units * 45);
  g_DataPools[0].Init(units * 20);
  g_EnemyPool.InitRoom(units + 4);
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
  const int units = static_cast<int>(state.range(0));
  Room(units);
  for (int i = 0; i < units; ++i) GridMember(i);
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveAllCommonEnemies)->Apply(Counts);

// The same pass for an instruction count (callgrind --toggle-collect='*CountedPasses*'): 40 frames to
// settle, then 960 member updates at every count, so the counts per member update compare directly.
[[gnu::noinline]] void CountedPasses(int frames) {
  for (int f = 0; f < frames; ++f) g_EnemyPool.MoveAll();
}

void BM_MoveAllCommonEnemiesCounted(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Room(units);
    for (int i = 0; i < units; ++i) GridMember(i);
    for (int f = 0; f < 40; ++f) g_EnemyPool.MoveAll();
    CountedPasses(960 / units);
  }
  state.SetItemsProcessed(state.iterations() * 960);
}
BENCHMARK(BM_MoveAllCommonEnemiesCounted)->Apply(Counts)->Iterations(1);

// 60 hunting members around a player who stands among them: the pool's pass, in which one member a
// frame re-plans its route and target; and the perception's full update of every member, as if each
// re-planned every frame.
std::vector<EmCommon*> Hunters(int units) {
  Room(units);
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  player->position = Vec4{5250, 0, 5250, 1};
  g_PlayerUnit = player;
  g_SystemWork->game.playerHp = 1000;
  std::vector<EmCommon*> members;
  for (int i = 0; i < units; ++i) {
    EmCommon* u = GridMember(i);
    u->StartHunting();
    members.push_back(u);
  }
  return members;
}

void BM_MoveAllHuntingEnemies(benchmark::State& state) {
  Hunters(static_cast<int>(state.range(0)));
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllHuntingEnemies)->Apply(Counts);

// The hunters put into the pursuit states in turn; they go on from there on their own.
void BM_MoveAllPursuingEnemies(benchmark::State& state) {
  static const uint8_t kStates[] = {16, 17, 18, 20, 21, 27};
  int i = 0;
  for (EmCommon* u : Hunters(static_cast<int>(state.range(0)))) EmSetMove(u, kStates[i++ % 6]);
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllPursuingEnemies)->Apply(Counts);

// The hunters put into the attack states in turn (firearms, blows, heavy swings, the tool swing); they
// go on from there on their own, the player's hit points kept up.
void BM_MoveAllAttackingEnemies(benchmark::State& state) {
  static const uint8_t kStates[] = {33, 34, 35, 38, 39, 40, 41, 42, 43, 44, 45, 47, 109};
  int i = 0;
  for (EmCommon* u : Hunters(static_cast<int>(state.range(0)))) EmSetMove(u, kStates[i++ % (sizeof kStates)]);
  for (auto _ : state) {
    g_SystemWork->game.playerHp = 1000;
    g_EnemyPool.MoveAll();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllAttackingEnemies)->Apply(Counts);

void BM_TargetUpdateEveryMember(benchmark::State& state) {
  const std::vector<EmCommon*> members = Hunters(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (EmCommon* u : members) {
      u->aiFlags |= EM_AI_LINK_TRACKING;  // the full update
      EmCommonUpdateTarget(u);
    }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_TargetUpdateEveryMember)->Apply(Counts);

// The 60 hunting members each shot in the body every frame (hit points enough to live): the pool's
// pass with the hit intake, the choosers and the flinch states.
void BM_MoveAllShotEnemies(benchmark::State& state) {
  const std::vector<EmCommon*> members = Hunters(static_cast<int>(state.range(0)));
  for (EmCommon* u : members) u->hp = u->hpMax = 30000;
  const Vec4 from{5250, 1000, 5250, 1};
  for (auto _ : state) {
    for (EmCommon* u : members) {
      u->hp = 30000;
      EmHitSet(&u->hitRecord, 0, 0, 2, &from, 0, &u->hitShape);
    }
    g_EnemyPool.MoveAll();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllShotEnemies)->Apply(Counts);

// The 60 members each given a script order to a point 40000 off (kind 1: run there, notice nobody),
// carrying it out in sub-state 19 with its checks.
void BM_MoveAllOrderedEnemies(benchmark::State& state) {
  const std::vector<EmCommon*> members = Hunters(static_cast<int>(state.range(0)));
  for (EmCommon* u : members) {
    const Vec4 to{u->position.x + 40000.0f, 0, u->position.z, 1};
    u->OrderGoTo(&to, 1);
    EmSetMove(u, EM_MOVE_GOAL);
  }
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllOrderedEnemies)->Apply(Counts);

// The push-apart alone: every member's pass over the pool, n common members standing 1500 apart (no
// pair within reach), so the cost is every pass visiting every member.
void BM_PushApartEveryMember(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  Room(units);
  std::vector<EmCommon*> members;
  for (int i = 0; i < units; ++i) members.push_back(GridMember(i));
  for (auto _ : state)
    for (EmCommon* u : members) UnitPushApart(u);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PushApartEveryMember)->Apply(Counts);

void BM_MoveAllBareUnits(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  Room(units);
  for (int i = 0; i < units; ++i) g_EnemyPool.Create(EM_ID_PLACEHOLDER);
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveAllBareUnits)->Apply(Counts);

// n characters with eleven capsules each (the common family's shapes on their own frame), and 256
// random shots through the room.
struct Shots {
  std::vector<EnemyBase*> units;
  std::vector<std::array<HitShape, 10>> extra;
  std::vector<Vec4> from, to;
};

void SetUpShots(Shots& shots, int units) {
  Room(units);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> spot(-8000.0f, 8000.0f);
  shots.extra.resize(units);
  for (int i = 0; i < units; ++i) {
    auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    u->id = 0x10;
    u->hp = 100;
    u->position = Vec4{spot(rng), 0, spot(rng), 1};
    u->CalcMatrix();
    HitShapeInit(u, 0, 1500, 0, 160, 110, 0, HIT_SHAPE_ACTIVE);
    for (int k = 0; k < 10; ++k)
      HitShapeAdd(u, &shots.extra[i][k], (k % 3 - 1) * 150.0f, 100.0f * k, 0, 150, 300, 0, HIT_SHAPE_ACTIVE);
    shots.units.push_back(u);
  }
  for (int q = 0; q < 256; ++q) {
    shots.from.push_back(Vec4{spot(rng), 800, spot(rng), 1});
    shots.to.push_back(Vec4{spot(rng), 800, spot(rng), 1});
  }
}

void BM_HitTestShot(benchmark::State& state) {
  Shots s;
  SetUpShots(s, static_cast<int>(state.range(0)));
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
BENCHMARK(BM_HitTestShot)->Apply(Counts);

// Every shape of every character, nearest contact kept, without the aim-frame filter or the order.
void BM_HitTestShotBruteForce(benchmark::State& state) {
  Shots s;
  SetUpShots(s, static_cast<int>(state.range(0)));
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
BENCHMARK(BM_HitTestShotBruteForce)->Apply(Counts);

}  // namespace
