// The player with a weapon: a recording fake weapon in the holder's slots (it counts its loaded shots,
// answers the reload test and the ready button, and logs what the player asks of it), a weapon package
// built here whose motion slots are as many frames long as the table below says, and a trace of the
// routine bytes and the weapon's state byte frame by frame.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "player/player_fixture.h"
#include "prog/player/family/bolt.h"
#include "prog/player/family/charge.h"
#include "prog/player/family/family.h"
#include "prog/player/family/hand_reload.h"
#include "prog/player/family/launcher.h"
#include "prog/player/family/rapid.h"
#include "prog/player/family/scope.h"
#include "prog/player/family/single.h"
#include "prog/player/family/spread.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/camera/cam_controller.h"

namespace pltest {

class FakeWeapon : public HeldWeapon {
 public:
  int ShotsLeft() override { return shots; }
  void UseShot() override {
    if (shots > 0) --shots;
    ++used;
  }
  bool AmmoQuery() override { return canReload; }
  bool ActionAllowed() override { return g_PadWork.ON & PL_PAD_READY; }
  void PutAway() override { Log("PutAway"); }
  void Fire() override { Log("Fire"); }
  void ReleaseNow() override { ++released; }
  void SetShotVisible(int on) override { Log(on ? "ShotShown" : "ShotHidden"); }
  void HoldInHand(int force) override { Log(force ? "InHand" : "ToRest"); }
  void Holster() override { Log("Holster"); }
  void ReturnToIdle() override {
    Log("Idle");
    state = step = 0;
  }
  void KnifeSwitch() override { Log("KnifeSwitch"); }
  void SetupOwner(PlayerBase*) override { Log("SetupOwner"); }
  void LauncherSetAim(const Vec4*, const Vec4*) override { Log("LauncherSetAim"); }
  void AimRay(int, int skip, int) override {
    Log(skip ? "RayKept" : "Ray");
    if (!skip) ++raysInStep[PlPlayer()->routine[2]];
  }

  bool Logged(const std::string& what) const {
    for (const std::string& c : calls)
      if (c == what) return true;
    return false;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& c : calls) n += c == what;
    return n;
  }
  void Log(const char* what) { calls.push_back(what); }

  int shots = 0;
  int used = 0;
  int released = 0;
  bool canReload = true;
  std::vector<std::string> calls;
  std::map<int, int> raysInStep;  // the rays recomputed, by the family's step they were made in
};

// The motion frames of the weapon package's slots (every other slot is absent): the aim-in, hold,
// fire, lower, reloads and side steps where the layout puts them (the common slots, or the layout of
// the family the package arms, over any other family's motion in the same slot), the other families'
// motions in their slots.
inline std::map<uint32_t, uint16_t> WeaponSlotFrames(const WepFamilySlots& layout = kWepSlotsCommon) {
  std::map<uint32_t, uint16_t> f{{WEP_SLOT_SCOPE, 10},   {WEP_SLOT_SCOPE_FIRE, 15}, {WEP_SLOT_BOLT, 40},
                                 {WEP_SLOT_LOWER_2, 10}, {WEP_SLOT_HAND_OVER, 30}};
  for (const WepPoseSet& set : {kWepFireCycle, kWepChargedFire})
    for (uint32_t s : {set.level, set.up, set.down}) f[s] = 80;
  for (const WepPoseSet& set : {kWepThrow, kWepLastThrow})
    for (uint32_t s : {set.level, set.up, set.down}) f[s] = 40;
  for (uint32_t s : {kWepCharge.level, kWepCharge.up, kWepCharge.down}) f[s] = 20;
  f[layout.aimIn] = 12;
  f[layout.lower] = 20;
  f[layout.reload[0]] = 60, f[layout.reload[1]] = 50, f[layout.reload[2]] = 40;
  for (uint32_t s : {layout.hold.level, layout.hold.up, layout.hold.down}) f[s] = 30;
  for (uint32_t s : {layout.fire.level, layout.fire.up, layout.fire.down}) f[s] = 80;
  f[layout.sideStep[0]] = f[layout.sideStep[1]] = 30;
  return f;
}

// The layout of the family's packages (the common one for the families that keep it).
inline const WepFamilySlots& FamilyLayout(PlWeaponFamilyFn family) {
  static const std::map<PlWeaponFamilyFn, const WepFamilySlots*> kLayouts{
      {WepFamilySingle, &kWepSlotsHandgun},         {WepFamilySpread, &kWepSlotsShotgun},
      {WepFamilyRapid, &kWepSlotsMachineGun},       {WepFamilyScope, &kWepSlotsRifle},
      {WepFamilyLauncher, &kWepSlotsLauncher},      {WepFamilyHandReload, &kWepSlotsHandReload},
      {WepFamilyBoltAction, &kWepSlotsBoltAction}, {WepFamilyCharge, &kWepSlotsChargeGun}};
  const auto it = kLayouts.find(family);
  return it == kLayouts.end() ? kWepSlotsCommon : *it->second;
}

