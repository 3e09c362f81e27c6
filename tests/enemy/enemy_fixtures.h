// What the enemy tests share: a fresh character pool on the scenario test's work memory, scripted
// draws of the shared random generator, a stand-in for the services of the player, the objects, the
// items and the shot that records every call, an effect log, a scripted player (a pool unit set as the
// player that a script moves every frame), and a data package of a common enemy built by code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "enemy/ports_bind.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "enemy/enemy_packs.h"
#include "scenario/scenario_fixtures.h"

namespace enemy_test {

using Bytes = std::vector<uint8_t>;

// ---- Scripted draws ------------------------------------------------------------------------------

// The next draws of MathRand (each a byte); when the script runs dry, 0.
struct RandScript {
  static std::deque<uint32_t>& Queue() {
    static std::deque<uint32_t> q;
    return q;
  }
  static uint32_t& Taken() {
    static uint32_t n = 0;
    return n;
  }
  static uint32_t Next() {
    ++Taken();
    if (Queue().empty()) return 0;
    const uint32_t v = Queue().front();
    Queue().pop_front();
    return v;
  }
  static void Set(std::initializer_list<uint32_t> values) {
    Queue().assign(values.begin(), values.end());
    Taken() = 0;
    MathRandSourceSet(Next);
  }
  static void Push(uint32_t value) { Queue().push_back(value); }
  static void Off() {
    Queue().clear();
    MathRandSourceSet(nullptr);
  }
};

// ---- The services' stand-in ----------------------------------------------------------------------

struct DropRecord {
  Vec4 position;
  int item, count, kind;
  ModelObject* attach;
};
struct ShotRecord {
  ModelObject* owner;
  Vec4 from, to;
  int kind, flags;
  float radius;
};

class RecordingServices : public EmPortsBind {
 public:
  static void HandOver(ModelObject* victim, EnemyBase* unit, EmRoutine routine) {
    if (!victim || !g_EnemyPool.Holds(victim)) return;
    auto* v = static_cast<EnemyBase*>(victim);
    v->ownRoutine = routine;
    v->routine[0] = 4, v->routine[1] = v->routine[2] = v->routine[3] = 0;
    EmHitSetTimer(&v->hitRecord, 0, 10);
    v->linkedUnit.Set(unit);
  }
  void PlDamage(EnemyBase*, uint8_t reaction, int, int, uint8_t, float) override { reactions.push_back(reaction); }
  // The scripted player takes the hand-over as the player's own interface would: the routine as its
  // own, routine bytes (4, 0, 0, 0), a no-hit timer of 10 and the linked unit.
  void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) override {
    ++handOvers;
    HandOver(g_PlayerUnit, unit, routine);
  }
  bool PlHasDamageCutItem() override { return damageCut; }
  uint32_t PlWeaponMode() override { return weaponMode; }
  ModelObject* ObjCreateEnemyProp(const EmBlock&, const EmBlock&, EnemyBase*, ModelObject*, int, int, int, const Vec4*,
                                  const Vec4*) override {
    if (!propMaker) return nullptr;
    ModelObject* prop = propMaker();
    props.push_back(prop);
    return prop;
  }
  ModelObject* ObjCreateDoorBar(const EmBlock& m, const EmBlock&, const Vec4*, const Vec4*) override {
    bars.push_back(m.entry);
    return barObject;
  }
  void AreaDropItem(const Vec4* p, int item, int count, int kind, int, ModelObject* attach, int) override {
    drops.push_back(DropRecord{*p, item, count, kind, attach});
  }
  // Flag numbers 0 name no flag.
  bool ItemTakenTest(int g, int r) override { return (g || r) && taken.count({g, r}) > 0; }
  void ItemTakenSet(int g, int r) override {
    if (g || r) taken[{g, r}] = 1;
  }
  int ItemCount(int id) override { return counts.count(id) ? counts[id] : 0; }
  int ItemAmmoTotal(int id) override { return ammo.count(id) ? ammo[id] : 0; }
  int SsRequest(uint32_t flags, int) override {
    shopRequests.push_back(flags);
    return acceptRequests;
  }
  int WepShoot(ModelObject* owner, const Vec4* from, const Vec4* to, int kind, int flags, float radius) override {
    shots.push_back(ShotRecord{owner, *from, *to, kind, flags, radius});
    return EmPortsBind::WepShoot(owner, from, to, kind, flags, radius);
  }

  std::vector<int> reactions;
  int handOvers = 0;
  bool damageCut = false;
  uint32_t weaponMode = 0;
  std::vector<uint16_t> bars;
  std::function<ModelObject*()> propMaker;
  std::vector<ModelObject*> props;
  ModelObject* barObject = nullptr;
  std::vector<DropRecord> drops;
  std::map<std::pair<int, int>, int> taken;
  std::map<int, int> counts, ammo;
  std::vector<uint32_t> shopRequests;
  int acceptRequests = 1;
  std::vector<ShotRecord> shots;
};

// ---- Effects ---------------------------------------------------------------------------------------

struct EffectLog {
  static std::vector<EmEffectCall>& Calls() {
    static std::vector<EmEffectCall> calls;
    return calls;
  }
  static void Record(const EmEffectCall& c) { Calls().push_back(c); }
  static void On() {
    Calls().clear();
    EmEffectObserve(Record);
  }
  static void Off() { EmEffectObserve(nullptr); }
  // The (bank, number) pairs in order (data registrations as (bank, -1)).
  static std::vector<std::pair<int, int>> Pairs() {
    std::vector<std::pair<int, int>> out;
    for (const EmEffectCall& c : Calls()) out.push_back({c.bank, c.number});
    return out;
  }
};

// ---- Units ---------------------------------------------------------------------------------------

