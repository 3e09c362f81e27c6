// The frame every family runs on: a module switch mid-aim starts the new family at its first step, a
// step or sub-step without a routine restarts the family, the per-weapon tables read saved bytes held
// to their ranges, and no hooks leave no weapon and no family.
#include "prog/player/family/family.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"
#include "prog/player/family/launcher.h"
#include "prog/player/family/rapid.h"
#include "prog/player/family/single.h"
#include "prog/player/family/throw.h"

namespace pltest {
namespace player_family_family_test {
namespace {

using FamilyTest = WeaponTest;

constexpr uint64_t kReady = PL_PAD_READY;

TEST_F(FamilyTest, AFamilySwitchMidAimStartsTheNewFamilyAtItsFirstStep) {
  PlayerBase* p = Armed(WepFamilyRapid, 11, 3);
  ToHold(p, kReady);
  ASSERT_EQ(Routine(), "(0,6,1,1)");
  PlWeaponReadyHook = WepFamilySingle;  // another module's family
  Frame(kReady);
  EXPECT_EQ(Routine(), "(0,6,0,1)");
  EXPECT_EQ(weapon_.state, WEP_STATE_RAISE);  // the single-shot start ran
}

TEST_F(FamilyTest, AStepOrSubStepWithoutARoutineRestartsTheFamily) {
  struct Case {
    PlWeaponFamilyFn family;
    uint8_t step, subStep;
  } const cases[] = {
      {WepFamilySingle, 3, 0},   // the single-shot family has no step 3
      {WepFamilyThrow, 4, 0},    // the throw none 4
      {WepFamilyLauncher, 4, 0}, // the launcher none 4
      {WepFamilySingle, 1, 2},   // the single-shot hold no sub-step 2
      {WepFamilyRapid, 9, 0},    // past the table
      {WepFamilyRapid, 1, 200},
  };
  for (const Case& c : cases) {
    PlayerBase* p = Armed(c.family, 19, 3);
    ToHold(p, kReady);
    p->routine[2] = c.step, p->routine[3] = c.subStep;
    Frame(kReady);
    EXPECT_EQ(Routine(), "(0,6,0,0)") << int{c.step} << "/" << int{c.subStep};
    Frame(kReady);
    EXPECT_EQ(Routine(), "(0,6,0,1)") << int{c.step} << "/" << int{c.subStep};
  }
}

TEST_F(FamilyTest, TheTablesHoldSavedIdsAndLevelsToTheirRanges) {
  EXPECT_EQ(FireRateTable(4, 4), 6.0f);
  EXPECT_EQ(FireRateTable(4, 255), 6.0f);     // the highest level
  EXPECT_EQ(FireRateTable(200, 0), 1.0f);     // an id past the table: row 0
  EXPECT_EQ(ReloadFrameTable(4, 2), 19.0f);
  EXPECT_EQ(ReloadFrameTable(4, 9), 19.0f);
  EXPECT_EQ(ReloadFrameTable(49, 1), 1.0f);
  EXPECT_EQ(ScopeShotIntervalTable(10, 0), 43);
  EXPECT_EQ(ScopeShotIntervalTable(10, 200), 12);
  EXPECT_EQ(ScopeShotIntervalTable(255, 3), 0);
  SystemWorkGame& g = g_SystemWork->game;
  g.weaponId = 4, g.fireRateLevel = 250, g.reloadLevel = 250;
  EXPECT_EQ(PlFireRateFrame(), 6.0f);
  EXPECT_EQ(PlReloadDoneFrame(), 19.0f);
  g.weaponId = 230;
  EXPECT_EQ(PlFireRateFrame(), 1.0f);
  EXPECT_EQ(PlScopeShotInterval(), 0);
  g.firepowerLevel = 99;
  EXPECT_EQ(PlFirepowerLevel(), 6);
}

TEST_F(FamilyTest, NoCreateHookMakesNoWeaponAndNoReadyHookStandsTheReadyDown) {
  WepCreateHook = nullptr;
  PlayerBase* p = MakePlayer();
  EXPECT_EQ(p->weaponHolder.mainWeapon, nullptr);
  EXPECT_EQ(Routine(), "(0,0,1,1)");
  PlWeaponReadyHook = nullptr;
  p->routine[1] = PL_NORMAL_WEAPON_READY, p->routine[2] = 1;
  Frame(kReady);
  EXPECT_EQ(p->routine[1], PL_NORMAL_IDLE);
}

}  // namespace
}  // namespace player_family_family_test
}  // namespace pltest
