// Fuzz target for the weapon objects: [module u8][weapon u8][variant u8][kind u8][levels u8 x3]
// [shots u8][60 frame bytes][player package size u32] then the player package and the weapon package
// (exact copies, so that a read past either is caught). The module chosen (of the 44) is started, its
// create hook builds the weapon of the player of that kind from the packages, and for 60 frames each
// frame byte's low three bits put the main weapon in a state (7: none) and its high bits hold pad
// buttons, with the player and the room objects stepped; then the weapon is unloaded and the module
// ended.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/player_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "player/player_blocks.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/modules/wep_modules.h"
#include "weapon/wep_ports_bind.h"

namespace {

constexpr int kFrames = 60;
constexpr size_t kHead = 8 + kFrames + 4;
constexpr uint64_t kPadBits[8] = {0, 0, 0, PL_PAD_READY, PL_PAD_FIRE, PL_PAD_RELOAD, PL_PAD_KNIFE, PL_PAD_LOCK_SWITCH};

// The inventory answers from the shots byte; nothing is played, shown or shot.
class FuzzServices : public WepPortsBind {
 public:
  uint32_t SndSeRequest(int, int, const float*, int, int32_t, const uint32_t*) override { return 0; }
  int SndSeStop(uint32_t) override { return 0; }
  void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int, int, uint32_t, uint32_t, const void*,
                const void*) override {}
  int EffDataRegister(const uint8_t*, uint32_t, int, int) override { return 1; }
  int EffDataRelease(int, int) override { return 1; }
  void EffKill(uint32_t, uint32_t, const void*) override {}
  uint32_t EffKillParticles(uint32_t, uint32_t, const void*, const ModelObject*) override { return 0; }
  uint32_t EffKillObjects(uint32_t, uint32_t, const void*) override { return 0; }
  int EffBulletTrail(const Vec4*, const Vec4*, float) override { return 0; }
  int EffParticleAtPoint(int, int, int, const Vec4*, float, int) override { return 0; }
  int EffParticleAlong(int, int, int, const Vec4*, const Vec4*, const uint8_t*) override { return 0; }
  bool EffWaterHeight(const Vec4*, float* height) override {
    *height = 0.0f;
    return water;
  }
  void EffWaterRipple(const Vec4*, float) override {}
  void EffWaterBlast(const Vec4*) override {}
  void PadVibratePattern(uint32_t) override {}
  uint32_t ItemEquippedShots() override { return shots; }
  bool ItemFireOnce() override { return shots > 0 && (--shots, true); }
  bool ItemReloadEquipped() override { return shots = 10, true; }
  bool ItemCanReloadEquipped() override { return shots < 10; }
  int WepShoot(ModelObject*, const Vec4*, const Vec4*, int, int, float) override { return 0; }
  uint32_t shots = 0;
  bool water = false;
};
FuzzServices g_services;
std::vector<uint8_t> g_mesh;

std::vector<uint8_t> WeaponPackage() {
  std::vector<std::vector<uint8_t>> slots(WEP_PACKAGE_SLOTS);
  for (uint32_t s = 0; s < WEP_PACKAGE_SLOTS; ++s)
    slots[s] = s >= 4 && s <= 9 && s % 2 ? pltest::BodyModel()
               : s >= 4 && s <= 9         ? worldtest::TexturePack()
                                          : pltest::MotionBlock(static_cast<uint16_t>(s ? s : 1));
  return pltest::Package(slots);
}
std::vector<uint8_t> PlayerPackage() {
  std::vector<std::vector<uint8_t>> slots = pltest::PackageSlots(0);
  slots.resize(200);
  for (uint32_t n : {105u, 112u, 116u, 121u, 124u}) slots[n] = pltest::BodyModel();
  for (uint32_t n : {106u, 108u, 110u, 113u, 117u, 122u, 125u, 126u, 127u}) slots[n] = worldtest::TexturePack();
  return pltest::Package(slots);
}