// A plain character of the pool: the placeholder class, given an id and a place.
// The row of the family's blow table an attack record is (-1 for another record).
inline int AttackRow(const EmAttackParam* attack) {
  const EmAttackParam* first = EmAttackHitTable.data();
  return attack >= first && attack < first + EmAttackHitTable.size() ? static_cast<int>(attack - first) : -1;
}

inline EnemyBase* Plain(uint8_t id, const Vec4& at = {0, 0, 0, 1}, int16_t hp = 100) {
  auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  if (!u) return nullptr;
  u->id = id;
  u->hp = u->hpMax = hp;
  u->position = u->prevPosition = at;
  u->CalcMatrix();
  return u;
}

// An upright capsule shape on the unit's own frame: from y0 up by length.
inline void Capsule(EnemyBase* u, float y0, float radius, float length, uint16_t kind = HIT_SHAPE_ACTIVE) {
  HitShapeInit(u, 0, y0, 0, radius, length, 0, kind);
}

// The player: a pool unit whose script sets its place, yaw, routine bytes and hit points each frame.
class ScriptedPlayer : public EnemyBase {
 public:
  struct Pose {
    Vec4 position{0, 0, 0, 1};
    float yaw = 0.0f;
    uint8_t routine[4] = {1, 0, 0, 0};
    int16_t hp = 1000;
  };
  std::function<Pose(int frame)> script;
  int frame = 0;
  // One frame of the script (the pool's pass leaves the player to its own caller).
  void Step() {
    if (!script) return;
    const Pose p = script(frame++);
    position = p.position;
    rotation = Vec4{0, p.yaw, 0, 0};
    std::memcpy(routine, p.routine, 4);
    g_SystemWork->game.playerHp = p.hp;
    CalcMatrix();
  }
};
static_assert(sizeof(ScriptedPlayer) <= ENEMY_UNIT_SIZE);

inline int BuildScriptedPlayer(void* slot) {
  new (slot) ScriptedPlayer();
  return 1;
}

// ---- The fixture ---------------------------------------------------------------------------------

class EnemyTest : public scenario_test::ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    ModelPoolsSelect(0);
    g_PartPools[0].Init(4000);
    g_DataPools[0].Init(1500);
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    SupportPoolInit(32);  // in this test's heap: the last test's pool went with its heap
    // The collision systems start empty: a last test's objects went with its heap.
    HitSysSat.Init(0);
    HitSysEat.Init(0);
    EmPortsBindAll(&services);
    EffectLog::On();
    EmDropCountersReset();
    SystemWorkGame& g = g_SystemWork->game;
    g.difficultyMode = 5;
    SetRank(5);
    g.playerHp = g.playerHpMax = 1000;
    g.partnerHp = g.partnerHpMax = 600;
    g.currentRoom = 0x105;
    g.enemySetList = 0;
    g_SystemWork->camera.eye = Vec4{0, 100000, 0, 1};
    g_SystemWork->motionScale = 1.0f;
  }
  void TearDown() override {
    RandScript::Off();
    EffectLog::Off();
    EmPortsBindAll(nullptr);
    PlayerKindCreateHook = nullptr;
    g_PlayerUnit = g_PartnerUnit = nullptr;
    EmCommonSetupHook = nullptr;
    ClearPool();
    // Nothing outlives the heap: a later suite's queries never walk objects that lived in it.
    HitSysSat.Init(0);
    HitSysEat.Init(0);
    ScenarioTest::TearDown();
  }

  // The rank with its points at the top of the rank's thousand, so that a rank event does not move it.
  static void SetRank(uint8_t rank) {
    g_SystemWork->game.rank = rank;
    g_SystemWork->game.rankPoints = 1000 * rank + 999;
  }

  // The scripted player (slot from the player-kind creator, id 0).
  // The pool cleared: it forgets its units without their destructors, so the scripted players'
  // scripts are freed first.
  static void ClearPool() {
    for (uint32_t i = 0; BaseObject* unit = g_EnemyPool.UnitAt(i); ++i)
      if (auto* scripted = dynamic_cast<ScriptedPlayer*>(unit)) scripted->script = nullptr;
    EnemyPoolClear();
  }

  ScriptedPlayer* NewPlayer() {
    PlayerKindCreateHook = BuildScriptedPlayer;
    g_SystemWork->game.playerKind = 2;
    auto* p = static_cast<ScriptedPlayer*>(g_EnemyPool.Create(EM_ID_PLAYER));
    g_SystemWork->game.playerKind = 0;
    g_PlayerUnit = p;
    return p;
  }

  // A common enemy on the package (CommonPack when none), its set-up not run.
  EmCommon* NewCommon(uint8_t id, uint8_t variant = 0, const Bytes* pack = nullptr) {
    packs_.push_back(pack ? *pack : CommonPack().Build());
    EmCommon* u = BuildCommon(packs_.back(), id, variant);
    if (u) u->hp = u->hpMax = 500;
    return u;
  }
  // The same with its set-up (the first Move) run at the place.
  EmCommon* SetUpCommon(uint8_t id, uint8_t variant = 0, uint8_t startKind = 0, uint32_t placeFlags = 0,
                        const Vec4& at = {0, 0, 0, 1}) {
    EmCommon* u = NewCommon(id, variant);
    if (!u) return nullptr;
    u->startKind = startKind;
    u->placeFlags = placeFlags;
    u->position = u->prevPosition = at;
    u->setNumber = 1;
    u->Move();
    return u;
  }
  // The pool's pass, with the player's script first.
  void Frame(ScriptedPlayer* player = nullptr) {
    if (player) player->Step();
    g_EnemyPool.MoveAll();
  }

  RecordingServices services;
  std::deque<Bytes> packs_;
};

}  // namespace enemy_test
