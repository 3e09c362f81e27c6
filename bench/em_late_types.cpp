// The late enemy types' per-frame cost: EnemyPool::MoveAll of each type's units on packages built by
// code, on a floored room around a player, beside 60 common enemies in the same pass (each type's
// units in a function of their own), and the 60 common enemies alone for the comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/em_bench_room.h"
#include "em/em_packs.h"
#include "prog/em/em3a.h"
#include "prog/em/em3b.h"
#include "prog/em/em3c.h"
#include "prog/em/em3f/em3f.h"
#include "prog/em/em3d.h"
#include "prog/em/em4e.h"
#include "prog/em/em4x_variants.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/world/collision/hit_system.h"

namespace {

// A room 40,000 wide with a floor at 0, a player at its middle and room for `units`.
void Room(int units) {
  EmBenchRoom(units);
  const Vec4 c4[4] = {{-20000, 0, -20000, 1}, {20000, 0, -20000, 1}, {20000, 0, 20000, 1}, {-20000, 0, 20000, 1}};
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  HitObjCreateProc(&HitSysSat, &zero, &still, c4, 0, 0, HIT_PROC_PANEL);
}

Vec4 Ring(int i, int of, float radius) {
  const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(of);
  return Vec4{radius * std::sin(a), 0, radius * std::cos(a), 1};
}

// Sixty common enemies on the outer ring.
void PlaceCommon() {
  for (int i = 0; i < 60; ++i) {
    EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x10, 0);
    if (!u) break;
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(i);
    u->position = u->prevPosition = Ring(i, 60, 9000.0f);
    u->Move();
  }
}

// ---- The late common members and the emplacement ----------------------------------------------------------

// Twenty units of the fifteen modules in turn (each module's own package, sub-types by turn), and a gun
// and a cannon awake, on the inner ring.
void PlaceLateMembers() {
  static const uint8_t kIds[] = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
                                 0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4f};
  static const uint8_t kSubTypes[] = {7, 9, 11, 0, 4, 3, 12, 1, 2, 5, 6, 3, 12, 11, 1};
  static std::vector<std::vector<uint8_t>> packs;
  if (packs.empty())
    for (size_t m = 0; m < sizeof kIds; ++m) packs.push_back(em_test::Em4xPack(kIds[m], kSubTypes[m]).Build());
  EmVariantLateSetupSet(Em4xSetup);
  for (int i = 0; i < 20; ++i) {
    const size_t m = static_cast<size_t>(i) % sizeof kIds;
    EmCommon* u = enemy_test::BuildCommon(packs[m], kIds[m], kSubTypes[m]);
    if (!u) break;
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(60 + i);
    u->position = u->prevPosition = Ring(i, 22, 5000.0f);
    u->Move();
  }
  static std::vector<uint8_t> emplacement = em_test::Em4ePack(30).Build();
  for (uint8_t sub : {EM4E_GUN, EM4E_CANNON}) {
    auto* u = enemy_test::BuildOnPack<Em4e>(emplacement, Em4eCreate);
    if (!u) break;
    u->id = Em4e::kType;
    u->variant = sub;
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(80 + sub);
    u->position = u->prevPosition = Ring(20 + sub, 22, 5000.0f);
    u->Move();
    u->placeFlags = EM4E_AWAKE;
    Em4eSetFireTiming(u, 60, 20);
  }
}

void BM_MoveAllLateMembersBesideCommonEnemies(benchmark::State& state) {
  Room(90);
  PlaceCommon();
  PlaceLateMembers();
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 82);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllLateMembersBesideCommonEnemies)->Unit(benchmark::kMicrosecond);

void PlaceType(EnemyBase* u, uint8_t id, uint8_t variant, uint8_t kind, int set, const Vec4& at) {
  if (!u) return;
  u->id = id, u->variant = variant, u->startKind = kind;
  u->hp = u->hpMax = 500;
  u->setNumber = static_cast<uint8_t>(set);
  u->position = u->prevPosition = at;
  u->CalcMatrix();
  u->Move();
}

