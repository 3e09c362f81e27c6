// The weapon objects on the player's test room: the player of player_fixture.h with a player package
// whose thrown-object, launcher and shot slots hold models, a weapon package built per test (model and
// texture slots as asked, every other slot a motion as many frames long as its slot number, so a trace
// tells which plays), the room-object pool, and a recorder of everything the weapons ask of the other
// subsystems (sounds, effects, vibrations, casings, shots, the inventory, the shot units).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "effect/eff_blocks.h"
#include "player/player_fixture.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/modules/wep_modules.h"
#include "weapon/weapon_packs.h"
#include "weapon/wep_ports_bind.h"

namespace weptest {

using pltest::Bytes;

// ---- The recorder ---------------------------------------------------------------------------------

class ServiceLog : public WepPortsBind {
 public:
  uint32_t SndSeRequest(int category, int index, const float* position, int, int32_t, const uint32_t*) override {
    Log("snd " + std::to_string(category) + "/" + std::to_string(index));
    if (position) soundAt.push_back(Vec4{position[0], position[1], position[2], 1.0f});
    return ++handles;
  }
  int SndSeStop(uint32_t handle) override {
    Log("stop " + std::to_string(handle));
    return 1;
  }
  void EffSpawn(ModelObject*, int, const Vec4* position, const Vec4*, int bank, int number, uint32_t, uint32_t group,
                const void*, const void*) override {
    Log("eff " + std::to_string(bank) + "/" + std::to_string(number) + " g" + std::to_string(group));
    if (position) effectAt.push_back(*position);
  }
  int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) override {
    ++banks[bank];
    return forwardEffectData ? WepPortsBind::EffDataRegister(block, length, bank, mode) : 1;
  }
  int EffDataRelease(int bank, int mode) override {
    --banks[bank];
    return forwardEffectData ? WepPortsBind::EffDataRelease(bank, mode) : 1;
  }
  void EffKill(uint32_t, uint32_t, const void*) override {}
  uint32_t EffKillParticles(uint32_t, uint32_t, const void*, const ModelObject*) override { return 0; }
  uint32_t EffKillObjects(uint32_t, uint32_t, const void*) override { return 0; }
  int EffBulletTrail(const Vec4*, const Vec4*, float scale) override {
    trails.push_back(scale);
    return 1;
  }
  int EffParticleAtPoint(int bank, int number, int, const Vec4*, float factor, int) override {
    Log("dot " + std::to_string(bank) + "/" + std::to_string(number));
    dotFactors.push_back(factor);
    return 1;
  }
  int EffParticleAlong(int bank, int number, int element, const Vec4*, const Vec4*, const uint8_t*) override {
    Log("beam " + std::to_string(bank) + "/" + std::to_string(number) + "." + std::to_string(element));
    return 1;
  }
  bool EffWaterHeight(const Vec4* point, float* height) override {
    if (!water || point->x < waterFromX) return false;
    *height = waterLevel;
    return true;
  }
  void EffWaterRipple(const Vec4*, float strength) override { Log("ripple " + std::to_string(strength)); }
  void EffWaterBlast(const Vec4*) override { Log("waterblast"); }
  void PadVibratePattern(uint32_t pattern) override { Log("vib " + std::to_string(pattern)); }
  uint32_t ItemEquippedShots() override { return shots; }
  bool ItemFireOnce() override {
    if (shots == 0) return false;
    --shots;
    return true;
  }
  bool ItemReloadEquipped() override {
    Log("refill");
    shots = capacity;
    return true;
  }
  bool ItemCanReloadEquipped() override { return canReload; }
  int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) override {
    shoots.push_back(pltest::ShotRecord{shooter, *from, *to, kind, flags, reach});
    Log("shoot " + std::to_string(kind));
    return hits;
  }
  ModelObject* ObjCreateCasing(uint8_t* model, uint32_t, uint8_t*, uint32_t, const Vec4* position, const Vec4*,
                               const Vec4* velocity, float gravity, float, int32_t lifetime, uint32_t,
                               int choice) override {
    Log("casing m" + std::to_string(choice) + " life" + std::to_string(lifetime) + (model ? "" : " nomodel"));
    casingAt.push_back(*position);
    casingVelocity.push_back(*velocity);
    casingGravity.push_back(gravity);
    return nullptr;
  }
  EnemyBase* Em5fCreate(uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4* position, const Vec4* velocity,
                        int kind) override {
    Log("em5f " + std::to_string(kind));
    unitAt.push_back(*position);
    unitVelocity.push_back(*velocity);
    return nullptr;
  }

  void Log(const std::string& what) { calls.push_back(what); }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& c : calls) n += c == what;
    return n;
  }
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  // The calls made since the mark (and the mark moved on).
  std::vector<std::string> Since() {
    std::vector<std::string> out(calls.begin() + static_cast<long>(mark), calls.end());
    mark = calls.size();
    return out;
  }

  std::vector<std::string> calls;
  size_t mark = 0;
  uint32_t handles = 0;
  uint32_t shots = 5, capacity = 10;
  bool canReload = true;
  bool forwardEffectData = false;  // the effect data to the real registry as well
  int hits = 0;
  bool water = false;
  float waterLevel = 0.0f, waterFromX = -1e9f;
  std::map<int, int> banks;
  std::vector<float> trails, dotFactors;
  std::vector<Vec4> soundAt, effectAt, casingAt, casingVelocity, unitAt, unitVelocity;
  std::vector<float> casingGravity;
  std::vector<pltest::ShotRecord> shoots;
};

