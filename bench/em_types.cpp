// The enemy types' per-frame cost: EnemyPool::MoveAll of six units of each built type (0x21 to 0x25,
// on packages built by code, placed in their ordinary starts on a floored room around a player; the
// rooted types and the pests, the swarm and the traps, the lake beasts and the lurkers in passes of
// their own, as are the biters, swimmers and flying animals 0x26 to 0x28, the bosses and the hunters
// of type 0x36) beside the same pass of 60 common enemies in the same room; the creatures of room 0x11F
// alone and beside the stage-3 pursuer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/em_bench_room.h"
#include "em/em_packs.h"
#include "prog/em/em21.h"
#include "prog/em/em22.h"
#include "prog/em/em23.h"
#include "prog/em/em24.h"
#include "prog/em/em25.h"
#include "prog/em/em26.h"
#include "prog/em/em27.h"
#include "prog/em/em28.h"
#include "prog/em/em29.h"
#include "prog/em/em2a.h"
#include "prog/em/em2d.h"
#include "prog/em/em2e.h"
#include "prog/em/em2f.h"
#include "prog/em/em30.h"
#include "prog/em/em34.h"
#include "prog/em/em35.h"
#include "prog/em/em36.h"
#include "prog/em/em31.h"
#include "prog/em/em32.h"
#include "prog/em/em38.h"
#include "prog/em/em39.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/work_heap.h"

namespace {

struct TypePacks {
  std::vector<uint8_t> packs[5];
  TypePacks() {
    packs[0] = em_test::TypePack(em_test::Em21Layout(), 30).Build();
    packs[1] = em_test::TypePack(em_test::Em22Layout(), 30).Build();
    packs[2] = em_test::TypePack(em_test::Em23Layout(), 30).Build();
    packs[3] = em_test::TypePack(em_test::Em24Layout(), 30).Build();
    packs[4] = em_test::TypePack(em_test::Em25Layout(), 30).Build();
  }
};
TypePacks& Packs() {
  static TypePacks packs;
  return packs;
}

// A room 40,000 wide with a floor at 0, a player at its middle and room for `units`.
void Room(int units) {
  EmBenchRoom(units);
  const Vec4 c4[4] = {{-20000, 0, -20000, 1}, {20000, 0, -20000, 1}, {20000, 0, 20000, 1}, {-20000, 0, 20000, 1}};
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  HitObjCreateProc(&HitSysSat, &zero, &still, c4, 0, 0, HIT_PROC_PANEL);
}

Vec4 Ring(int i, int of) {
  const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(of);
  return Vec4{6000.0f * std::sin(a), 0, 6000.0f * std::cos(a), 1};
}

template <class T>
void Place(std::vector<uint8_t>& pack, int (*creator)(void*), uint8_t kind, int i, int of = 30) {
  T* u = enemy_test::BuildOnPack<T>(pack, creator);
  if (!u) return;
  u->id = T::kType;
  u->startKind = kind;
  u->hp = u->hpMax = 500;
  u->setNumber = static_cast<uint8_t>(i);
  u->territoryRadius = 10000.0f;
  u->position = u->prevPosition = Ring(i, of);
  if (T::kType == 0x23) u->position.y = 3000.0f;
  u->Move();
}

void BM_MoveAllEnemyTypes(benchmark::State& state) {
  Room(40);
  TypePacks& p = Packs();
  for (int n = 0; n < 6; ++n) {
    Place<Em21>(p.packs[0], Em21Create, 0, 5 * n);
    Place<Em22>(p.packs[1], Em22Create, 6, 5 * n + 1);
    Place<Em23>(p.packs[2], Em23Create, 1, 5 * n + 2);
    Place<Em24>(p.packs[3], Em24Create, 1, 5 * n + 3);
    Place<Em25>(p.packs[4], Em25Create, 1, 5 * n + 4);
  }
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 30);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllEnemyTypes)->Unit(benchmark::kMicrosecond);

