// The player's frame in a room of 60 characters: the character pool's pass with the player's Move
// (the head look choosing among the 60, the wall probes and prompts of a wall ahead, the push finder
// at a prop in front), and with the player firing the rapid-fire family locked on among them (every
// shot through WepShoot past the 60), with the partner following him and the armed ally fighting among
// the 60, beside the same pass without the player, in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "player/companion_packs.h"
#include "player/player_blocks.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/ally/armed_ally.h"
#include "prog/player/family/rapid.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/partner/partner_variants.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/player/base/pl_flags.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "world/work_heap.h"

namespace {

constexpr int kCharacters = 60;

// A weapon that never runs dry and follows the ready button.
class BenchWeapon : public HeldWeapon {
 public:
  int ShotsLeft() override { return 30; }
  void UseShot() override {}
  bool ActionAllowed() override { return g_PadWork.ON & PL_PAD_READY; }
};

struct Scene {
  std::vector<uint8_t> mesh, package, weaponPackage, model, texture;
  std::vector<std::vector<uint8_t>> table;
  std::vector<uint8_t> partnerPackage, allyPackage;
  PlayerBase* player = nullptr;
  BenchWeapon weapon;
};

Scene& TheScene();

void FillTable(PlayerBase* p) {
  Scene& s = TheScene();
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
    PlEntrySet(&p->motionTable->entries[e], s.table[e].data(), static_cast<uint32_t>(s.table[e].size()));
  p->weaponHolder.mainWeapon = &s.weapon;
}

Scene& TheScene() {
  static Scene scene;
  static bool built = false;
  if (built) return scene;
  built = true;
  worldtest::WorkHeapOnce(64u << 20);
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
    scene.table.push_back(pltest::MotionBlock(static_cast<uint16_t>(40 + e), pltest::TableTravel(e)));
  scene.mesh = pltest::RoomMesh({{-2000, 2000, 900, 0, 2000, 0x200000 | 0x1000 | 0x20}});
  scene.package = pltest::Package(pltest::PackageSlots(0));
  std::vector<std::vector<uint8_t>> weaponSlots(WEP_PACKAGE_SLOTS);
  for (uint32_t n = 16; n < 64; ++n) weaponSlots[n] = pltest::MotionBlock(80);
  scene.weaponPackage = pltest::Package(weaponSlots);
  scene.model = worldtest::ModelBin({{255, 0.0f, 1000.0f, 0.0f}});
  scene.texture = worldtest::TexturePack();
  SystemWork& sw = *g_SystemWork;
  sw.game.playerHp = sw.game.playerHpMax = 1200;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(512);
  g_DataPools[0].Init(64);
  EnemyPoolInit(kCharacters + 8);  // the player, the prop, the partner and the ally among them
  AlertEventPoolInit(20);
  HitSystemInit(0, 4, scene.mesh.data(), static_cast<uint32_t>(scene.mesh.size()));
  PlDataUse(scene.package.data(), static_cast<uint32_t>(scene.package.size()), "bench");
  WepCreateHook = FillTable;
  PlayerCreate();
  scene.player = PlPlayer();
  // The characters on a ring around the player, and a prop to push just ahead.
  for (int i = 0; i < kCharacters; ++i) {
    auto* e = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    const float a = 6.2831855f * i / kCharacters, r = 1500.0f + 60.0f * i;
    e->position = Vec4{r * std::sin(a), 1000.0f, r * std::cos(a) - 2000.0f, 1.0f};
    e->hp = 10;
    if (i % 10 == 0) e->stateBits |= 0x200;
    e->stateBits |= 0x20;  // active: a lock-on target
    HitBodyInit(&e->body, 0, 0, 0, 100.0f, 100.0f, 0, 500.0f, 0, 0, 0);
    HitShapeInit(e, 0.0f, -1000.0f, 0.0f, 150.0f, 1500.0f, 0, HIT_SHAPE_ACTIVE);
    ModelSetData(e, scene.model.data(), static_cast<uint32_t>(scene.model.size()), scene.texture.data(),
                 static_cast<uint32_t>(scene.texture.size()));
    e->Update();
  }
  auto* prop = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  prop->id = 0x55;
  prop->hp = 10;
  prop->position = Vec4{0.0f, 0.0f, 700.0f, 1.0f};
  prop->rotation.y = 3.1415927f;
  HitBodyInit(&prop->body, 0, 0, 0, 350.0f, 350.0f, 0, 500.0f, 0, 0, 0);
  prop->Update();
  return scene;
}

void Steady(Scene& s) {
  PlayerBase* p = s.player;
  p->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  p->rotation.y = 0.0f;
  g_PadWork.ON = g_PadWork.TRG = 0;
}

void BM_RoomWithoutThePlayer(benchmark::State& state) {
  Scene& s = TheScene();
  Steady(s);
  for (auto _ : state) {
    ActionPromptReset(g_ActionPrompts);
    EnemyPoolMoveAll();
  }
}
BENCHMARK(BM_RoomWithoutThePlayer);

void BM_RoomWithThePlayer(benchmark::State& state) {
  Scene& s = TheScene();
  Steady(s);
  for (auto _ : state) {
    ActionPromptReset(g_ActionPrompts);
    EnemyPoolMoveAll();
    PlayerMove();
  }
  state.counters["prompts"] = g_ActionPrompts.count;
  state.counters["looked"] = s.player->headLook.target.Get() != nullptr;
}
BENCHMARK(BM_RoomWithThePlayer);

void BM_RoomWithThePlayerFiringLockedOn(benchmark::State& state) {
  Scene& s = TheScene();
  Steady(s);
  PlayerBase* p = s.player;
  WepDataUse(s.weaponPackage.data(), static_cast<uint32_t>(s.weaponPackage.size()));
  g_SystemWork->game.weaponId = 11;
  g_OptionWork->optionBits |= PL_OPTION_LOCK_ON;
  PlWeaponReadyHook = WepFamilyRapid;
  p->weaponHolder.mainWeapon = &s.weapon;
  g_PadWork.ON = PL_PAD_READY | PL_PAD_FIRE;
  g_PadWork.TRG = 0;
  for (int i = 0; i < 30; ++i) PlayerMove();  // into the burst
  uint64_t hits = 0;
  for (auto _ : state) {
    ActionPromptReset(g_ActionPrompts);
    EnemyPoolMoveAll();
    PlayerMove();
    for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
      EnemyBase* e = static_cast<EnemyBase*>(b);
      if (e->hitRecord.state) ++hits;
      EmHitClear(&e->hitRecord);  // the target takes every shot again
    }
  }
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  state.counters["locked"] = p->lockTarget.Get() != nullptr;
  state.counters["firing"] = p->routine[2] == 2;
  PlWeaponReadyHook = nullptr;
  g_OptionWork->optionBits &= ~PL_OPTION_LOCK_ON;
  WepDataUse(nullptr, 0);
  Steady(s);
  p->routine[0] = p->routine[1] = p->routine[2] = p->routine[3] = 0;
}
BENCHMARK(BM_RoomWithThePlayerFiringLockedOn);