// ---- The fixture ------------------------------------------------------------------------------------

class WeaponObjectTest : public pltest::PlayerTest {
 public:
  void SetUp() override {
    PlayerTest::SetUp();
    ObjPoolInit(kPoolSlots);
    WepPortsBindAll(&log_);
    SystemWork& sw = *g_SystemWork;
    sw.game.weaponVariant = 0;
    sw.game.reloadLevel = sw.game.firepowerLevel = sw.game.fireRateLevel = 0;
    sw.game.weaponAmmoKind = 0;
    sw.game.costumeChoice = 0;
    for (ObjKindCreator& c : ObjKindCreators) c = nullptr;
  }
  void TearDown() override {
    if (module_) module_->entries.epilog(0, nullptr);
    WepPortsBindAll(nullptr);
    WepDataUse(nullptr, 0);
    WepEffectBankHeld = 0;
    for (ObjKindCreator& c : ObjKindCreators) c = nullptr;
    ObjPoolClear();
    PlayerTest::TearDown();
  }

  // The player of the kind (weapon number and variant set first) with the weapon package.
  // The module a test started last is ended first: its create hook would build for the new player.
  PlayerBase* Player(uint8_t weapon, uint8_t variant = 0, uint8_t kind = 0, uint8_t costume = 0) {
    if (module_) module_->entries.epilog(0, nullptr);
    module_ = nullptr;
    SystemWork& sw = *g_SystemWork;
    sw.game.weaponId = weapon;
    sw.game.weaponVariant = variant;
    PlayerBase* p = MakePlayer(kind, costume);
    weaponPlayer_ = PlayerPackageForWeapons(kind);
    PlDataUse(weaponPlayer_.data(), static_cast<uint32_t>(weaponPlayer_.size()), "em/pl00.das");
    return p;
  }
  void UseWeaponPackage(const Bytes& package) {
    weaponPackage_ = package;
    WepDataUse(weaponPackage_.data(), static_cast<uint32_t>(weaponPackage_.size()));
  }
  // The module started and its create hook run for the player: the main weapon.
  WeaponBase* Create(const char* module, PlayerBase* p) {
    if (module_) module_->entries.epilog(0, nullptr);
    module_ = WeaponModuleNamed(module);
    EXPECT_NE(module_, nullptr) << module;
    if (!module_) return nullptr;
    module_->entries.prolog(0, nullptr);
    PlWeaponCreate(p);
    return WepBase(p->weaponHolder.mainWeapon);
  }
  // A frame of the player and the room objects.
  static void Step(uint64_t pads = 0) {
    Frame(pads);
    ObjUpdateAll(&g_ObjPool);
  }
  static void Steps(int n, uint64_t pads = 0) {
    for (int i = 0; i < n; ++i) Step(pads);
  }
  // Frames of the weapon in a state until it leaves it (at most limit); the frames it took.
  static int RunState(WeaponBase* w, uint8_t state, int limit = 200) {
    WepSetState(w, state);
    for (int i = 0; i < limit; ++i) {
      Step();
      if (w->state != state) return i + 1;
    }
    return limit;
  }
  // Passes of the room objects until the object is gone (at most limit); the passes it took (0: still
  // there).
  static int UntilGone(const BaseObject* object, int limit) {
    for (int i = 1; i <= limit; ++i) {
      ObjUpdateAll(&g_ObjPool);
      if (!UnitIsLive(object)) return i;
    }
    return 0;
  }
  static int Live(uint8_t kind) {
    int n = 0;
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
      n += UnitIsLive(u) && static_cast<ModelObject*>(u)->id == kind;
    return n;
  }

  static constexpr uint32_t kPoolSlots = 24;
  ServiceLog log_;
  const WepModule* module_ = nullptr;
  Bytes weaponPackage_, weaponPlayer_;
};

}  // namespace weptest