// The rooted creatures and the pests: four of 0x30 (two with their props), one of 0x34 in each look,
// two pests in the air and two on a wall, in the same room.
void BM_MoveAllRootedTypesAndPests(benchmark::State& state) {
  Room(40);
  static std::vector<uint8_t> rooted = em_test::Em30Pack(30).Build();
  static std::vector<uint8_t> looks = em_test::Em34Pack({}, 30).Build();
  static std::vector<uint8_t> pests = em_test::TypePack(em_test::Em2eLayout(), 30).Build();
  const Vec4 wall[4] = {{-20000, 0, 9000, 1}, {20000, 0, 9000, 1}, {20000, 0, 9001, 1}, {-20000, 0, 9001, 1}};
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  HitObjCreateProc(&HitSysSat, &zero, &still, wall, 6000, 0, HIT_PROC_WALLS);
  int units = 0;
  const auto place = [&](EnemyBase* u, uint8_t id, uint8_t variant, uint8_t kind, uint32_t flags, const Vec4& at) {
    if (!u) return;
    u->id = id, u->variant = variant, u->startKind = kind, u->placeFlags = flags;
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(units++);
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
  };
  for (int i = 0; i < 4; ++i) {
    place(enemy_test::BuildOnPack<Em30>(rooted, Em30Create), 0x30, 0, 0, i < 2 ? uint32_t{EM30_PLACE_PROPS} : 0u, Ring(i, 12));
    place(enemy_test::BuildOnPack<Em34>(looks, Em34Create), 0x34, static_cast<uint8_t>(i), 0, 0, Ring(4 + i, 12));
    Vec4 at = Ring(8 + i, 12);
    at.y = 2000.0f;
    if (i >= 2) at = Vec4{-3000.0f + 6000.0f * (i - 2), 2000.0f, 8000.0f, 1.0f};
    place(enemy_test::BuildOnPack<Em2e>(pests, Em2eCreate), 0x2E, 0, i >= 2 ? EM2E_START_SURFACE : 0, 0, at);
  }
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * units);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllRootedTypesAndPests)->Unit(benchmark::kMicrosecond);

// Types 0x29 and 0x2A: six of the swarm 3000 round the player (they take off and circle him) and six
// traps (two spring traps, two wires of each kind).
void BM_MoveAllSwarmAndTraps(benchmark::State& state) {
  Room(40);
  static std::vector<uint8_t> swarm = em_test::Em29Pack(30).Build();
  static std::vector<uint8_t> traps = em_test::Em2aPack(30).Build();
  int units = 0;
  const auto place = [&](EnemyBase* u, uint8_t id, uint8_t variant, int16_t hp, const Vec4& at) {
    if (!u) return;
    u->id = id, u->variant = variant, u->startKind = 0;
    u->hp = u->hpMax = hp;
    u->setNumber = static_cast<uint8_t>(units++);
    u->territoryRadius = 10000.0f;
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
  };
  for (int i = 0; i < 6; ++i) {
    Vec4 near = Ring(i, 6);
    near.x *= 0.5f, near.z *= 0.5f;
    place(enemy_test::BuildOnPack<Em29>(swarm, Em29Create), 0x29, 0, 1000, near);
    place(enemy_test::BuildOnPack<Em2a>(traps, Em2aCreate), 0x2A, static_cast<uint8_t>(i / 2), 2000, Ring(i, 12));
  }
  for (int i = 0; i < 60; ++i) g_EnemyPool.MoveAll();  // the swarm in the air
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * units);
  int flying = 0;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
    if (const auto* u = dynamic_cast<const Em29*>(static_cast<EnemyBase*>(o)); u && u->routine[1] >= EM29_FLY) ++flying;
  state.counters["flying"] = flying;
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllSwarmAndTraps)->Unit(benchmark::kMicrosecond);

// The lake beasts: two fighting (placement 1 with status flag 42 raised every frame, and the rams' flag
// 41 for 300 frames of every 600), one waiting and one trap, in the same room with a boat.
void BM_MoveAllLakeBeasts(benchmark::State& state) {
  Room(40);
  static std::vector<uint8_t> pack = em_test::Em2fPack(30).Build();
  auto* boat = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  boat->id = EM2F_BOAT_ID;
  boat->position = boat->prevPosition = Vec4{2000, 0, 0, 1};
  boat->CalcMatrix();
  const uint8_t starts[4] = {EM2F_START_HIDDEN, EM2F_START_HIDDEN, EM2F_START_WAIT, EM2F_START_TRAP};
  for (int i = 0; i < 4; ++i) {
    Em2f* u = enemy_test::BuildOnPack<Em2f>(pack, Em2fCreate);
    if (!u) break;
    u->id = Em2f::kType, u->startKind = starts[i];
    u->setNumber = static_cast<uint8_t>(i);
    u->position = u->prevPosition = Ring(i, 4);
    u->CalcMatrix();
    u->Move();
  }
  int frame = 0;
  for (auto _ : state) {
    StatFlagSet(EM2F_STAT_FIGHT);  // the room's code raises them every frame
    if (++frame % 600 > 300) StatFlagSet(EM2F_STAT_RAMS);
    else StatFlagClear(EM2F_STAT_RAMS);
    g_EnemyPool.MoveAll();
  }
  StatFlagClear(EM2F_STAT_FIGHT);
  StatFlagClear(EM2F_STAT_RAMS);
  state.SetItemsProcessed(state.iterations() * 4);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllLakeBeasts)->Unit(benchmark::kMicrosecond);

