// The weapons of every action family built by their modules on a package whose every slot is a motion
// as long as its number: no weapon binds into the player's motion table a slot of its family's own
// layout, nor plays or sets one as its own; the family, aiming, firing and lowering with the weapon,
// plays none of the motions it bound, and its side steps none the weapon binds or plays.
#include <set>

#include "player/weapon_fixture.h"
#include "prog/player/family/throw.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/weapon/modules/wep_modules.h"
#include "prog/weapon/ready/pl_ready.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_modules_family_slots_test {
namespace {

constexpr uint64_t kReady = PL_PAD_READY, kFire = PL_PAD_READY | PL_PAD_FIRE;

struct WeaponRow {
  const char* module;
  uint8_t kind, weapon, variant;
  std::set<uint32_t> models, textures;
  PlWeaponFamilyFn family;
};

// Every module that arms a family, with the weapon a row loads it for.
std::vector<WeaponRow> Weapons() {
  const std::set<uint32_t> m5{5}, t4{4}, m4{4}, t5{5}, m9{9}, t8{8}, m7{7}, t6{6}, none{};
  return {
      {"rel\\wep01.rel", 0, 1, 0, m5, t4, WepFamilySingle},   {"rel\\wep02.rel", 0, 2, 0, m5, t4, WepFamilySingle},
      {"rel\\wep02.rel", 0, 3, 0, m5, t4, WepFamilySingle},   {"rel\\wep04.rel", 0, 4, 0, m5, t4, WepFamilySingle},
      {"rel\\wep05.rel", 0, 5, 0, m5, t4, WepFamilySingle},   {"rel\\wep06.rel", 0, 6, 0, m5, t4, WepFamilySingle},
      {"rel\\wep15.rel", 0, 15, 0, m5, t4, WepFamilySingle},  {"rel\\wep38.rel", 2, 1, 0, m5, t4, WepFamilySingle},
      {"rel\\wep43.rel", 5, 2, 0, m5, t4, WepFamilySingle},   {"rel\\wep44.rel", 5, 6, 0, m5, t4, WepFamilySingle},
      {"rel\\wep54.rel", 2, 4, 0, m5, t4, WepFamilySingle},   {"rel\\wep07.rel", 0, 7, 0, m4, t5, WepFamilySpread},
      {"rel\\wep08.rel", 0, 8, 0, m4, t5, WepFamilySpread},   {"rel\\wep33.rel", 0, 33, 0, m4, t5, WepFamilySpread},
      {"rel\\wep48.rel", 2, 7, 0, m4, t5, WepFamilySpread},   {"rel\\wep10.rel", 0, 10, 0, m9, t8, WepFamilyScope},
      {"rel\\wep09.rel", 0, 9, 0, m9, t8, WepFamilyScope},   {"rel\\wep40.rel", 2, 10, 0, m9, t8, WepFamilyScope},
      {"rel\\wep47.rel", 5, 10, 0, m9, t8, WepFamilyScope},   {"rel\\wep11.rel", 0, 11, 0, m5, t4, WepFamilyRapid},
      {"rel\\wep12.rel", 0, 12, 0, m5, t4, WepFamilyRapid},   {"rel\\wep27.rel", 0, 11, 0, m5, t4, WepFamilyRapid},
      {"rel\\wep29.rel", 3, 11, 0, m5, t4, WepFamilyRapid},   {"rel\\wep39.rel", 2, 11, 0, m5, t4, WepFamilyRapid},
      {"rel\\wep49.rel", 2, 12, 0, m5, t4, WepFamilyRapid},   {"rel\\wep13.rel", 0, 13, 0, none, none, WepFamilyLauncher},
      {"rel\\wep13.rel", 0, 13, 2, none, none, WepFamilyLauncher}, {"rel\\wep46.rel", 0, 13, 0, none, none, WepFamilyLauncher},
      {"rel\\wep19.rel", 0, 19, 0, none, none, WepFamilyThrow}, {"rel\\wep30.rel", 2, 22, 0, none, none, WepFamilyThrow},
      {"rel\\wep41.rel", 3, 19, 0, none, none, WepFamilyThrow}, {"rel\\wep42.rel", 4, 22, 0, none, none, WepFamilyThrow},
      {"rel\\wep45.rel", 5, 19, 0, none, none, WepFamilyThrow}, {"rel\\wep28.rel", 4, 28, 0, m4, t5, WepFamilyHandReload},
      {"rel\\wep50.rel", 2, 48, 0, m4, t5, WepFamilyBoltAction}, {"rel\\wep51.rel", 0, 46, 0, m7, t6, WepFamilyCharge},
      {"rel\\wep14.rel", 0, 14, 0, m7, t6, PlReady14},   {"rel\\wep14.rel", 0, 14, 1, m7, t6, PlReady14},
      {"rel\\wep17.rel", 0, 17, 0, m5, t4, PlReady17},   {"rel\\wep17.rel", 0, 3, 0, m5, t4, PlReady17},
  };
}

// The layout a family reads (the modules' own families: theirs).
const WepFamilySlots& Layout(PlWeaponFamilyFn family) {
  if (family == PlReady14) return kWepSlotsReady14;
  if (family == PlReady17) return kWepSlotsReady17;
  return pltest::FamilyLayout(family);
}

// The slots of a family's layout.
std::set<int> LayoutSlots(const WepFamilySlots& s) {
  return {int(s.aimInKeys),  int(s.aimIn),     int(s.hold.level),  int(s.hold.up),     int(s.hold.down),
          int(s.fire.level), int(s.fire.up),   int(s.fire.down),   int(s.lower),       int(s.reload[0]),
          int(s.reload[1]),  int(s.reload[2]), int(s.sideStep[0]), int(s.sideStep[1])};
}

// The slots of the runs (first, last).
std::set<int> Runs(std::initializer_list<std::pair<int, int>> runs) {
  std::set<int> slots;
  for (const auto& [first, last] : runs)
    for (int n = first; n <= last; ++n) slots.insert(n);
  return slots;
}

// The package slots each family's weapons play or set as their own motions and motion sets (their
// guns' and launchers' motion numbers, the throwables' sets); what they bind is read from the player.
struct OwnRow {
  const char* name;
  PlWeaponFamilyFn family;
  std::set<int> own;
};
const std::vector<OwnRow>& WeaponOwnSlots() {
  static const std::vector<OwnRow> kOwn{
      {"single", WepFamilySingle, Runs({{49, 65}})},
      {"spread", WepFamilySpread, Runs({{6, 6}, {42, 42}, {44, 44}, {46, 49}, {52, 52}})},
      {"rapid", WepFamilyRapid, Runs({{11, 11}, {38, 50}, {57, 58}})},
      {"scope", WepFamilyScope, Runs({{12, 12}, {32, 34}, {36, 37}, {61, 62}})},
      {"launcher", WepFamilyLauncher, Runs({{6, 6}, {28, 30}})},
      {"hand reload", WepFamilyHandReload, Runs({{6, 6}, {42, 46}})},
      {"bolt action", WepFamilyBoltAction, Runs({{6, 6}, {37, 41}, {44, 45}})},
      {"charge", WepFamilyCharge, Runs({{8, 8}, {33, 33}, {35, 37}, {47, 48}})},
      {"throw", WepFamilyThrow, Runs({{6, 6}, {39, 40}})},
      {"ready 14", PlReady14, Runs({{8, 8}, {29, 36}})},
      {"ready 17", PlReady17, Runs({{4, 9}, {36, 37}, {39, 40}, {42, 43}, {49, 67}})}};
  return kOwn;
}
const std::set<int>& WeaponOwn(PlWeaponFamilyFn family) {
  for (const OwnRow& r : WeaponOwnSlots())
    if (r.family == family) return r.own;
  ADD_FAILURE() << "no row of the weapons' own slots";
  static const std::set<int> kNone;
  return kNone;
}

class FamilySlotsTest : public WeaponObjectTest {
 public:
  // The player armed by the module on its package, with shots loaded (the parts, model data and pool
  // of the last row's player and weapons given back).
  PlayerBase* Arm(const WeaponRow& a) {
    g_PartPools[0].Init(512);
    g_DataPools[0].Init(128);
    PlayerBase* p = Player(a.weapon, a.variant, a.kind);
    ObjPoolInit(kPoolSlots);
    g_PlAimBlend = PlAimBlend{};
    UseWeaponPackage(WeaponPackageOf(a.models, a.textures));
    log_.shots = log_.capacity = 5;
    EXPECT_NE(Create(a.module, p), nullptr);
    EXPECT_EQ(PlWeaponReadyHook, a.family);
    return p;
  }
  // The package slots the weapon bound into the player's motion table.
  std::set<int> Bound(PlayerBase* p) const {
    std::set<int> bound;
    const uint8_t *from = weaponPackage_.data(), *to = from + weaponPackage_.size();
    for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e) {
      PlMotionEntry& entry = p->motionTable->entries[e];
      if (entry.block < from || entry.block >= to) continue;
      if (const MotionData* m = PlEntryMotion(&entry)) bound.insert(m->frameWord);
    }
    return bound;
  }
};