inline Bytes WeaponPackage(const std::map<uint32_t, uint16_t>& frames) {
  std::vector<Bytes> slots(WEP_PACKAGE_SLOTS);
  for (const auto& [slot, n] : frames) slots[slot] = MotionBlock(n);
  slots[WEP_SLOT_REST_SET] = slots[WEP_SLOT_HOLD_SET] = Bytes(16, 1);
  return Package(slots);
}

// One frame of the trace: the routine bytes and the weapon's state byte as "(m,s,t,a)/w".
struct TraceRow {
  int frame;
  std::string what;
  bool operator==(const TraceRow&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const TraceRow& r) { return o << r.frame << ":" << r.what; }

class WeaponTest : public PlayerTest {
 public:
  void SetUp() override {
    PlayerTest::SetUp();
    SystemWork& sw = *g_SystemWork;
    sw.game.weaponId = 1;
    sw.game.weaponVariant = 0;
    sw.game.firepowerLevel = sw.game.fireRateLevel = sw.game.reloadLevel = 0;
    g_OptionWork->optionBits = 0;
    g_PlAim = PlAimState{};
    UsePackage(WeaponSlotFrames());
    TheWeapon() = this;
    WepCreateHook = Create;
  }
  void TearDown() override {
    WepDataUse(nullptr, 0);
    TheWeapon() = nullptr;
    MathRandSourceSet(nullptr);
    PlayerTest::TearDown();
  }

  virtual void AdjustFrames(std::map<uint32_t, uint16_t>&, const WepFamilySlots&) {}
  void UsePackage(const std::map<uint32_t, uint16_t>& frames) {
    weaponPackage_ = WeaponPackage(frames);
    WepDataUse(weaponPackage_.data(), static_cast<uint32_t>(weaponPackage_.size()));
  }

  // A player holding the fake weapon with the family as its ready hook, on a package of the family's
  // layout (with the fixture's changes to its frames).
  PlayerBase* Armed(PlWeaponFamilyFn family, uint8_t weapon, int shots, uint8_t kind = 0) {
    const WepFamilySlots& layout = FamilyLayout(family);
    std::map<uint32_t, uint16_t> frames = WeaponSlotFrames(layout);
    AdjustFrames(frames, layout);
    UsePackage(frames);
    g_SystemWork->game.weaponId = weapon;
    weapon_ = FakeWeapon{};
    offHand_ = FakeWeapon{};
    weapon_.shots = shots;
    PlayerBase* p = MakePlayer(kind);
    PlWeaponReadyHook = family;
    return p;
  }

  // Frames with the pads the script gives for each frame number; the rows where the routine bytes or
  // the weapon state changed.
  std::vector<TraceRow> Run(int frames, const std::function<uint64_t(int)>& pads) {
    std::vector<TraceRow> rows;
    for (int i = 0; i < frames; ++i) {
      Frame(pads(i));
      const std::string now = Now();
      if (rows.empty() || rows.back().what != now) rows.push_back(TraceRow{i, now});
    }
    return rows;
  }
  // Frames with the pads until the aim hold stands (0, 6, 1, 1).
  static void ToHold(const PlayerBase* p, uint64_t pads) {
    for (int i = 0; i < 60 && !(p->routine[1] == PL_NORMAL_WEAPON_READY && p->routine[2] == 1 && p->routine[3] == 1);
         ++i)
      Frame(pads);
  }
  std::string Now() const { return Routine() + "/" + std::to_string(weapon_.state); }

  // The frames at which the shots of the log were made.
  std::vector<int> ShotFrames(const std::function<uint64_t(int)>& pads, int frames) {
    std::vector<int> at;
    for (int i = 0; i < frames; ++i) {
      const size_t before = shots_.shots.size();
      Frame(pads(i));
      for (size_t k = before; k < shots_.shots.size(); ++k) at.push_back(i);
    }
    return at;
  }

  static void Create(PlayerBase* p) {
    FillTable(p);
    WeaponTest* t = TheWeapon();
    p->weaponHolder.mainWeapon = &t->weapon_;
    p->weaponHolder.subWeapon = &t->offHand_;
  }
  static WeaponTest*& TheWeapon() {
    static WeaponTest* test = nullptr;
    return test;
  }

  FakeWeapon weapon_, offHand_;
  Bytes weaponPackage_;
};

// The camera controller runs as in a room with camera data, so the scope and event views have their
// eye and target.
class CameraWeaponTest : public WeaponTest {
 public:
  void SetUp() override {
    WeaponTest::SetUp();
    state_ = g_CamController.state;
    g_CamController.state |= CAM_CTRL_ON;
  }
  void TearDown() override {
    CamReturnIfOverride();
    g_CamController.state = state_;
    WeaponTest::TearDown();
  }
  uint8_t state_ = 0;
};

// Pads held by frame ranges.
inline std::function<uint64_t(int)> Hold(uint64_t bits) {
  return [bits](int) { return bits; };
}

}  // namespace pltest
