// The sub-screens' figures: the weapon data file of each scenario kind, and the plans of the
// character with the equipped weapon and of the communicator's faces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/item_fixtures.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/subscreen/ss_figure.h"
#include "prog/runtime/memory/work.h"

namespace menu_subscreen_ss_figure_test {

namespace {

using menu_test::ItemTest;

class FigureTest : public ItemTest {
 protected:
  // Sets the kind and costume in the global game state, since SsWeaponDataName takes only the
  // number and the buffer. The buffer starts as "unchanged", so a call that writes no name returns
  // that word, which the table below uses for rows that have no file.
  static std::string FileOf(uint8_t kind, uint8_t costume, int number) {
    g_SystemWork->game.playerKind = kind;
    g_SystemWork->game.costume = costume;
    char name[40] = "unchanged";
    SsWeaponDataName(name, sizeof name, number);
    return name;
  }
  // Looks through the filled body and hand entries, then at the weapon's path. It checks neither
  // hasWeapon nor drawWeapon, so a match means that the plan names the file, not that the model is
  // drawn.
  static bool HasFile(const SsFigurePlan& plan, const char* file) {
    for (int i = 0; i < plan.bodyParts; ++i)
      if (std::strcmp(plan.body[i].file, file) == 0) return true;
    for (int i = 0; i < plan.handCount; ++i)
      if (std::strcmp(plan.hands[i].file, file) == 0) return true;
    return std::strcmp(plan.weapon.file, file) == 0;
  }
};

// The file's number need not be the weapon's: kind 0 in costume 0 gets file 12 for weapon 12 but
// file 19 for weapon 25, and costume 4 turns weapon 12 into file 55.
TEST_F(FigureTest, TheWeaponDataFileFollowsTheKindTheCostumeAndTheNumber) {
  const struct {
    uint8_t kind, costume;
    int number;
    const char* file;
  } cases[] = {
      {0, 0, 3, "SS/cmn/ss_wep03.dat"},  {0, 0, 33, "SS/cmn/ss_wep33.dat"}, {0, 4, 12, "SS/cmn/ss_wep55.dat"},
      {0, 0, 12, "SS/cmn/ss_wep12.dat"}, {0, 0, 25, "SS/cmn/ss_wep19.dat"}, {0, 0, 29, "SS/cmn/ss_wep10.dat"},
      {0, 0, 46, "SS/cmn/ss_wep51.dat"}, {0, 0, 40, "SS/cmn/ss_wep02.dat"}, {1, 0, 3, "unchanged"},
      {2, 0, 48, "SS/cmn/ss_wep50.dat"}, {2, 0, 22, "SS/cmn/ss_wep30.dat"}, {2, 0, 5, "unchanged"},
      {3, 0, 11, "SS/cmn/ss_wep29.dat"}, {4, 0, 28, "SS/cmn/ss_wep28.dat"}, {5, 0, 10, "SS/cmn/ss_wep47.dat"},
      {5, 0, 31, "SS/cmn/ss_wep45.dat"},
  };
  // The kind is widened to int because a uint8_t would be streamed as a character.
  for (const auto& k : cases)
    EXPECT_EQ(FileOf(k.kind, k.costume, k.number), k.file) << int{k.kind} << " " << k.number;
}

TEST_F(FigureTest, TheMainCharacterInCostumeFourHoldsWeaponTwelveWithHisOwnHands) {
  const SsFigurePlan plan = SsFigurePlanFor(0, 4, 12, 0, 1);
  EXPECT_TRUE(HasFile(plan, "XFile\\Em\\pl19\\pl190a.pmd"));
  EXPECT_TRUE(HasFile(plan, "XFile\\Em\\pl19\\rh04.pmd"));
  EXPECT_TRUE(HasFile(plan, "XFile\\Em\\pl19\\lh02.pmd"));
  EXPECT_TRUE(HasFile(plan, "XFile\\Em\\wep\\wep4900.pmd"));
  EXPECT_EQ(plan.pose.slot, 6);
  EXPECT_EQ(SsFigurePlanFor(0, 4, 12, 0, 8).pose.slot, 7);  // one time in eight
  EXPECT_FLOAT_EQ(plan.position.y, -1370.0f);
  EXPECT_FLOAT_EQ(plan.yaw, -0.3f);
}

TEST_F(FigureTest, KindOneIsUnarmedAndWeaponThreeVariantOneHasNoPose) {
  const SsFigurePlan second = SsFigurePlanFor(1, 2, 3, 0, 1);
  EXPECT_FALSE(second.hasWeapon);
  EXPECT_EQ(second.pose.pack, SS_PACK_COMMON);
  EXPECT_EQ(second.pose.slot, 22);  // costume 2's motion
  EXPECT_FLOAT_EQ(second.position.y, -1300.0f);
  // Variant 1 still has a weapon and its model file; only the pose is absent, and variant 2 of the
  // same weapon poses again from slot 8.
  const SsFigurePlan three = SsFigurePlanFor(0, 0, 3, 1, 1);
  EXPECT_TRUE(three.hasWeapon);
  EXPECT_EQ(three.weapon.data.slot, 5);
  EXPECT_TRUE(HasFile(three, "XFile\\Em\\wep\\wep0301.pmd"));
  EXPECT_EQ(three.pose.pack, SS_PACK_NONE);
  EXPECT_EQ(SsFigurePlanFor(0, 0, 3, 2, 1).pose.slot, 8);
}

TEST_F(FigureTest, AThrowableShowsTheThrowingHandButNoWeaponWhileNoneIsCarried) {
  const uint16_t item = WeaponItemFromNumber(19, 0);
  ASSERT_NE(item, ITEM_NO_ID);
  SsFigurePlan plan = SsFigurePlanFor(0, 0, 19, 0, 1);
  EXPECT_TRUE(HasFile(plan, "XFile\\Em\\pl00\\rh07.pmd"));
  EXPECT_TRUE(plan.hasWeapon);
  EXPECT_FALSE(plan.drawWeapon);
  ASSERT_TRUE(Add(item));
  // The plan is a value built from what is carried at the time of the call, so it has to be asked
  // for again after the Add.
  plan = SsFigurePlanFor(0, 0, 19, 0, 1);
  EXPECT_TRUE(plan.drawWeapon);
  EXPECT_EQ(plan.weapon.data.pack, SS_PACK_PLAYER);
  EXPECT_EQ(plan.weapon.data.slot, 106);
  EXPECT_FALSE(SsFigurePlanFor(0, 0, 0, 0, 1).drawWeapon);  // weapon 0 is not drawn
}

TEST_F(FigureTest, TheCommunicatorsFacesTakeTheirCallerAndTheRoomsFlags) {
  const SsFigurePlan player = SsCommPlayerPlan(1, 1);
  EXPECT_TRUE(HasFile(player, "XFile\\Em\\pl08\\pl080a.pmd"));
  EXPECT_TRUE(HasFile(player, "XFile\\Sub\\tel\\tel0002.pmd"));
  // The player's face is marked on a body part rather than by a file name, so the parts are
  // searched for one with both the player face and face kind 1.
  bool face = false;
  for (int i = 0; i < player.bodyParts; ++i)
    face = face || (player.body[i].face == SS_FACE_PLAYER && player.body[i].faceKind == 1);
  EXPECT_TRUE(face);
  EXPECT_TRUE(HasFile(SsCommCallerPlan(2, 0x20), "XFile\\Sub\\tel\\tel0304b.pmd"));
  EXPECT_TRUE(HasFile(SsCommCallerPlan(2, 0), "XFile\\Sub\\tel\\tel0304a.pmd"));
  EXPECT_TRUE(HasFile(SsCommCallerPlan(3, 0), "XFile\\Sub\\tel\\tel0104.pmd"));  // caller 3 as caller 0
  EXPECT_FALSE(HasFile(SsCommCallerPlan(1, 0), "XFile\\Sub\\tel\\tel0104.pmd"));
}

// The data slot changes with the weapon, 18, 20 and 19 for numbers 1, 4 and 10, but the texture
// slot stays 15.
TEST_F(FigureTest, TheSecondCharactersLeftHandTakesItsWeaponsSlotAndHerTextures) {
  const struct {
    uint8_t number;
    uint16_t data;
  } cases[] = {{1, 18}, {4, 20}, {10, 19}};
  for (const auto& k : cases) {
    const SsFigurePlan plan = SsFigurePlanFor(2, 0, k.number, 0, 1);
    // hands[1] is read next, so a plan with fewer than two hands must end the test here.
    ASSERT_EQ(plan.handCount, 2) << int{k.number};
    EXPECT_EQ(plan.hands[1].data.slot, k.data) << int{k.number};
    EXPECT_EQ(plan.hands[1].texture.slot, 15) << int{k.number};  // slot 16 is her right hand's model
  }
}

}  // namespace

}  // namespace menu_subscreen_ss_figure_test
