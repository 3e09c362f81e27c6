// Fuzz target for the player's weapon actions: [family u8][weapon u8][variant u8][kind u8][levels u8 x3]
// [shots u8][flags u8][120 pad bytes][player package size u32] then the player package and the weapon
// package (exact copies, so that a read past either is caught). The player of that kind holds a weapon
// with the shots and the class flags given, the family chosen is its ready hook, and it is stepped 120
// frames, each frame's pad byte held (and the camera controller on, as in a room with camera data).
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/player_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "player/player_blocks.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/family/bolt.h"
#include "prog/player/family/charge.h"
#include "prog/player/family/hand_reload.h"
#include "prog/player/family/knife.h"
#include "prog/player/family/launcher.h"
#include "prog/player/family/rapid.h"
#include "prog/player/family/scope.h"
#include "prog/player/family/single.h"
#include "prog/player/family/spread.h"
#include "prog/player/family/throw.h"
#include "prog/player/kinds/pl_kinds.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr int kFrames = 120;
constexpr size_t kHead = 10 + kFrames + 4;
constexpr PlWeaponFamilyFn kFamilies[10] = {WepFamilyRapid,  WepFamilySingle,  WepFamilyThrow,   WepFamilyBoltAction,
                                            WepFamilyHandReload, WepFamilyScope, WepFamilyLauncher, WepFamilySpread,
                                            WepFamilyKnife,  WepFamilyCharge};
constexpr uint8_t kWeapons[10] = {11, 4, 19, 48, 28, 9, 13, 8, 16, 46};
// The pad bits one input byte holds, bit by bit.
constexpr uint64_t kPadBits[8] = {PL_PAD_READY, PL_PAD_FIRE,      PL_PAD_RELOAD,   PL_PAD_KNIFE,
                                  PL_PAD_TURN_DOWN, PL_PAD_TURN_UP, PL_PAD_FORWARD, PL_PAD_LOCK_SWITCH};

// A weapon with shots to use, answering the ready button.
class FuzzWeapon : public HeldWeapon {
 public:
  int ShotsLeft() override { return shots; }
  void UseShot() override {
    if (shots > 0) --shots;
  }
  bool AmmoQuery() override { return reloadable; }
  bool ActionAllowed() override { return g_PadWork.ON & PL_PAD_READY; }
  int shots = 0;
  bool reloadable = true;
};
FuzzWeapon g_main, g_offHand;

std::vector<uint8_t> g_mesh;
std::vector<std::vector<uint8_t>> g_table;

void Create(PlayerBase* p) {
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
    PlEntrySet(&p->motionTable->entries[e], g_table[e].data(), static_cast<uint32_t>(g_table[e].size()));
  p->weaponHolder.mainWeapon = &g_main;
  p->weaponHolder.subWeapon = &g_offHand;
}

// A weapon package of motions in the families' slots.
std::vector<uint8_t> WeaponPackage() {
  std::vector<std::vector<uint8_t>> slots(WEP_PACKAGE_SLOTS);
  for (uint32_t s = 16; s < 64; ++s) slots[s] = pltest::MotionBlock(static_cast<uint16_t>(s));
  return pltest::Package(slots);
}

std::vector<uint8_t> Input(uint8_t family, uint8_t pads, const std::vector<uint8_t>& player,
                           const std::vector<uint8_t>& weapon) {
  std::vector<uint8_t> in{family, kWeapons[family], 0, 0, 1, 1, 1, 5, 0x10, 0};
  for (int i = 0; i < kFrames; ++i) in.push_back(static_cast<uint8_t>(i < 40 ? 0x1 : i < 80 ? pads : 0x1 | 0x4));
  const uint32_t size = static_cast<uint32_t>(player.size());
  for (int b = 0; b < 4; ++b) in.push_back(static_cast<uint8_t>(size >> (8 * b)));
  in.insert(in.end(), player.begin(), player.end());
  in.insert(in.end(), weapon.begin(), weapon.end());
  return in;
}

void WriteSeeds(const char* folder) {
  const std::vector<uint8_t> player = pltest::Package(pltest::PackageSlots(0)), weapon = WeaponPackage();
  for (uint8_t family = 0; family < 10; ++family) {
    char name[16];
    std::snprintf(name, sizeof name, "family%u", family);
    worldfuzz::WriteSeed(folder, name, Input(family, family == 8 ? 0x8 | 0x2 : 0x1 | 0x2, player, weapon));
  }
  std::vector<uint8_t> holes = WeaponPackage();
  holes.resize(holes.size() / 2);
  worldfuzz::WriteSeed(folder, "short", Input(0, 0x3, player, holes));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_mesh = pltest::RoomMesh({{-2000, 2000, 900, 0, 2000, 0x200000 | 0x20 | 0x10}});
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e) g_table.push_back(pltest::MotionBlock(static_cast<uint16_t>(40 + e)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead || size > (4u << 20)) return 0;
  uint32_t playerSize = 0;
  std::memcpy(&playerSize, data + kHead - 4, 4);
  if (playerSize > size - kHead) return 0;
  std::vector<uint8_t> player(data + kHead, data + kHead + playerSize), weapon(data + kHead + playerSize, data + size);
  const uint8_t family = data[0] % 10, kind = data[3] % 6;
  SystemWork& sw = *g_SystemWork;
  sw.game.playerKind = kind;
  sw.game.costume = 0;
  sw.game.costumeChoice = data[3] / 6 % 3;
  sw.game.weaponId = data[1];
  sw.game.weaponVariant = data[2];
  sw.game.firepowerLevel = data[4], sw.game.fireRateLevel = data[5], sw.game.reloadLevel = data[6];
  sw.game.playerHp = sw.game.playerHpMax = 1200;
  g_main = FuzzWeapon{};
  g_offHand = FuzzWeapon{};
  g_main.shots = data[7];
  g_main.classCounter = data[8];
  g_main.chargeLimit = data[9];
  g_main.reloadable = data[9] & 1;
  g_PlAim = PlAimState{};
  ObjPoolInit(4);
  WepDataUse(weapon.empty() ? nullptr : weapon.data(), static_cast<uint32_t>(weapon.size()));
  WepCreateHook = Create;
  g_CamController.state |= CAM_CTRL_ON;
  PlayerBase* p = playerfuzz::MakePlayer(kind, g_mesh, player);
  PlWeaponReadyHook = kFamilies[family];
  if (p) playerfuzz::Step(data + 10, kFrames, kPadBits);
  CamReturnIfOverride();
  playerfuzz::Done(p);
  WepDataUse(nullptr, 0);
  PlWeaponReadyHook = nullptr;
  WepCreateHook = nullptr;
  return 0;
}