// ---- Types 0x3A, 0x3B and 0x3D ------------------------------------------------------------------------

// Type 0x3A: the gunship hovering 1900 up and four mines on a ring of 4000, two idle, two dormant
int Place3a() {
  static std::vector<uint8_t> pack = em_test::Em3aPack(30).Build();
  Vec4 up = Ring(0, 1, 8000.0f);
  up.y = 1900.0f;
  PlaceType(enemy_test::BuildOnPack<Em3a>(pack, Em3aCreate), Em3a::kType, 0, 0, 0, up);
  for (int i = 0; i < 4; ++i)
    PlaceType(enemy_test::BuildOnPack<Em3a>(pack, Em3aCreate), Em3a::kType, EM3A_VARIANT_MINE,
          i < 2 ? EM3A_KIND_IDLE : 0, 1 + i, Ring(i, 4, 4000.0f));
  return 5;
}

// Types 0x3B and 0x3D: the machine running (its flag bit 0 set), two charges, 0x3D idling
int Place3b3d() {
  static std::vector<uint8_t> machine = em_test::Em3bPack(500).Build();
  static std::vector<uint8_t> ship = em_test::TypePack(em_test::Em3dLayout(), 30).Build();
  EnemyBase* m = enemy_test::BuildOnPack<Em3b>(machine, Em3bCreate);
  if (m) m->placeFlags = EM3B_FLAG_START;
  PlaceType(m, Em3b::kType, 0, 0, 10, Vec4{0, 0, 0, 1});
  PlaceType(enemy_test::BuildOnPack<Em3b>(machine, Em3bCreate), Em3b::kType, EM3B_VARIANT_ROLLING, 0, 11,
        Ring(1, 4, 9000.0f));
  PlaceType(enemy_test::BuildOnPack<Em3b>(machine, Em3bCreate), Em3b::kType, EM3B_VARIANT_BLAST, 0, 12, Ring(3, 4, 9000.0f));
  PlaceType(enemy_test::BuildOnPack<Em3d>(ship, Em3dCreate), Em3d::kType, 0, 0, 13, Em3dHoverPoint(0));
  return 4;
}

// Type 0x3C: three creatures on a ring of 6000 coming at the player
int Place3c() {
  static std::vector<uint8_t> pack = em_test::Em3cPack(30).Build();
  for (int i = 0; i < 3; ++i)
    PlaceType(enemy_test::BuildOnPack<Em3c>(pack, Em3cCreate), Em3c::kType, 0, 0, 20 + i, Ring(i, 3, 6000.0f));
  return 3;
}

// Type 0x3F 7000 ahead, outside its room
int Place3f() {
  static std::vector<uint8_t> pack = em_test::Em3fPack(30).Build();
  PlaceType(enemy_test::BuildOnPack<Em3f>(pack, Em3fCreate), Em3f::kType, 0, 0, 30, Vec4{0, 0, 7000, 1});
  return 1;
}

// The late frame: the gunship and four mines, three 0x3C, 0x3F and 20 late common members beside 60
// common enemies.
void BM_MoveAllLateFrameBesideCommonEnemies(benchmark::State& state) {
  Room(110);
  PlaceCommon();
  PlaceLateMembers();
  int units = 82;
  units += Place3a();
  units += Place3c();
  units += Place3f();
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * units);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllLateFrameBesideCommonEnemies)->Unit(benchmark::kMicrosecond);

void BM_MoveAllLateTypes(benchmark::State& state) {
  Room(40);
  int units = 0;
  units += Place3a();
  units += Place3b3d();
  units += Place3c();
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * units);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllLateTypes)->Unit(benchmark::kMicrosecond);

void BM_MoveAllCommonEnemiesAlone(benchmark::State& state) {
  Room(64);
  PlaceCommon();
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 60);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllCommonEnemiesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
