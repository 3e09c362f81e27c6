/*
 * Checks what using, combining and attaching items does to health, entries and the weapon in hand.
 * The return value says whether anything took effect, and the refused uses checked here leave
 * their item in the inventory. useTarget chooses whose health an item works on, 0 for the player
 * and 1 for the partner, and the tests change it between calls.
 */
#include "prog/menu/item/item_use.h"

#include <gtest/gtest.h>

#include "menu/item_fixtures.h"

namespace menu_item_item_use_test {

namespace {

using menu_test::ItemTest;

class ItemUseTest : public ItemTest {
 protected:
  void SetUp() override {
    // The base setup runs first so that it cannot overwrite the values set below.
    ItemTest::SetUp();
    SystemWorkGame& g = g_SystemWork->game;
    // Both characters start at full health, so a plain recovery item is refused until a test
    // lowers the points.
    g.playerHp = g.playerHpMax = 1200;
    g.partnerHp = g.partnerHpMax = 600;
    g_ItemInventory.useTarget = 0;
  }
};

TEST_F(ItemUseTest, RecoveryNeedsRoomToHeal) {
  ItemEntry* herb = Add(6);
  EXPECT_FALSE(ItemUse(herb));
  EXPECT_TRUE(ItemEntryPresent(herb));
  // Item 6 restores 600, so 100 becomes 700. The spray further down is cut off at the partner's
  // maximum of 600.
  g_SystemWork->game.playerHp = 100;
  EXPECT_TRUE(ItemUse(herb));
  EXPECT_EQ(g_SystemWork->game.playerHp, 700);
  EXPECT_FALSE(ItemEntryPresent(herb));
  g_ItemInventory.useTarget = 1;
  g_SystemWork->game.partnerHp = 500;
  ItemEntry* spray = Add(5);
  EXPECT_TRUE(ItemUse(spray));
  EXPECT_EQ(g_SystemWork->game.partnerHp, 600);
  // Any room to heal is there, with 1 point left, so the refusal comes from target 2, which
  // selects neither character.
  g_ItemInventory.useTarget = 2;
  g_SystemWork->game.playerHp = 1;
  EXPECT_FALSE(ItemUse(Add(5)));
}

TEST_F(ItemUseTest, TheMaximumRisesByItsSteps) {
  ItemEntry* large = Add(21);
  EXPECT_TRUE(ItemUse(large));  // the maximum rises one step and the heal fills it
  EXPECT_EQ(g_SystemWork->game.playerHpMax, 1260);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1260);  // healed 2400, held to the new maximum
  g_SystemWork->game.playerHpMax = 2400;
  g_SystemWork->game.playerHp = 2400;
  EXPECT_FALSE(ItemUse(Add(21)));  // neither rose nor healed
  // The maximum is already at its ceiling of 2400, but the missing health alone is reason enough
  // for the item to be spent.
  g_SystemWork->game.playerHp = 1000;
  EXPECT_TRUE(ItemUse(Add(21)));
  EXPECT_EQ(g_SystemWork->game.playerHpMax, 2400);
  EXPECT_EQ(g_SystemWork->game.playerHp, 2400);