// Type 0x2D: eight of the lurkers in their starts (waiting, alerted, hanging from a ceiling over half
// the room and clinging), two of each, in the same room.
void BM_MoveAllLurkers(benchmark::State& state) {
  Room(40);
  static std::vector<uint8_t> lurkers = em_test::Em2dPack(30).Build();
  const Vec4 ceiling[4] = {{-20000, 4000, 20000, 1}, {20000, 4000, 20000, 1}, {20000, 4000, -20000, 1}, {-20000, 4000, -20000, 1}};
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  HitObjCreateProc(&HitSysSat, &zero, &still, ceiling, 0, 0x800, HIT_PROC_PANEL);
  const uint8_t modes[4] = {EM2D_START_WAIT, EM2D_START_ALERTED, EM2D_START_HANG, EM2D_START_CLING};
  int units = 0;
  for (int i = 0; i < 8; ++i) {
    Em2d* u = enemy_test::BuildOnPack<Em2d>(lurkers, Em2dCreate);
    if (!u) break;
    u->id = Em2d::kType;
    u->startKind = modes[i % 4];
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(units++);
    u->territoryRadius = 30000.0f;
    u->position = u->prevPosition = Ring(i, 8);
    if (u->startKind == EM2D_START_HANG) u->position.y = 3000.0f;
    u->CalcMatrix();
    u->Move();
  }
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * units);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllLurkers)->Unit(benchmark::kMicrosecond);

// Types 0x26 to 0x28: six of each in their ordinary starts (the biters at their places, the swimmers
// in their band, the flying animals sitting), in the same room.
void BM_MoveAllSmallTypes(benchmark::State& state) {
  Room(40);
  static std::vector<uint8_t> biters = em_test::TypePack(em_test::Em26Layout(), 30).Build();
  static std::vector<uint8_t> swimmers = em_test::TypePack(em_test::Em27Layout(), 30).Build();
  static std::vector<uint8_t> animals = em_test::TypePack(em_test::Em28Layout(), 30).Build();
  for (int n = 0; n < 6; ++n) {
    Place<Em26>(biters, Em26Create, 0, 3 * n);
    Place<Em27>(swimmers, Em27Create, 0, 3 * n + 1);
    Place<Em28>(animals, Em28Create, 0, 3 * n + 2);
  }
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 18);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllSmallTypes)->Unit(benchmark::kMicrosecond);

// The creature of room 0x11F: the ground form and the climbing form (two units, the type's own room)
// about the player.
void BM_MoveTwoCreatures35(benchmark::State& state) {
  Room(40);
  g_SystemWork->game.currentRoom = EM35_ROOM;
  static std::vector<uint8_t> pack = em_test::Em35Pack(30).Build();
  const uint8_t variants[2] = {EM35_GROUND, EM35_CLIMBER};
  for (int i = 0; i < 2; ++i) {
    Em35* u = enemy_test::BuildOnPack<Em35>(pack, Em35Create);
    if (!u) break;
    u->id = Em35::kType, u->variant = variants[i];
    u->hp = u->hpMax = 1500;
    u->setNumber = static_cast<uint8_t>(i);
    u->position = u->prevPosition = Ring(i, 2);
    u->CalcMatrix();
    u->Move();
  }
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 2);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveTwoCreatures35)->Unit(benchmark::kMicrosecond);