std::vector<uint8_t> Input(uint8_t module, uint8_t weapon, uint8_t kind, const std::vector<uint8_t>& player,
                           const std::vector<uint8_t>& package) {
  std::vector<uint8_t> in{module, weapon, 0, kind, 1, 1, 1, 5};
  for (int i = 0; i < kFrames; ++i)
    in.push_back(static_cast<uint8_t>(i < 10 ? 0x8 | 1 : i < 30 ? 0x18 | 3 : i < 40 ? 0x28 | 5 : 7));
  const uint32_t size = static_cast<uint32_t>(player.size());
  for (int b = 0; b < 4; ++b) in.push_back(static_cast<uint8_t>(size >> (8 * b)));
  in.insert(in.end(), player.begin(), player.end());
  in.insert(in.end(), package.begin(), package.end());
  return in;
}

void WriteSeeds(const char* folder) {
  const std::vector<uint8_t> player = PlayerPackage(), package = WeaponPackage();
  uint32_t count = 0;
  const WepModule* const* modules = WeaponModules(&count);
  for (uint8_t m = 0; m < count; ++m) {
    // The module's weapon number from its own name where it has one (wepNN), else 1.
    const char* n = modules[m]->name + 7;
    const uint8_t weapon = static_cast<uint8_t>((n[0] - '0') * 10 + (n[1] - '0'));
    char name[16];
    std::snprintf(name, sizeof name, "module%u", m);
    worldfuzz::WriteSeed(folder, name, Input(m, weapon, 0, player, package));
  }
  std::vector<uint8_t> half = package;
  half.resize(half.size() / 2);
  worldfuzz::WriteSeed(folder, "short", Input(1, 1, 0, player, half));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_mesh = pltest::RoomMesh({{-2000, 2000, 900, 0, 2000, 0}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead || size > (4u << 20)) return 0;
  uint32_t playerSize = 0;
  std::memcpy(&playerSize, data + kHead - 4, 4);
  if (playerSize > size - kHead) return 0;
  std::vector<uint8_t> player(data + kHead, data + kHead + playerSize), weapon(data + kHead + playerSize, data + size);
  uint32_t count = 0;
  const WepModule* module = WeaponModules(&count)[data[0] % count];
  const uint8_t kind = data[3] % 6;
  SystemWork& sw = *g_SystemWork;
  sw.game.playerKind = kind;
  sw.game.costume = data[3] / 6 % 4;
  sw.game.costumeChoice = data[3] / 24 % 3;
  sw.game.weaponId = data[1];
  sw.game.weaponVariant = data[2];
  sw.game.weaponAmmoKind = data[2] >> 4;
  sw.game.firepowerLevel = data[4], sw.game.fireRateLevel = data[5], sw.game.reloadLevel = data[6];
  sw.game.playerHp = sw.game.playerHpMax = 1200;
  g_services.shots = data[7] & 0x3F;
  g_services.water = data[7] & 0x40;
  WepPortsBindAll(&g_services);
  ObjPoolInit(16);
  WepCreateHook = nullptr;
  PlayerBase* p = playerfuzz::MakePlayer(kind, g_mesh, player);
  WepDataUse(weapon.empty() ? nullptr : weapon.data(), static_cast<uint32_t>(weapon.size()));
  module->entries.prolog(0, nullptr);
  if (p) {
    PlWeaponCreate(p);
    for (int f = 0; f < kFrames; ++f) {
      const uint8_t b = data[8 + f];
      if ((b & 7) != 7) WepSetState(p->weaponHolder.mainWeapon, b & 7);
      playerfuzz::Step(&b, 1, kPadBits);
      ObjUpdateAll(&g_ObjPool);
    }
    PlWeaponUnload(p);
  }
  module->entries.epilog(0, nullptr);
  playerfuzz::Done(p);
  WepDataUse(nullptr, 0);
  WepPortsBindAll(nullptr);
  WepEffectBankHeld = 0;
  return 0;
}