  // Item 22 raises the partner's maximum by 120, from 600 to 720; item 21 raised the player's by
  // 60.
  g_ItemInventory.useTarget = 1;
  EXPECT_TRUE(ItemUse(Add(22)));
  EXPECT_EQ(g_SystemWork->game.partnerHpMax, 720);
  // useTarget is not set back from 1, yet the rise of 120 now lands on the player's own maximum.
  g_SystemWork->game.playerKind = 1;  // the second character plays: her own maximum, the partner rule
  g_SystemWork->game.playerHpMax = 600;
  g_SystemWork->game.playerHp = 600;
  EXPECT_TRUE(ItemUse(Add(22)));
  EXPECT_EQ(g_SystemWork->game.playerHpMax, 720);
}

TEST_F(ItemUseTest, KeyItemsNeedTheirUsableBit) {
  ItemEntry* key = Add(131);
  ItemEntry* kept = Add(132);
  EXPECT_FALSE(ItemUse(key));
  EXPECT_TRUE(ItemEntryPresent(key));
  ItemSetUsable(131);
  ItemSetUsable(132);
  EXPECT_TRUE(ItemUse(key));
  EXPECT_EQ(g_ItemInventory.used, 131);
  EXPECT_FALSE(ItemEntryPresent(key));
  EXPECT_FALSE(ItemIsUsable(132));  // every bit cleared
  // Using item 131 cleared the bits of all items, so 132 has to be marked again before it can be
  // used. Unlike 131 it stays in the inventory afterwards.
  ItemSetUsable(132);
  EXPECT_TRUE(ItemUse(kept));
  EXPECT_TRUE(ItemEntryPresent(kept));
  EXPECT_FALSE(ItemUse(Add(35)));  // firearms are never used
  EXPECT_TRUE(ItemUse(Add(1)));    // expendables are spent
}

TEST_F(ItemUseTest, CombinationsMakeTheirResults) {
  ItemEntry* first = Add(6);
  // The position is set so the test can tell that the result takes over the first entry's slot and
  // place while the second is consumed.
  first->x = 4;
  first->placed = 1;
  ItemEntry* second = Add(6);
  EXPECT_TRUE(ItemCombine(first, second, false));
  EXPECT_EQ(first->id, 18);
  EXPECT_EQ(first->count, 1);
  EXPECT_EQ(first->x, 4);  // in place
  EXPECT_FALSE(ItemEntryPresent(second));

  // One of the two valuables is used up and the other stays, so the result 98 needs an entry of
  // its own.
  ItemEntry* valuable = Add(94, 2);
  ItemEntry* gem = Add(95);
  EXPECT_TRUE(ItemCombine(valuable, gem, false));
  EXPECT_EQ(valuable->count, 1);
  EXPECT_FALSE(ItemEntryPresent(gem));
  EXPECT_EQ(ItemCount(98), 1u);
  EXPECT_FALSE(ItemCombine(valuable, valuable, false));
  EXPECT_FALSE(ItemCombine(valuable, Add(11), false));

  // Equal ammunition is poured into the first entry up to its limit of 50: 45 takes 5 of the 10,
  // and 5 remain in the second.
  ItemEntry* a = Add(4, 45);
  ItemEntry* b = Add(4, 10);
  EXPECT_TRUE(ItemCombine(a, b, false));
  EXPECT_EQ(a->count, 50);
  EXPECT_EQ(b->count, 5);
  EXPECT_FALSE(ItemCombine(a, b, false));  // the first is at its limit
}

TEST_F(ItemUseTest, RoundsLoadOnlyWithTheEffectiveFlag) {
  ItemEntry* gun = Add(35);
  gun->rounds = 4 * 8;
  ItemEntry* ammo = Add(4, 10);
  EXPECT_FALSE(ItemCombine(gun, ammo, false));
  // The order of firearm and ammunition does not matter. The magazine goes from 4 to 10 and takes
  // 6, leaving 4 of the 10.
  EXPECT_TRUE(ItemCombine(ammo, gun, true));
  EXPECT_EQ(gun->rounds / 8, 10u);
  EXPECT_EQ(ammo->count, 4);
  EXPECT_FALSE(ItemCombine(gun, ammo, true));  // already full
  EXPECT_FALSE(ItemCombine(gun, Add(7, 5), true));  // another weapon's ammunition
}

TEST_F(ItemUseTest, AnAttachmentMovesBetweenFirearmsAndOneReplacesAnother) {
  ItemEntry* a = Add(47);
  ItemEntry* b = Add(47);
  ItemEntry* scope = Add(69);
  ItemEntry* stock = Add(197);
  ItemEquip(a);
  ASSERT_TRUE(ItemAttach(a, scope));
  EXPECT_EQ(g_ItemInventory.equippedId, 108);
  // Fitting the scope to b takes it off a without a separate call, and because a is in hand,
  // equippedId falls back to 47.
  ASSERT_TRUE(ItemAttach(b, scope));
  EXPECT_EQ(g_ItemInventory.equippedId, 47);
  EXPECT_EQ(ItemEffectiveId(b), 108);
  ASSERT_TRUE(ItemAttach(b, stock));  // the one attachment b carried comes off
  EXPECT_EQ(ItemEffectiveId(b), 81);
  EXPECT_EQ(scope->upgradeA, 0);
  EXPECT_FALSE(ItemAttach(Add(35), Add(69)));  // no such pair
}

}  // namespace

}  // namespace menu_item_item_use_test