// The families with a layout of their own (the throw family keeps the common one, whose fire and reload
// slots its weapons bind but it never plays: the test below covers it).
TEST_F(FamilySlotsTest, NoWeaponBindsASlotOfItsFamilysOwnLayout) {
  for (const WeaponRow& a : Weapons()) {
    // The modules' own families play their fixed poses; their side steps and reloads are checked
    // below.
    if (&Layout(a.family) == &kWepSlotsCommon || a.family == PlReady14 || a.family == PlReady17) continue;
    SCOPED_TRACE(std::string(a.module) + " weapon " + std::to_string(a.weapon) + " kind " + std::to_string(a.kind));
    PlayerBase* p = Arm(a);
    const std::set<int> bound = Bound(p);
    EXPECT_FALSE(bound.empty());
    for (int slot : LayoutSlots(Layout(a.family)))
      EXPECT_FALSE(bound.count(slot)) << "slot " << slot << " is one the weapon binds";
  }
}

// Every family's layout, side steps included, against the table of what its weapons play or set.
TEST_F(FamilySlotsTest, NoFamilysLayoutHoldsASlotItsWeaponsPlayOrSet) {
  for (const OwnRow& r : WeaponOwnSlots()) {
    SCOPED_TRACE(r.name);
    for (int slot : LayoutSlots(Layout(r.family)))
      EXPECT_FALSE(r.own.count(slot)) << "slot " << slot << " is one the weapons play or set";
  }
}

