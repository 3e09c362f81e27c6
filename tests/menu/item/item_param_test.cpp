/*
 * Checks the lookups that describe items and weapons by id against literal figures: class, amount,
 * limit, magazine, ammunition, combinations and shop values. Several of them read the difficulty
 * mode from g_SystemWork at the moment of the call, so a test sets the mode first and the same id
 * can then answer differently. A missing row is not reported in one uniform way: depending on the
 * function it is ITEM_NO_ID, 255, 1, 0 or 0.0f.
 */
#include "prog/menu/item/item_param.h"

#include <gtest/gtest.h>

#include "prog/runtime/memory/work.h"
#include "runtime/work_records_kept.h"

namespace menu_item_item_param_test {

namespace {

class ItemParamTest : public ::testing::Test {
 protected:
  // The mode is global state and not an argument of the lookups, so it stays in force for the
  // calls that follow until it is set again.
  void Mode(uint8_t mode) { g_SystemWork->game.difficultyMode = mode; }
  WorkRecordsKept kept_;
};

TEST_F(ItemParamTest, IdsPastTheTableAreSingleKeyItemsAndValuable162DoesNotStack) {
  // 272 directly follows the last listed id, 271. The id for no item, 2048, falls in this range
  // too, so a class of key item alone does not prove that an item exists.
  for (uint16_t id : {uint16_t{272}, uint16_t{300}, uint16_t{2048}, uint16_t{0xFFFF}}) {
    ItemParam p;
    ItemGetParam(id, &p);
    EXPECT_EQ(p.itemClass, ITEM_CLASS_KEY) << id;
    EXPECT_EQ(p.amount, 1) << id;
    EXPECT_EQ(p.limit, 1) << id;
  }
  EXPECT_EQ(ItemGetClass(162), ITEM_CLASS_VALUABLE);
  EXPECT_EQ(ItemGetLimit(162), 1);
  EXPECT_EQ(ItemGetLimit(161), 999);  // a gem beside it stacks
  EXPECT_EQ(ItemGetLimit(88), 999);
  EXPECT_EQ(ItemNoneId(), 2048);
}

TEST_F(ItemParamTest, ClassesOfEveryListedGroup) {
  struct Case {
    uint16_t id;
    uint8_t cls, amount;
    uint16_t limit;
  };
  // The mode is fixed because ammunition depends on it: item 4 gives 10 with limit 50 here, but 20
  // with limit 150 in mode 1.
  Mode(3);
  // Columns are id, class, amount and limit. Classes 1 and 9 have amount and limit 0, so callers
  // must not take a limit of at least 1 for granted.
  const Case cases[] = {{3, 1, 0, 0},     {171, 1, 0, 0},   {1, 3, 1, 1},    {109, 3, 1, 1},   {219, 5, 1, 999},
                        {5, 6, 1, 1},     {168, 6, 1, 1},   {271, 11, 1, 1}, {113, 8, 5, 999}, {117, 8, 30, 999},
                        {197, 9, 0, 0},   {266, 10, 1, 1},  {212, 12, 1, 999}, {243, 13, 1, 1}, {12, 14, 1, 1},
                        {11, 7, 1, 1},    {4, 2, 10, 50}};
  for (const Case& c : cases) {
    ItemParam p;
    ItemGetParam(c.id, &p);
    EXPECT_EQ(p.itemClass, c.cls) << c.id;
    EXPECT_EQ(p.amount, c.amount) << c.id;
    EXPECT_EQ(p.limit, c.limit) << c.id;
  }
}

TEST_F(ItemParamTest, AmmunitionFollowsTheDifficultyMode) {
  struct Case {
    uint8_t mode;
    uint16_t id;
    uint8_t amount;
    uint16_t limit;
  };
  // Amount and limit change independently. Item 7 goes from 10 of 20 in mode 1 to 5 of 20 in mode
  // 3 and 5 of 10 in mode 6.
  const Case cases[] = {{1, 4, 20, 150}, {3, 4, 10, 50}, {5, 4, 10, 50}, {1, 7, 10, 20}, {3, 7, 5, 20},
                        {6, 7, 5, 10},   {5, 24, 10, 15}, {3, 24, 10, 25}, {5, 70, 1, 5}, {0, 70, 2, 10},
                        {2, 106, 50, 100}};
  for (const Case& c : cases) {
    Mode(c.mode);
    EXPECT_EQ(ItemGetAmount(c.id), c.amount) << int{c.mode} << " " << c.id;
    EXPECT_EQ(ItemGetLimit(c.id), c.limit) << int{c.mode} << " " << c.id;
  }
}

TEST_F(ItemParamTest, CapacitiesAndTheUnlimitedMagazine) {
  for (uint8_t mode : {1, 3, 5, 6}) {
    Mode(mode);
    EXPECT_EQ(WeaponSpecParam(52, 7), WEAPON_UNLIMITED) << int{mode};
  }
  Mode(3);
  EXPECT_EQ(WeaponSpecParam(35, 1), 10);
  // Two kinds of miss are told apart: a level that the weapon lacks or that lies outside the table
  // gives 0, while an item without a row gives ITEM_NO_ID.
  EXPECT_EQ(WeaponSpecParam(35, 7), 0);    // no such level
  EXPECT_EQ(WeaponSpecParam(35, 8), 0);    // past the table
  EXPECT_EQ(WeaponSpecParam(35, 0), 0);
  EXPECT_EQ(WeaponSpecParam(84, 1), ITEM_NO_ID);  // no row
  Mode(1);
  EXPECT_EQ(WeaponSpecParam(35, 1), 20);
  EXPECT_EQ(WeaponSpecParam(65, 1), WEAPON_UNLIMITED);
}

TEST_F(ItemParamTest, WeaponRowsByNumberAndByItem) {
  // Number 0 means no weapon and gives ITEM_NONE, while an unknown number gives ITEM_NO_ID. In the
  // other direction an item without a row gives 255.
  EXPECT_EQ(WeaponItemFromNumber(0, 0), ITEM_NONE);
  EXPECT_EQ(WeaponItemFromNumber(10, 2), 81);
  EXPECT_EQ(WeaponItemFromNumber(99, 0), ITEM_NO_ID);
  EXPECT_EQ(WeaponGetNumber(64), 1);
  EXPECT_EQ(WeaponGetVariant(38), 2);
  EXPECT_EQ(WeaponGetNumber(84), 255);
  EXPECT_EQ(WeaponAmmoItem(47, 0), 7);
  // Item 47 has one kind of ammunition, so the second index already answers ITEM_NO_ID.
  EXPECT_EQ(WeaponAmmoItem(47, 1), ITEM_NO_ID);
  EXPECT_EQ(WeaponAmmoItem(16, 0), 17);
}

TEST_F(ItemParamTest, CombinationsInEitherOrderAndTheUpgradeMaxima) {
  uint16_t r = 0;
  // The pair is found whichever item comes first. Two equal items combine only if a pair lists
  // them so: 6 with 6 gives 18, 35 with 35 gives nothing.
  EXPECT_TRUE(ItemCombineFind(63, 35, &r));
  EXPECT_EQ(r, 36);
  EXPECT_TRUE(ItemCombineFind(35, 63, &r));
  EXPECT_EQ(r, 36);
  EXPECT_TRUE(ItemCombineFind(6, 6, &r));
  EXPECT_EQ(r, 18);
  EXPECT_TRUE(ItemCombineFind(105, 58, &r));
  EXPECT_EQ(r, 122);
  EXPECT_FALSE(ItemCombineFind(35, 35, &r));
  EXPECT_TRUE(ItemIsCombinable(197));
  EXPECT_FALSE(ItemIsCombinable(44));

  // Missing rows and stats answer 1, which is also the starting level, so such a weapon simply has
  // no upgrade left.
  EXPECT_EQ(WeaponUpgradeMax(16, 0), 1);  // no row
  EXPECT_EQ(WeaponUpgradeMax(41, 3), 4);
  EXPECT_EQ(WeaponUpgradeMax(54, 2), 2);
  EXPECT_EQ(WeaponUpgradeMax(35, 4), 1);  // no such stat
  uint8_t levels[4];
  WeaponModeLevels(83, levels);
  EXPECT_EQ(levels[0], 7);
  EXPECT_EQ(levels[3], 7);
  WeaponModeLevels(35, levels);
  // A sum of 4 over four stats means 1 + 1 + 1 + 1, the plain starting levels.
  EXPECT_EQ(levels[0] + levels[1] + levels[2] + levels[3], 4);
}

TEST_F(ItemParamTest, ShopFigures) {
  EXPECT_FLOAT_EQ(WeaponStatFirepower(35, 1), 1.0f);  // weapon 2 at level 1 is the unit
  EXPECT_FLOAT_EQ(WeaponStatFirepower(37, 7), 6.5f);
  EXPECT_FLOAT_EQ(WeaponStatFirepower(54, 1), 2.0f);
  EXPECT_FLOAT_EQ(WeaponStatFirepower(171, 4), 6.0f);
  EXPECT_FLOAT_EQ(WeaponStatFirepower(54, 5), 0.0f);
  EXPECT_FLOAT_EQ(WeaponStatFirepower(4, 1), 0.0f);   // not a firearm
  EXPECT_FLOAT_EQ(WeaponStatFirepower(65, 1), 0.0f);  // weapon 46 has no row
  // Times are whole counts multiplied by one thirtieth: 24 gives 0.8 and 35 gives about 1.17. A
  // level without an entry gives 0.
  EXPECT_FLOAT_EQ(WeaponStatFireInterval(47, 2), 24 * 0.033333335f);
  EXPECT_FLOAT_EQ(WeaponStatReloadTime(48, 3), 35 * 0.033333335f);
  EXPECT_FLOAT_EQ(WeaponStatReloadTime(48, 4), 0.0f);
  Mode(3);
  EXPECT_FLOAT_EQ(WeaponStatCapacity(52, 7), 32768.0f);
  EXPECT_FLOAT_EQ(WeaponStatCapacity(5, 1), 0.0f);
}

}  // namespace

}  // namespace menu_item_item_param_test
