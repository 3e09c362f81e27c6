// The weapon holder: the show rule of the throwables, the weapon create that keeps the kind's motion
// entries, the unload's release of the weapon objects and of the previous weapon's effect bank (not
// before the first load), and the grip classes.
#include "prog/player/weapon/pl_weapon.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_system.h"
#include "prog/player/family/single.h"

namespace pltest {
namespace player_weapon_pl_weapon_test {
namespace {

using HolderTest = WeaponTest;

TEST_F(HolderTest, HidingKeepsTheThrowablesMainWeaponUnlessForced) {
  struct Case {
    uint8_t weapon;
    int force;
    bool mainShown;
  } const cases[] = {{1, 0, false}, {19, 0, true}, {25, 0, true}, {32, 1, false}, {19, 1, false}, {13, 0, false}};
  for (const Case& c : cases) {
    PlayerBase* p = Armed(WepFamilySingle, c.weapon, 0);
    PlWeaponsSetShow(&p->weaponHolder, 0, c.force);
    EXPECT_EQ(WepShowFlag(&weapon_, 2), c.mainShown) << int{c.weapon} << "/" << c.force;
    EXPECT_FALSE(WepShowFlag(&offHand_, 2)) << int{c.weapon};
    PlWeaponsSetShow(&p->weaponHolder, 1, 1);
    EXPECT_TRUE(WepShowFlag(&weapon_, 2));
  }
  PlWeaponHolder empty;
  PlWeaponsSetShow(&empty, 0, 1);  // no main weapon: nothing
}

TEST_F(HolderTest, TheCreateClearsTheWeaponsEntriesAndKeepsTheKinds) {
  PlayerBase* p = Armed(WepFamilySingle, 1, 0);
  PlMotionTable& t = *p->motionTable;
  ASSERT_NE(t.entries[0].block, nullptr);
  ASSERT_NE(t.entries[PL_KIND_ENTRY_FIRST].block, nullptr);
  const uint8_t* kinds = t.entries[PL_MOTION_ENTRIES - 1].block;
  WepCreateHook = nullptr;
  PlWeaponCreate(p);
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e) EXPECT_EQ(t.entries[e].block, nullptr) << e;
  for (uint32_t e = PL_KIND_ENTRY_FIRST; e < PL_MOTION_ENTRIES; ++e) EXPECT_NE(t.entries[e].block, nullptr) << e;
  EXPECT_EQ(t.entries[PL_MOTION_ENTRIES - 1].block, kinds);
  EXPECT_EQ(Routine(), "(0,0,0,1)");
}

TEST_F(HolderTest, TheUnloadGivesBackOnlyTheEffectBankTheCreateHookRegistered) {
  EffSoftReset();
  ASSERT_EQ(EffSystemInit(), 1);
  g_EffWork->useCounts[56] = 3;  // weapon 1's bank
  PlayerBase* p = Armed(WepFamilySingle, 1, 0);  // the fake's hook registers nothing
  EXPECT_FALSE(p->playerFlags & PL_FLAG_NO_WEAPON_YET);
  PlWeaponUnload(p);
  EXPECT_EQ(g_EffWork->useCounts[56], 3);
  EXPECT_EQ(weapon_.released, 1);
  EXPECT_EQ(offHand_.released, 1);
  EXPECT_EQ(p->weaponHolder.mainWeapon, nullptr);
  EXPECT_EQ(p->weaponHolder.subWeapon, nullptr);
  WepEffectBankHeld = 56;  // as a weapon module's hook keeps it
  PlWeaponUnload(p);
  EXPECT_EQ(g_EffWork->useCounts[56], 2);
  EXPECT_EQ(WepEffectBankHeld, 0);
  PlWeaponUnload(p);
  EXPECT_EQ(g_EffWork->useCounts[56], 2);
  g_EffWork = nullptr;
}

TEST_F(HolderTest, TheGripClasses) {
  struct Case {
    uint32_t weapon;
    int grip;
  } const cases[] = {{1, 0}, {43, 0}, {5, 1}, {48, 1}, {16, 2}, {26, 2}, {0, 3}, {20, 3}, {49, 3}, {255, 3}};
  for (const Case& c : cases) EXPECT_EQ(WepGetGripType(c.weapon), c.grip) << c.weapon;
}

}  // namespace
}  // namespace player_weapon_pl_weapon_test
}  // namespace pltest
