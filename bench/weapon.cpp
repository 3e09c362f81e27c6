// The room objects' pass with the weapon objects in a walled room: 50 thrown grenades bouncing off the
// floor and the walls (thrown again as they come to rest or their fuses run down), with weapon 1's gun
// firing every frame (its fire state started again each frame: the sounds, the muzzle flash, the
// casing), beside the same pass over the room with the gun idle, in one run. The casings wait for
// their class (none is made yet).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "player/player_blocks.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/modules/wep_modules.h"
#include "prog/weapon/throwables/thrown_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "weapon/wep_ports_bind.h"
#include "world/work_heap.h"

namespace {

constexpr int kThrown = 50;
constexpr uint32_t kPoolSlots = 64;
constexpr int kWeaponCategory = 2;

// Nothing played or shown; the magazine never runs dry.
class BenchServices : public WepPortsBind {
 public:
  uint32_t SndSeRequest(int category, int, const float*, int, int32_t, const uint32_t*) override {
    sounds += category == kWeaponCategory;
    return 0;
  }
  void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int, int, uint32_t, uint32_t, const void*,
                const void*) override {}
  int EffDataRegister(const uint8_t*, uint32_t, int, int) override { return 1; }
  int EffDataRelease(int, int) override { return 1; }
  int EffBulletTrail(const Vec4*, const Vec4*, float) override { return 0; }
  bool EffWaterHeight(const Vec4*, float*) override { return false; }
  void PadVibratePattern(uint32_t) override {}
  uint32_t ItemEquippedShots() override { return 10; }
  bool ItemFireOnce() override { return true; }
  int WepShoot(ModelObject*, const Vec4*, const Vec4*, int, int, float) override { return 0; }
  uint64_t sounds = 0;
};

struct Scene {
  std::vector<uint8_t> mesh, player, weapon;
  BenchServices services;
  PlayerBase* owner = nullptr;
  WeaponBase* gun = nullptr;
};

std::vector<uint8_t> PlayerPackage() {
  std::vector<std::vector<uint8_t>> slots = pltest::PackageSlots(0);
  slots.resize(200);
  slots[105] = pltest::BodyModel();
  slots[106] = worldtest::TexturePack();
  return pltest::Package(slots);
}

std::vector<uint8_t> WeaponPackage() {
  std::vector<std::vector<uint8_t>> slots(WEP_PACKAGE_SLOTS);
  for (uint32_t n = 0; n < WEP_PACKAGE_SLOTS; ++n)
    slots[n] = n == 5 ? pltest::BodyModel() : n == 4 ? worldtest::TexturePack() : pltest::MotionBlock(n ? n : 1);
  return pltest::Package(slots);
}

Scene& TheScene() {
  static Scene scene;
  static bool built = false;
  if (built) return scene;
  built = true;
  worldtest::WorkHeapOnce(64u << 20);
  // A floor and walls on three sides, 3000 out.
  scene.mesh = pltest::RoomMesh({{-3000, 3000, 3000, -500, 4000, 0, 0},
                                 {-3000, 3000, 3000, -500, 4000, 0, 1},
                                 {-3000, 3000, -3000, -500, 4000, 0, 2}});
  scene.player = PlayerPackage();
  scene.weapon = WeaponPackage();
  SystemWork& sw = *g_SystemWork;
  sw.game.playerHp = sw.game.playerHpMax = 1200;
  sw.game.weaponId = 1;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(2048);
  g_DataPools[0].Init(256);
  EnemyPoolInit(8);
  AlertEventPoolInit(20);
  HitSystemInit(0, 4, scene.mesh.data(), static_cast<uint32_t>(scene.mesh.size()));
  HitSystemInit(1, 4, scene.mesh.data(), static_cast<uint32_t>(scene.mesh.size()));
  ObjPoolInit(kPoolSlots);
  WepPortsBindAll(&scene.services);
  PlDataUse(scene.player.data(), static_cast<uint32_t>(scene.player.size()), "bench");
  WepDataUse(scene.weapon.data(), static_cast<uint32_t>(scene.weapon.size()));
  WepCreateHook = nullptr;
  PlayerCreate();
  scene.owner = PlPlayer();
  WeaponModuleNamed("rel\\wep01.rel")->entries.prolog(0, nullptr);
  PlWeaponCreate(scene.owner);
  scene.gun = WepBase(scene.owner->weaponHolder.mainWeapon);
  return scene;
}

// A grenade from the player's hand thrown at the strength, its flight turned by the angle.
void Throw(float angle, float strength) {
  auto* t = dynamic_cast<ThrownObject*>(static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(26)));
  if (!t) return;
  ThrownObjectLaunch(t, nullptr, strength);
  const Vec4 v = t->velocity;
  t->velocity.x = v.x * std::cos(angle) + v.z * std::sin(angle);
  t->velocity.z = v.z * std::cos(angle) - v.x * std::sin(angle);
}

int Thrown() {
  int n = 0;
  for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
    n += UnitIsLive(u) && dynamic_cast<ThrownObject*>(static_cast<RoomObject*>(u)) != nullptr;
  return n;
}

// The grenades that came to rest or are about to go off thrown again.
void KeepThrowing() {
  for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next) {
    auto* t = dynamic_cast<ThrownObject*>(static_cast<RoomObject*>(u));
    if (!t || !UnitIsLive(u)) continue;
    if (t->fuse < 3) t->fuse = 45;
    if (t->routine[0] == THROWN_ROUTINE_RESTING) {
      t->routine[0] = THROWN_ROUTINE_FLIGHT;
      t->flags |= UNIT_DATA_BOUND;
      t->velocity = Vec4{30.0f * MathRandSF(), 150.0f, 200.0f * MathRandSF(), 0.0f};
    }
  }
  for (int n = Thrown(); n < kThrown; ++n) Throw(6.2831855f * MathRandF(), MathRandSF());
}

void BM_ObjectPassEmptyRoom(benchmark::State& state) {
  TheScene();
  for (auto _ : state) ObjUpdateAll(&g_ObjPool);
}
BENCHMARK(BM_ObjectPassEmptyRoom);

void BM_ObjectPassFiftyThrownAndAGunFiring(benchmark::State& state) {
  Scene& s = TheScene();
  const uint64_t soundsBefore = s.services.sounds;
  for (auto _ : state) {
    KeepThrowing();
    if (s.gun) WepSetState(s.gun, WEP_STATE_FIRE);  // a new shot each frame
    ObjUpdateAll(&g_ObjPool);
  }
  state.counters["thrown"] = Thrown();
  state.counters["gun"] = s.gun != nullptr;
  // The gun's fire sounds a frame (its shot itself is the player's family's).
  state.counters["gunSounds"] = benchmark::Counter(static_cast<double>(s.services.sounds - soundsBefore),
                                                   benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ObjectPassFiftyThrownAndAGunFiring);

}  // namespace