// Every weapon of the families with side steps held at the aim hold turning down, then up: each side
// step plays a motion of the package that the weapon neither binds nor plays as its own.
TEST_F(FamilySlotsTest, TheSideStepsPlayNoneOfTheMotionsTheirWeaponBindsOrPlays) {
  const std::set<PlWeaponFamilyFn> stepping{WepFamilySpread, WepFamilyLauncher, WepFamilyHandReload, WepFamilyBoltAction,
                                            WepFamilyCharge, WepFamilyThrow,    PlReady14,           PlReady17};
  for (const WeaponRow& a : Weapons()) {
    if (!stepping.count(a.family)) continue;
    SCOPED_TRACE(std::string(a.module) + " weapon " + std::to_string(a.weapon) + " kind " + std::to_string(a.kind));
    PlayerBase* p = Arm(a);
    const std::set<int> bound = Bound(p);
    Steps(70, kReady);
    for (const auto& [pad, subStep] : {std::pair{PL_PAD_TURN_DOWN, 2}, std::pair{PL_PAD_TURN_UP, 3}}) {
      Steps(3, kReady | pad);
      ASSERT_EQ(p->routine[3], subStep) << "no side step";
      const int slot = Playing();
      EXPECT_GT(slot, 0);
      EXPECT_FALSE(bound.count(slot)) << "slot " << slot << " is one the weapon binds";
      EXPECT_FALSE(WeaponOwn(a.family).count(slot)) << "slot " << slot << " is one the weapon plays or sets";
      Steps(3, kReady);
    }
  }
}

// The modules' own families reloading at each level from the aim hold: each reload plays a motion of
// the package that the weapon neither binds nor plays as its own.
TEST_F(FamilySlotsTest, TheModulesFamiliesReloadOnNoneOfTheMotionsTheirWeaponBindsOrPlays) {
  for (const WeaponRow& a : Weapons()) {
    if (a.family != PlReady14 && a.family != PlReady17) continue;
    for (uint8_t level = 0; level < 3; ++level) {
      SCOPED_TRACE(std::string(a.module) + " weapon " + std::to_string(a.weapon) + " level " + std::to_string(level));
      PlayerBase* p = Arm(a);
      g_SystemWork->game.reloadLevel = level;
      const std::set<int> bound = Bound(p);
      Steps(70, kReady);
      Steps(2, kReady | PL_PAD_RELOAD);
      ASSERT_EQ(p->routine[2], 4) << "no reload";
      const int slot = Playing();
      EXPECT_EQ(slot, int(PlFamilyReloadMotionAt(level, Layout(a.family)).motion->frameWord));
      EXPECT_FALSE(bound.count(slot)) << "slot " << slot << " is one the weapon binds";
      EXPECT_FALSE(WeaponOwn(a.family).count(slot)) << "slot " << slot << " is one the weapon plays or sets";
    }
  }
}

// A weapon of each family aimed, fired, aimed again and lowered: the motions it played, with the
// aim blend's up and down poses.
TEST_F(FamilySlotsTest, TheFamilysPosesAreNoneOfTheMotionsItsWeaponBindsForThePlayer) {
  std::set<PlWeaponFamilyFn> done;
  for (const WeaponRow& a : Weapons()) {
    if (!done.insert(a.family).second) continue;
    SCOPED_TRACE(a.module);
    PlayerBase* p = Arm(a);
    const std::set<int> bound = Bound(p);
    std::set<int> played;
    const auto step = [&](uint64_t pads) {
      Step(pads);
      const bool aiming = p->routine[1] == PL_NORMAL_WEAPON_READY && (p->routine[2] || p->routine[3]);
      const bool lowering = p->routine[1] == PL_NORMAL_IDLE && p->routine[2] == 2;
      if (!aiming && !lowering) return;
      played.insert(Playing());
      for (const PlPair* pose : {&g_PlAimBlend.up, &g_PlAimBlend.down})  // the aim blend's other poses
        if (pose->motion) played.insert(pose->motion->frameWord);
    };
    for (int i = 0; i < 70; ++i) step(kReady);
    for (int i = 0; i < 10; ++i) step(kFire);
    for (int i = 0; i < 60; ++i) step(kReady);
    for (int i = 0; i < 20; ++i) step(0);
    EXPECT_TRUE(played.count(int(Layout(a.family).aimIn))) << "no aim-in from the layout";
    for (int slot : played) EXPECT_FALSE(bound.count(slot)) << "slot " << slot << " is one the weapon binds";
  }
}

}  // namespace
}  // namespace weapon_modules_family_slots_test
}  // namespace weptest
