// The cartridge guns and the families kept with the weapons: weapon 1's shot and refill frames by
// reload level, the refill frames that variant 3 of weapon 11 and level 2 of weapon 14 borrow, and
// PlReady17 lowering the weapon from a step its table lacks.
#include "prog/player/normal/pl_normal.h"
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/launchers/launcher14.h"
#include "prog/weapon/ready/pl_ready.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace {

class GunTest : public WeaponObjectTest {
 public:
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

TEST_F(GunTest, Weapon1RefillsAtItsReloadLevelsFrame) {
  PlayerBase* p = Player(1);
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  WeaponBase* w = Create("rel\\wep01.rel", p);
  ASSERT_NE(w, nullptr);
  const int expected[] = {31, 26, 17, 17};  // a saved level past 2 reads level 2
  for (uint8_t level = 0; level < 4; ++level) {
    g_SystemWork->game.reloadLevel = level;
    w->ReturnToIdle();
    // The state's first frame starts the motion; the refill comes as the motion passes its frame.
    EXPECT_EQ(RefillFrame(w) - 2, expected[level]) << int{level};
  }
}

TEST_F(GunTest, Weapon11Variant3RefillsOnVariant2sFrames) {
  ObjKindCreators[45] = WepConstruct<WepGun11>;
  auto* gun = static_cast<CartridgeGun*>(static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(45)));
  ASSERT_NE(gun, nullptr);
  const auto refill = [&](uint8_t variant) {
    g_SystemWork->game.weaponVariant = variant;
    const GunSpec s = gun->Spec();
    return std::vector<float>(std::begin(s.refill), std::end(s.refill));
  };
  EXPECT_EQ(refill(3), refill(2));
  for (float f : refill(3)) EXPECT_GT(f, 0.0f);
  EXPECT_NE(refill(2), refill(0));
}

TEST_F(GunTest, Weapon14RefillsAtLevel0sFrameAtLevel2) {
  EXPECT_EQ(WepLauncher14RefillFrame(0), 74.0f);
  EXPECT_EQ(WepLauncher14RefillFrame(1), 58.0f);
  EXPECT_EQ(WepLauncher14RefillFrame(2), 74.0f);  // it plays the level-0 motion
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
}  // namespace weptest