// The two creatures of room 0x11F beside the stage-3 pursuer (the early form with its pole, gun, rifle
// and worn object, placed walking toward the player): a frame of the three.
void BM_MoveTwoCreatures35AndPursuer39(benchmark::State& state) {
  Room(40);
  g_SystemWork->game.currentRoom = EM35_ROOM;
  static std::vector<uint8_t> pack35 = em_test::Em35Pack(30).Build();
  static std::vector<uint8_t> pack39 = em_test::Em39Pack(30).Build();
  const uint8_t variants[2] = {EM35_GROUND, EM35_CLIMBER};
  for (int i = 0; i < 3; ++i) {
    EnemyBase* u = i < 2 ? static_cast<EnemyBase*>(enemy_test::BuildOnPack<Em35>(pack35, Em35Create))
                         : enemy_test::BuildOnPack<Em39>(pack39, Em39Create);
    if (!u) break;
    u->id = i < 2 ? Em35::kType : Em39::kType;
    u->variant = i < 2 ? variants[i] : 0;
    u->startKind = i < 2 ? 0 : 1;
    u->hp = u->hpMax = 1500;
    u->setNumber = static_cast<uint8_t>(i);
    u->position = u->prevPosition = Ring(i, 3);
    u->CalcMatrix();
    u->Move();
  }
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 3);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveTwoCreatures35AndPursuer39)->Unit(benchmark::kMicrosecond);
// The regenerating hunter: one of each body set, awake, hunting the player from 6000.
void BM_MoveTwoHunters36(benchmark::State& state) {
  Room(40);
  static std::vector<uint8_t> pack = em_test::Em36Pack(30).Build();
  const uint8_t variants[2] = {0, 2};
  for (int i = 0; i < 2; ++i) {
    Em36* u = enemy_test::BuildOnPack<Em36>(pack, Em36Create);
    if (!u) break;
    u->id = Em36::kType, u->variant = variants[i];
    u->setNumber = static_cast<uint8_t>(i);
    u->position = u->prevPosition = Ring(i, 2);
    u->CalcMatrix();
    u->Move();
    u->Wake();
  }
  for (int i = 0; i < 60; ++i) g_EnemyPool.MoveAll();
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 2);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveTwoHunters36)->Unit(benchmark::kMicrosecond);

// ---- Type 0x32 ----
// The arena creature (one to a room) on the floor about the player, after 60 frames of its fight.
void BM_MoveArenaCreature32(benchmark::State& state) {
  Room(40);
  static std::vector<uint8_t> pack = em_test::Em32Pack(30).Build();
  Em32* u = enemy_test::BuildOnPack<Em32>(pack, Em32Create);
  if (u) {
    u->id = Em32::kType;
    u->hp = u->hpMax = 3000;
    u->setNumber = 0;
    u->position = u->prevPosition = Ring(0, 1);
    u->CalcMatrix();
    u->Move();
  }
  for (int i = 0; i < 60; ++i) g_EnemyPool.MoveAll();
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations());
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveArenaCreature32)->Unit(benchmark::kMicrosecond);

// ---- Types 0x31 and 0x38 ----
// The boss units of one room placed about the player, each on its own variant; a frame of their pass
// after 120 frames in which they link and wake.
template <class T>
int PlaceBoss(std::vector<uint8_t>& pack, int (*creator)(void*), int units, uint32_t flags, const Vec4& at) {
  int placed = 0;
  for (int i = 0; i < units; ++i) {
    T* u = enemy_test::BuildOnPack<T>(pack, creator);
    if (!u) break;
    u->id = T::kType, u->variant = static_cast<uint8_t>(i), u->placeFlags = flags;
    u->hp = u->hpMax = 3000;
    u->setNumber = static_cast<uint8_t>(i);
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
    ++placed;
  }
  for (int i = 0; i < 120; ++i) g_EnemyPool.MoveAll();
  return placed;
}

// Type 0x31's package with bodies of the joints the type uses (the walker's to its props at 77, the
// rider's to its shapes at 50).
std::vector<uint8_t> PairPack() {
  return em_test::Em31Pack(30).Slot(3, enemy_test::BodyModel(78)).Slot(7, enemy_test::BodyModel(51)).Build();
}

// Type 0x31: the walker and its rider, awake, in their room 6000 from the player.
void BM_MoveWalkerAndRider31(benchmark::State& state) {
  Room(40);
  g_SystemWork->game.currentRoom = EM31_ROOM;
  static std::vector<uint8_t> pack = PairPack();
  const int units = PlaceBoss<Em31>(pack, Em31Create, 2, EM31_PLACE_START, Vec4{0, 0, 6000, 1});
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * units);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveWalkerAndRider31)->Unit(benchmark::kMicrosecond);