void BM_RoomWithThePartnerFollowingAndTheAllyFighting(benchmark::State& state) {
  Scene& s = TheScene();
  Steady(s);
  ObjPoolInit(16);
  g_SystemWork->game.partnerHp = g_SystemWork->game.partnerHpMax = 600;
  s.partnerPackage = pltest::CompanionPackage(pltest::PartnerDef());
  s.allyPackage = pltest::CompanionPackage(pltest::ArmedAllyDef());
  EnemyBase* partner = pltest::BuildOnPackage(PartnerEscortedCreate, PARTNER_ID_ESCORTED, s.partnerPackage);
  EnemyBase* ally = pltest::BuildOnPackage(ArmedAllyCreate, PARTNER_ID_ARMED_ALLY, s.allyPackage);
  if (!partner || !ally) {
    state.SkipWithError("the companions could not be built");
    return;
  }
  const Vec4 behind{0.0f, 0.0f, -3000.0f, 1.0f}, beside{800.0f, 0.0f, 0.0f, 1.0f};
  ModelSetPosRotY(partner, &behind, 0.0f);
  ModelSetPosRotY(ally, &beside, 0.0f);
  partner->stateBits |= 1u;
  g_PartnerUnit = partner;
  // The room's route planner hands the ally its candidates in turn; here it is given one of the ring.
  auto* armed = static_cast<ArmedAlly*>(ally);
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next)
    if (static_cast<EnemyBase*>(b)->id == EM_ID_PLACEHOLDER && AllyCanShoot(armed, static_cast<EnemyBase*>(b))) {
      armed->senses.target.Set(static_cast<EnemyBase*>(b));
      break;
    }
  for (int i = 0; i < 10; ++i) EnemyPoolMoveAll();  // their set-up frames
  uint64_t following = 0, fighting = 0;
  for (auto _ : state) {
    ActionPromptReset(g_ActionPrompts);
    EnemyPoolMoveAll();
    PlayerMove();
    following += partner->routine[0] == PARTNER_MAIN_NORMAL && partner->routine[1] == PARTNER_FOLLOW;
    fighting += armed->goal.goalId == ALLY_GOAL_COMBAT;
    partner->position.z = -3000.0f;  // kept behind: she follows every frame
  }
  state.counters["following"] = benchmark::Counter(static_cast<double>(following), benchmark::Counter::kAvgIterations);
  state.counters["fighting"] = benchmark::Counter(static_cast<double>(fighting), benchmark::Counter::kAvgIterations);
  g_PartnerUnit = nullptr;
  g_EnemyPool.Release(partner);
  g_EnemyPool.Release(ally);
  Steady(s);
}
BENCHMARK(BM_RoomWithThePartnerFollowingAndTheAllyFighting);

}  // namespace
