// The cartridge guns and the families kept with the weapons: each gun's fire state (its sounds, the
// shot-noise flag, its casings and the frame they leave, whether it ends by itself), weapon 1's refill
// frames by reload level, the refill frames that variant 3 of weapon 11 and level 2 of weapon 14
// borrow, and PlReady17 lowering the weapon from a step its table lacks.
#include <cmath>

#include "prog/player/base/pl_flags.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/launchers/launcher14.h"
#include "prog/weapon/ready/pl_ready.h"
#include "prog/world/camera/cam_controller.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_guns_guns_test {
namespace {

class GunTest : public WeaponObjectTest {
 public:
  // The player of a table's next row, the parts, model data and pool of the last given back.
  PlayerBase* RowPlayer(uint8_t weapon, uint8_t variant, uint8_t kind) {
    g_PartPools[0].Init(512);
    g_DataPools[0].Init(128);
    PlayerBase* p = Player(weapon, variant, kind);
    ObjPoolInit(kPoolSlots);
    return p;
  }
  // The frame of the reload state on which the magazine is refilled (0: none within 200).
  int RefillFrame(WeaponBase* w) {
    log_.Since();
    WepSetState(w, WEP_STATE_RELOAD);
    for (int i = 1; i <= 200; ++i) {
      Step();
      for (const std::string& c : log_.Since())
        if (c == "refill") return i;
    }
    return 0;
  }
};

TEST_F(GunTest, Weapon1FiresSlot49WithSounds0And2ItsMuzzleFlashAndOneCasing) {
  PlayerBase* p = Player(1);
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  WeaponBase* w = Create("rel\\wep01.rel", p);
  ASSERT_NE(w, nullptr);
  log_.Since();
  WepSetState(w, WEP_STATE_FIRE);
  Step();
  const std::vector<std::string> first = log_.Since();
  const std::vector<std::string> expected{"snd 2/0", "snd 2/2", "eff 56/0 g10", "casing m2 life30", "vib 0"};
  for (const std::string& e : expected)
    EXPECT_EQ(std::count(first.begin(), first.end(), e), 1) << e;
  EXPECT_EQ(w->motion.data, WepDataPair(49).motion);
  Steps(60);
  EXPECT_EQ(log_.CountPrefix("casing"), 1);  // one casing a shot
  // With the magazine empty the empty fire motion (slot 54).
  log_.shots = 0;
  WepSetState(w, WEP_STATE_FIRE);
  Step();
  EXPECT_EQ(w->motion.data, WepDataPair(54).motion);
}

TEST_F(GunTest, EachGunsFireStateSoundsMarksEjectsAndEndsAsItsClassSays) {
  struct Case {
    const char* module;
    uint8_t weapon, variant, kind;
    std::set<uint32_t> models, textures;
    std::vector<std::string> sounds;  // on the first frame
    bool noise;
    int casingFrame;  // the frame of the one casing (0: none)
    bool ends;        // the state ends with its motion
  } const cases[] = {
      {"rel\\wep01.rel", 1, 0, 0, {5}, {4}, {"snd 2/0", "snd 2/2"}, true, 1, true},
      {"rel\\wep02.rel", 2, 0, 0, {5}, {4}, {"snd 2/0", "snd 2/1", "snd 2/2"}, true, 1, true},
      {"rel\\wep02.rel", 2, 1, 0, {6}, {4}, {"snd 2/24"}, false, 1, true},
      {"rel\\wep15.rel", 15, 0, 0, {5}, {4}, {"snd 2/0", "snd 2/2", "snd 2/4"}, true, 0, false},
      {"rel\\wep07.rel", 7, 0, 0, {4}, {5}, {"snd 2/0"}, true, 22, true},  // the motion's frame 20
      // The other player kinds' firearms.
      {"rel\\wep38.rel", 1, 0, 2, {5}, {4}, {"snd 2/0", "snd 2/2"}, true, 1, true},
      {"rel\\wep38.rel", 1, 1, 2, {5}, {4},
       {"snd 2/21", "snd 2/26", "snd 2/28", "snd 2/25", "snd 2/27", "snd 2/29", "snd 2/24"}, false, 1, true},
      {"rel\\wep54.rel", 4, 0, 2, {5}, {4}, {"snd 2/2", "snd 2/4", "snd 2/0"}, true, 1, true},
      {"rel\\wep44.rel", 6, 0, 5, {5}, {4}, {"snd 2/2", "snd 2/0"}, true, 1, false},
      {"rel\\wep33.rel", 33, 0, 0, {4}, {5}, {"snd 2/0"}, true, 22, true},
      {"rel\\wep48.rel", 7, 0, 2, {4}, {5}, {"snd 2/0"}, true, 22, true},
      {"rel\\wep40.rel", 10, 0, 2, {9}, {8}, {"snd 2/0", "snd 2/4"}, true, 0, false},
      {"rel\\wep47.rel", 10, 0, 5, {9}, {8}, {"snd 2/0", "snd 2/4"}, true, 0, false},
      {"rel\\wep39.rel", 11, 0, 2, {5}, {4}, {"snd 2/0", "snd 2/21"}, true, 1, true},
      {"rel\\wep39.rel", 11, 1, 2, {5}, {4}, {"snd 2/24", "snd 2/21"}, false, 1, true},
      {"rel\\wep27.rel", 11, 0, 0, {5}, {4}, {"snd 2/0"}, true, 1, true},
      {"rel\\wep49.rel", 12, 0, 2, {5}, {4}, {"snd 2/0", "snd 2/21"}, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " variant " + std::to_string(c.variant));
    PlayerBase* p = RowPlayer(c.weapon, c.variant, c.kind);
    UseWeaponPackage(WeaponPackageOf(c.models, c.textures));
    WeaponBase* w = Create(c.module, p);
    ASSERT_NE(w, nullptr);
    StatFlagClear(WEP_STAT_SHOT_NOISE);
    log_.Since();
    WepSetState(w, WEP_STATE_FIRE);
    Step();
    std::vector<std::string> sounds;
    int casingFrame = 0, casings = 0;
    for (const std::string& e : log_.Since()) {
      if (e.rfind("snd 2/", 0) == 0) sounds.push_back(e);
      if (e.rfind("casing", 0) == 0) casingFrame = 1, ++casings;
    }
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(StatFlagTest(WEP_STAT_SHOT_NOISE), c.noise);
    for (int i = 2; i <= 100; ++i) {
      Step();
      for (const std::string& e : log_.Since())
        if (e.rfind("casing", 0) == 0) casingFrame = i, ++casings;
    }
    EXPECT_EQ(casingFrame, c.casingFrame);
    EXPECT_EQ(casings, c.casingFrame ? 1 : 0);
    EXPECT_EQ(w->state == WEP_STATE_FIRE, !c.ends);
  }
}

TEST_F(GunTest, EachGunRefillsAtItsReloadLevelsFrame) {
  struct Case {
    const char* module;
    uint8_t weapon, kind;
    std::set<uint32_t> models, textures;
    int frames[4];  // by reload level 0 to 3 (a saved level past 2 reads level 2); -1 not checked
  } const cases[] = {
      {"rel\\wep01.rel", 1, 0, {5}, {4}, {31, 26, 17, 17}},  {"rel\\wep15.rel", 15, 0, {5}, {4}, {34, 34, 34, 34}},
      {"rel\\wep38.rel", 1, 2, {5}, {4}, {31, 26, 17, 17}},  {"rel\\wep54.rel", 4, 2, {5}, {4}, {32, 27, 17, 17}},
      {"rel\\wep44.rel", 6, 5, {5}, {4}, {44, 37, 22, 22}},  {"rel\\wep33.rel", 33, 0, {4}, {5}, {30, 26, 17, 17}},
      {"rel\\wep48.rel", 7, 2, {4}, {5}, {30, 26, 17, 17}},  {"rel\\wep40.rel", 10, 2, {9}, {8}, {34, 34, 34, 34}},
      // Here a slot's motion is as long as its number: wep47's level-1 motion (32) and wep49's level-0
      // one (39) end before their frames 34 and 40.
      {"rel\\wep47.rel", 10, 5, {9}, {8}, {34, -1, 34, 34}},  {"rel\\wep39.rel", 11, 2, {5}, {4}, {40, 33, 19, 19}},
      {"rel\\wep49.rel", 12, 2, {5}, {4}, {-1, 34, 28, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    PlayerBase* p = RowPlayer(c.weapon, 0, c.kind);
    UseWeaponPackage(WeaponPackageOf(c.models, c.textures));
    WeaponBase* w = Create(c.module, p);
    ASSERT_NE(w, nullptr);
    for (uint8_t level = 0; level < 4; ++level) {
      if (c.frames[level] < 0) continue;
      g_SystemWork->game.reloadLevel = level;
      w->ReturnToIdle();
      // The state's first frame starts the motion; the refill comes as the motion passes its frame.
      EXPECT_EQ(RefillFrame(w) - 2, c.frames[level]) << int{level};
    }
  }
}

TEST_F(GunTest, Weapon3DropsItsMagazineAtItsReloadLevelsFrame) {
  PlayerBase* p = Player(3);
  std::vector<Bytes> slots(WEP_PACKAGE_SLOTS);
  for (uint32_t n = 0; n < WEP_PACKAGE_SLOTS; ++n) slots[n] = pltest::MotionBlock(static_cast<uint16_t>(n ? n : 1));
  slots[5] = slots[66] = pltest::BodyModel();
  slots[4] = slots[67] = worldtest::TexturePack();
  slots[53] = pltest::MotionBlock(80);  // the reload motions long enough to pass every drop frame
  UseWeaponPackage(pltest::Package(slots));
  WeaponBase* w = Create("rel\\wep03.rel", p);
  ASSERT_EQ(w, nullptr);  // wep03 builds nothing itself: wep02's hook makes its class
  w = Create("rel\\wep02.rel", p);
  ASSERT_NE(dynamic_cast<WepGun03*>(static_cast<RoomObject*>(w)), nullptr);
  const int expected[] = {55, 51, 39};
  for (uint8_t level = 0; level < 3; ++level) {
    g_SystemWork->game.reloadLevel = level;
    w->ReturnToIdle();
    log_.Since();
    WepSetState(w, WEP_STATE_RELOAD);
    int dropped = 0;
    for (int i = 1; i <= 100 && !dropped; ++i) {
      Step();
      for (const std::string& e : log_.Since())
        if (e.rfind("casing m1", 0) == 0) dropped = i;
    }
    EXPECT_EQ(dropped - 2, expected[level]) << int{level};
  }
}

TEST_F(GunTest, Weapon11Variant3RefillsOnVariant2sFrames) {
  ObjKindCreators[45] = WepConstruct<WepGun11>;
  auto* gun = static_cast<CartridgeGun*>(static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(45)));
  ASSERT_NE(gun, nullptr);
  const auto refill = [&](uint8_t variant) {
    g_SystemWork->game.weaponVariant = variant;
    const GunDef s = gun->Def();
    return std::vector<float>(std::begin(s.refill), std::end(s.refill));
  };
  EXPECT_EQ(refill(3), refill(2));
  for (float f : refill(3)) EXPECT_GT(f, 0.0f);
  EXPECT_NE(refill(2), refill(0));
}

TEST_F(GunTest, Weapon14LaunchesAt1500Or600AndTheStrongShotAtFirepower3) {
  struct Case {
    uint8_t ammoKind, firepower;
    float speed;
    const char* unit;
  } const cases[] = {{0, 0, 1500.0f, "em5f 0"}, {1, 0, 600.0f, "em5f 0"}, {0, 3, 1500.0f, "em5f 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ammoKind) + "/" + std::to_string(c.firepower));
    PlayerBase* p = Player(14);
    UseWeaponPackage(WeaponPackageOf({7}, {6}));
    WeaponBase* w = Create("rel\\wep14.rel", p);
    ASSERT_NE(w, nullptr);
    g_SystemWork->game.weaponAmmoKind = c.ammoKind;
    g_SystemWork->game.firepowerLevel = c.firepower;
    log_.unitVelocity.clear();
    log_.calls.clear();
    log_.mark = 0;
    WepSetState(w, WEP_STATE_FIRE);
    Steps(30);
    ASSERT_EQ(log_.unitVelocity.size(), 1u);
    const Vec4 v = log_.unitVelocity[0];
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 0.5f);
    EXPECT_EQ(log_.Count(c.unit), 1);
  }
  g_SystemWork->game.weaponAmmoKind = 0;
  g_SystemWork->game.firepowerLevel = 0;
}

// Variant 0 fires with its muzzle effect and ejects a shell at frame 24; the sighted variant 1 does
// neither, and its shot leaves beside the sight's eye toward what the sight's line meets.
TEST_F(GunTest, Weapon14sSightedVariantFiresWithoutMuzzleOrShellAlongTheSightsLine) {
  for (uint8_t variant : {0, 1}) {
    SCOPED_TRACE(int(variant));
    PlayerBase* p = Player(14, variant);
    UseWeaponPackage(WeaponPackageOf({7}, {6}));
    WeaponBase* w = Create("rel\\wep14.rel", p);
    ASSERT_NE(w, nullptr);
    const Vec4 eye{0.0f, 1500.0f, -1000.0f, 1.0f}, target{0.0f, 1500.0f, 9000.0f, 1.0f};
    CamEventStart(&eye, &target);
    log_.unitAt.clear();
    log_.unitVelocity.clear();
    log_.calls.clear();
    log_.mark = 0;
    WepSetState(w, WEP_STATE_FIRE);
    Steps(40);
    EXPECT_EQ(log_.Count("eff 75/0 g10"), variant == 0 ? 1 : 0);
    EXPECT_EQ(log_.CountPrefix("casing"), variant == 0 ? 1 : 0);
    ASSERT_EQ(log_.unitVelocity.size(), 1u);
    if (variant == 1) {
      const Vec4 at = log_.unitAt[0], v = log_.unitVelocity[0];
      EXPECT_LT(std::hypot(at.x - eye.x, at.y - eye.y, at.z - eye.z), 400.0f);  // (-100, -100, -300) off the eye
      EXPECT_NEAR(std::hypot(v.x, v.y, v.z), 1500.0f, 0.5f);
      EXPECT_GT(v.z, 0.0f);  // ahead, toward the sight's target
    }
  }
}

TEST_F(GunTest, TheAutoGunOfKind2AsksNoAmmunition) {
  PlayerBase* p = Player(12, 0, 2);
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  WeaponBase* w = Create("rel\\wep49.rel", p);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->AmmoQuery());
}

TEST_F(GunTest, Wep50LaunchesOnTheFireStatesFrame2) {
  PlayerBase* p = Player(48, 0, 2);
  UseWeaponPackage(WeaponPackageOf({4}, {5}));
  WeaponBase* w = Create("rel\\wep50.rel", p);
  ASSERT_NE(w, nullptr);
  WepSetState(w, WEP_STATE_FIRE);
  int launched = 0;
  for (int i = 1; i <= 10 && !launched; ++i) {
    Step();
    if (!log_.unitVelocity.empty()) launched = i;
  }
  EXPECT_EQ(launched, 3);  // the state's frame 2, its first being frame 0
}

TEST_F(GunTest, Weapon14RefillsAtLevel0sFrameAtLevel2) {
  EXPECT_EQ(WepLauncher14RefillFrame(0), 74.0f);
  EXPECT_EQ(WepLauncher14RefillFrame(1), 58.0f);
  EXPECT_EQ(WepLauncher14RefillFrame(2), 74.0f);  // it plays the level-0 motion
}

TEST_F(GunTest, Weapon17FiresInBurstsOfThreeWhileTheTriggerIsHeld) {
  PlayerBase* p = Player(17);
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  ASSERT_NE(Create("rel\\wep17.rel", p), nullptr);
  ASSERT_EQ(PlWeaponReadyHook, PlReady17);
  log_.shots = log_.capacity = 30;
  Steps(25, PL_PAD_READY);
  std::vector<int> shotFrames;
  for (int i = 0; i < 60; ++i) {
    const uint32_t before = log_.shots;
    Step(PL_PAD_READY | PL_PAD_FIRE);
    if (log_.shots < before) shotFrames.push_back(i);
  }
  // Shots two frames apart, three to a burst, the bursts apart by more.
  std::vector<size_t> bursts{0};
  for (size_t k = 0; k < shotFrames.size(); ++k) {
    if (k && shotFrames[k] - shotFrames[k - 1] > 2) bursts.push_back(0);
    ++bursts.back();
  }
  ASSERT_GE(bursts.size(), 4u);
  for (size_t b = 0; b + 1 < bursts.size(); ++b) EXPECT_EQ(bursts[b], 3u) << b;  // the last may be cut off
}

TEST_F(GunTest, Ready17LowersTheWeaponFromAStepItsTableLacks) {
  PlayerBase* p = Player(17);
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  WeaponBase* w = Create("rel\\wep17.rel", p);
  ASSERT_NE(w, nullptr);
  for (uint8_t step : {uint8_t{5}, uint8_t{6}}) {
    w->state = WEP_STATE_IDLE;
    p->routine[0] = 0, p->routine[1] = PL_NORMAL_WEAPON_READY, p->routine[2] = step, p->routine[3] = 0;
    PlReady17(p);
    EXPECT_EQ(w->state, WEP_STATE_LOWER) << int{step};
  }
}

}  // namespace
}  // namespace weapon_guns_guns_test
}  // namespace weptest