// Type 0x38: the body, both arms, the core and the mount, linked, 6000 from the player.
void BM_MoveFiveUnitCreature38(benchmark::State& state) {
  Room(40);
  static std::vector<uint8_t> pack = em_test::Em38Pack(30).Build();
  const int units = PlaceBoss<Em38>(pack, Em38Create, EM38_UNITS, 0, Vec4{0, 0, 6000, 1});
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * units);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveFiveUnitCreature38)->Unit(benchmark::kMicrosecond);

// Both in one pass: the pair ahead of the player, the five units behind him.
void BM_MoveWalkerAndRiderBesideFiveUnitCreature(benchmark::State& state) {
  Room(40);
  g_SystemWork->game.currentRoom = EM31_ROOM;
  static std::vector<uint8_t> pair = PairPack();
  static std::vector<uint8_t> five = em_test::Em38Pack(30).Build();
  int units = PlaceBoss<Em31>(pair, Em31Create, 2, EM31_PLACE_START, Vec4{0, 0, 6000, 1});
  units += PlaceBoss<Em38>(five, Em38Create, EM38_UNITS, 0, Vec4{0, 0, -6000, 1});
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * units);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveWalkerAndRiderBesideFiveUnitCreature)->Unit(benchmark::kMicrosecond);

// Sixty common enemies on a ring of 9000 round the player, set numbers from `firstSet`.
void PlaceCommons(int firstSet) {
  for (int i = 0; i < 60; ++i) {
    EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x10, 0);
    if (!u) break;
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(firstSet + i);
    Vec4 at = Ring(i, 60);
    at.x *= 1.5f, at.z *= 1.5f;
    u->position = u->prevPosition = at;
    u->Move();
  }
}

// The ten smaller types, six units of each (0x21 to 0x2A in their ordinary starts), beside 60 common
// enemies in the same pass: the goal is 0.5 ms a frame for the 120, at most 1.5 times the cost of the
// common enemies a unit.
void BM_MoveAllTenSmallerTypesBesideSixtyCommonEnemies(benchmark::State& state) {
  Room(130);
  TypePacks& p = Packs();
  static std::vector<uint8_t> biters = em_test::TypePack(em_test::Em26Layout(), 30).Build();
  static std::vector<uint8_t> swimmers = em_test::TypePack(em_test::Em27Layout(), 30).Build();
  static std::vector<uint8_t> animals = em_test::TypePack(em_test::Em28Layout(), 30).Build();
  static std::vector<uint8_t> swarm = em_test::Em29Pack(30).Build();
  static std::vector<uint8_t> traps = em_test::Em2aPack(30).Build();
  for (int n = 0; n < 6; ++n) {
    Place<Em21>(p.packs[0], Em21Create, 0, 10 * n, 60);
    Place<Em22>(p.packs[1], Em22Create, 6, 10 * n + 1, 60);
    Place<Em23>(p.packs[2], Em23Create, 1, 10 * n + 2, 60);
    Place<Em24>(p.packs[3], Em24Create, 1, 10 * n + 3, 60);
    Place<Em25>(p.packs[4], Em25Create, 1, 10 * n + 4, 60);
    Place<Em26>(biters, Em26Create, 0, 10 * n + 5, 60);
    Place<Em27>(swimmers, Em27Create, 0, 10 * n + 6, 60);
    Place<Em28>(animals, Em28Create, 0, 10 * n + 7, 60);
    Place<Em29>(swarm, Em29Create, 0, 10 * n + 8, 60);
    Place<Em2a>(traps, Em2aCreate, 0, 10 * n + 9, 60);
  }
  PlaceCommons(100);
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 120);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllTenSmallerTypesBesideSixtyCommonEnemies)->Unit(benchmark::kMicrosecond);

void BM_MoveAllCommonEnemiesInTheSameRoom(benchmark::State& state) {
  Room(64);
  for (int i = 0; i < 60; ++i) {
    EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x10, 0);
    if (!u) break;
    u->hp = u->hpMax = 500;
    u->setNumber = static_cast<uint8_t>(i);
    u->position = u->prevPosition = Ring(i, 60);
    u->Move();
  }
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * 60);
  g_PlayerUnit = nullptr;
}
BENCHMARK(BM_MoveAllCommonEnemiesInTheSameRoom)->Unit(benchmark::kMicrosecond);

}  // namespace
