/*
 * Checks the shop's stock from reset through adding items and upgrade levels to buying, selling
 * and the opening's discount. The tests work on the one global stock and the global game record,
 * so the fixture resets both before each test. Item classes, weapon levels and companions come
 * from a test menu port bound for the length of a test. Tests that check exact prices call
 * ShopBegin first, with null for the default price lists or with lists of their own.
 */
#include "prog/runtime/card/shop_stock.h"

#include <gtest/gtest.h>

#include <cstring>

#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_menu_port.h"

namespace runtime_card_shop_stock_test {

namespace {

// Item classes of the test's items: 1 a weapon (companion 34), 9 single, the rest counted.
int TestClass(int item) {
  switch (item) {
    // Item 40 is a second weapon, so that the companion test can let 33 and 40 name each other.
    case 33: case 40: return 1;
    case 90: return 9;
    case 53: case 109: return 3;
    case 70: return 4;
    default: return 2;
  }
}
// One level per upgrade kind, shared by all weapons because TestLevel ignores its first argument.
// SetUp puts them back to 1.
int g_levels[4] = {1, 1, 1, 1};
int TestLevel(int, int kind) { return g_levels[kind]; }
int TestCompanion(int weapon) { return weapon == 33 ? 34 : -1; }

// The item tables the shop reads, through the runtime's menu port.
class TestItems final : public RtMenuLeast {
 public:
  int ItemClassGet(int item) override { return TestClass(item); }
  int WeaponLevelGet(int weapon, int kind) override { return TestLevel(weapon, kind); }
  int WeaponCompanionItem(int weapon) override { return companion(weapon); }
  // A pointer, so that a test can swap the pairing without another port class. As g_items outlives
  // each test, SetUp has to restore the default.
  int (*companion)(int weapon) = TestCompanion;
};
TestItems g_items;

constexpr ShopItemRow Item(int16_t id, int16_t count) { return {id, count, {}}; }
// The lists carry no length: a row with the id SHOP_EMPTY ends them, for items and upgrades alike.
constexpr ShopItemRow kEnd = {SHOP_EMPTY, 0, {}};

class Shop : public ::testing::Test {
 protected:
  void SetUp() override {
    g_items.companion = TestCompanion;
    RtMenuPortBind(&g_items);
    // Zeroing the record also makes playthroughCount 0, which the room list test then raises to 1.
    std::memset(static_cast<void*>(&g_SystemWork->game), 0, sizeof g_SystemWork->game);
    g_SystemWork->game.difficultyMode = 5;
    g_SystemWork->sysFlags = 0;
    ShopStockReset();
    for (int& l : g_levels) l = 1;
  }
  void TearDown() override { RtMenuPortBind(nullptr); }
  static void Add(std::initializer_list<ShopItemRow> rows, int mode = SHOP_ADD_PLAIN) {
    std::vector<ShopItemRow> list(rows);
    list.push_back(kEnd);
    ShopStockAddItems(&g_ShopStock, list.data(), mode);
  }
  // Tells an item that is not listed (-1) from one that is listed but sold out (0).
  static int Count(int id) {
    const ShopItemEntry* e = ShopFindItem(id);
    return e ? e->count : -1;
  }
};

TEST_F(Shop, AResetEmptiesTheStockWithRapportFifty) {
  g_ShopStock.rapport = 3;
  g_ShopStock.discount = 9;
  ShopStockReset();
  EXPECT_EQ(g_ShopStock.rapport, 50);
  EXPECT_EQ(g_ShopStock.visited, 0);
  EXPECT_EQ(g_ShopStock.discount, 0);
  for (const ShopItemEntry& e : g_ShopStock.items) ASSERT_EQ(e.id, SHOP_EMPTY);
  for (const ShopUpgradeEntry& e : g_ShopStock.upgrades) ASSERT_EQ(e.weapon, SHOP_EMPTY);
  // The card test finds the stock in a save slot from byte 41560, so 772 bytes end at 42332.
  // Another size would change the saved layout.
  EXPECT_EQ(ShopStockSize(), 772u);
}

TEST_F(Shop, CountsFollowTheClassRuleAndStopAt999) {
  // Class 2 counts add up: 500 + 600 is held at 999, and a further 600 leaves it there. Classes 1,
  // 3 and 9 stay at one however many are added.
  Add({Item(34, 500)});
  Add({Item(34, 600)});
  Add({Item(34, 600)});
  EXPECT_EQ(Count(34), 999);
  Add({Item(33, 1)});
  Add({Item(33, 1), Item(90, 5), Item(53, 7), Item(109, 4)});
  EXPECT_EQ(Count(33), 1);
  EXPECT_EQ(Count(90), 1);
  EXPECT_EQ(Count(53), 1);
  EXPECT_EQ(Count(109), 1);
}

TEST_F(Shop, AFullStockDropsNewItemsAndChangesNothingElse) {
  for (int16_t id = 100; id < 100 + SHOP_ITEM_ENTRIES; ++id) Add({Item(static_cast<int16_t>(id + 100), 1)});
  const ShopStock before = g_ShopStock;
  // SHOP_ADD_KEEP_NEW matters here: a plain add clears the older new flags, and the byte
  // comparison below would then fail.
  Add({Item(60, 5)}, SHOP_ADD_KEEP_NEW);
  EXPECT_EQ(std::memcmp(&before, &g_ShopStock, sizeof before), 0);
  EXPECT_EQ(Count(60), -1);
}

TEST_F(Shop, NewFlagsAreClearedUnlessModeTwo) {
  Add({Item(34, 10)});
  EXPECT_TRUE(ShopItemIsNew(34));
  Add({Item(35, 10)}, SHOP_ADD_KEEP_NEW);
  EXPECT_TRUE(ShopItemIsNew(34));
  EXPECT_TRUE(ShopItemIsNew(35));
  Add({Item(36, 10)});
  EXPECT_FALSE(ShopItemIsNew(34));
  EXPECT_TRUE(ShopItemIsNew(36));
  // Item 254 is not offered in difficulty mode 6.
  g_SystemWork->game.difficultyMode = 6;
  Add({Item(254, 1)});
  EXPECT_EQ(Count(254), -1);
}

TEST_F(Shop, RoomListsAreReplacedOrSkippedOnLaterPlaythroughs) {
  g_SystemWork->game.playthroughCount = 1;
  Add({Item(61, 3)}, SHOP_ADD_ROOM);
  EXPECT_EQ(Count(61), -1);  // the later-playthrough list instead
  EXPECT_GT(Count(33), 0);
  const ShopUpgradeRow up[] = {{33, {3, 3, 3, 3}, {}}, {SHOP_EMPTY, {}, {}}};
  ShopStockRaiseLevels(&g_ShopStock, up, SHOP_ADD_ROOM);
  // 1 is also the answer for a weapon with no upgrade entry, so the list's level 3 was not taken.
  EXPECT_EQ(ShopLevelAllowed(33, 0), 1);
}

TEST_F(Shop, LevelsOnlyRiseAndOnlyARiseMarksTheEntryNew) {
  const ShopUpgradeRow first[] = {{33, {3, 2, 2, 1}, {}}, {SHOP_EMPTY, {}, {}}};
  ShopStockRaiseLevels(&g_ShopStock, first, SHOP_ADD_PLAIN);
  // Levels are compared kind by kind: {3, 2, 2, 1} against {2, 1, 2, 1} leaves the first row as it
  // was.
  const ShopUpgradeRow lower[] = {{33, {2, 1, 2, 1}, {}}, {SHOP_EMPTY, {}, {}}};
  ShopStockRaiseLevels(&g_ShopStock, lower, SHOP_ADD_PLAIN);
  ShopBegin(nullptr, nullptr, nullptr);
  EXPECT_EQ(ShopUpgradeFor(33), nullptr);  // the weapon is not in the item list
  Add({Item(64, 1)}, SHOP_ADD_KEEP_NEW);
  ShopUpgradeEntry* e = ShopUpgradeFor(33);  // 33 also matches through item 64
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->isNew, 0);
  EXPECT_EQ(e->levels[0], 3);
  EXPECT_EQ(e->levels[1], 2);
  EXPECT_FALSE(ShopAnyUpgradeNew());
  const ShopUpgradeRow higher[] = {{33, {3, 4, 2, 1}, {}}, {SHOP_EMPTY, {}, {}}};
  ShopStockRaiseLevels(&g_ShopStock, higher, SHOP_ADD_PLAIN);
  // The entry is raised in place, so the pointer taken earlier shows the new level: only kind 1
  // goes up, from 2 to 4.
  EXPECT_EQ(e->levels[1], 4);
  EXPECT_TRUE(ShopAnyUpgradeNew());
  EXPECT_EQ(ShopLevelAllowed(33, 1), 4);
  EXPECT_EQ(ShopLevelAllowed(99, 1), 1);
  EXPECT_TRUE(ShopCanUpgrade(33));
  g_levels[0] = 3;
  g_levels[1] = 4;
  g_levels[2] = 2;
  // The weapon now stands at 3, 4, 2, 1, exactly the allowed levels, so no kind has room left.
  EXPECT_FALSE(ShopCanUpgrade(33));
  EXPECT_EQ(ShopUpgradePrice(33, 1, 5), 0u);  // above the allowed level
  EXPECT_GT(ShopUpgradePrice(33, 1, 4), 0u);
}

TEST_F(Shop, BuyingTakesMoneyStockAndClearsTheDiscount) {
  ShopBegin(nullptr, nullptr, nullptr);
  Add({Item(33, 1), Item(34, 50), Item(64, 1)});
  const uint32_t weapon = ShopDefaultPrices()->buy[33] * 10u;
  const uint32_t ammo = ShopDefaultPrices()->buy[34] * 10u;
  g_ShopStock.discount = 10;
  // List prices are in tens. The discount of 10 leaves 90 percent, taken from the weapon and from
  // one unit of its companion 34.
  EXPECT_EQ(ShopBuyPrice(33, 1), weapon * 90 / 100 + ammo * 90 / 100);
  EXPECT_EQ(ShopBuyPrice(52, 1), 1000000u);
  EXPECT_EQ(ShopBuyPrice(83, 1), 270000u);
  EXPECT_EQ(ShopBuyPrice(125, 1), ShopDefaultPrices()->buy[125] * 10u * 90 / 100);
  g_SystemWork->game.difficultyMode = 3;
  EXPECT_EQ(ShopBuyPrice(125, 1), 12000u);

  uint32_t money = 10;
  EXPECT_FALSE(ShopBuy(33, 1, &money));
  EXPECT_EQ(money, 10u);
  money = 1000000;
  // Read before buying, because the purchase sets the discount back to 0 and the price would then
  // be higher.
  const uint32_t price = ShopBuyPrice(33, 1);
  ASSERT_TRUE(ShopBuy(33, 1, &money));
  EXPECT_EQ(money, 1000000u - price);
  // The sold-out weapon keeps its entry with count 0, and its companion goes down by one, from 50
  // to 49.
  EXPECT_EQ(Count(33), 0);
  EXPECT_EQ(Count(34), 49);
  EXPECT_EQ(g_ShopStock.discount, 0);
  EXPECT_FALSE(ShopFlagTest(3));
  ASSERT_TRUE(ShopBuy(64, 1, &money));
  EXPECT_TRUE(ShopFlagTest(3));
}

TEST_F(Shop, SellingPaysByClassAndTheOpeningSetsTheDiscount) {
  ShopBegin(nullptr, nullptr, nullptr);
  const uint32_t sell36 = ShopDefaultPrices()->sell[36] * 10u;
  EXPECT_EQ(ShopSellPrice(36, 2), sell36 * 2 / 2);  // class 2: half
  EXPECT_EQ(ShopSaleValue({52, 1, 0}, 1), 500000u);
  EXPECT_EQ(ShopSaleValue({83, 1, 0}, 1), 150000u);
  uint32_t money = 0;
  const uint8_t rapport = g_ShopStock.rapport;
  // The 20 in the sold item is paid as 20 units of the weapon's companion, on top of the weapon's
  // own price.
  ShopSell({33, 1, 20}, 1, &money);
  EXPECT_EQ(money, ShopSellPrice(33, 1) + ShopSellPrice(34, 20));
  EXPECT_EQ(Count(33), 1);
  EXPECT_EQ(Count(34), -1);  // ammunition that was not in stock stays out (class 2)
  EXPECT_EQ(g_ShopStock.rapport, rapport + ShopDefaultParams()->saleChange);

  g_ShopStock.rapport = 5;
  // The opening lowers rapport by 10, so 5 stops at 0 instead of going below. A first visit gives
  // its discount even at 0.99, while on the later visits below 0.0 brings one and 0.99 does not.
  ShopOpening(0.99f);
  EXPECT_EQ(g_ShopStock.rapport, 0);
  EXPECT_EQ(g_ShopStock.visited, 1);
  EXPECT_EQ(g_ShopStock.discount, ShopDefaultParams()->firstVisitDiscount);
  g_ShopStock.discount = 0;
  g_ShopStock.rapport = 90;  // mood 2 after the opening's -10
  ShopOpening(0.0f);
  EXPECT_EQ(ShopMerchantMood(), 2);
  EXPECT_EQ(g_ShopStock.discount, ShopDefaultParams()->moodDiscount[2]);
  g_ShopStock.discount = 0;
  ShopOpening(0.99f);
  EXPECT_EQ(g_ShopStock.discount, 0);
}

// Prices of big lists and counts are worked out without wrapping, and held at the largest u32.
TEST_F(Shop, LargePricesDoNotWrap) {
  // Static, so that the lists stay valid after the test should the shop still point at them.
  static uint16_t buy[256], sell[256];
  for (uint16_t& p : buy) p = 5000;
  for (uint16_t& p : sell) p = 60000;
  static const ShopPriceLists prices = {buy, sell, 256, ShopDefaultPrices()->upgrades};
  ShopBegin(nullptr, &prices, nullptr);
  g_ShopStock.discount = 10;
  EXPECT_EQ(ShopBuyPrice(34, 999), 44955000u);           // 999 x 5000 x 10 x 0.9
  // 100000 x 5000 x 10 x 0.9 is 4500000000, more than 32 bits hold. Wrapped, it would be
  // 205032704, which the 4000000000 below could pay.
  EXPECT_EQ(ShopBuyPrice(34, 100000), 0xFFFFFFFFu);
  uint32_t money = 4000000000u;
  EXPECT_FALSE(ShopBuy(34, 100000, &money));
  EXPECT_EQ(money, 4000000000u);
  EXPECT_EQ(ShopSellPrice(70, 999), 539460000u);         // 999 x 60000 x 10 x 0.9 (class 4)
  EXPECT_EQ(ShopSellPrice(36, 999), 299700000u);         // x 0.5 (class 2)
  // Only 255 below the largest u32, so the sale's 539460000 must stop at the limit rather than
  // wrap to a small sum.
  money = 0xFFFFFF00u;
  ShopSell({70, 999, 0}, 999, &money);
  EXPECT_EQ(money, 0xFFFFFFFFu);
}

// A weapon's companion adds its own price once, even when it names the weapon back.
TEST_F(Shop, ACompanionIsPricedOnce) {
  // The two weapons form a loop, so a price that also followed the companion's companion would
  // count a weapon twice or never end.
  g_items.companion = [](int weapon) { return weapon == 33 ? 40 : (weapon == 40 ? 33 : -1); };
  ShopBegin(nullptr, nullptr, nullptr);
  const uint32_t list33 = ShopDefaultPrices()->buy[33] * 10u;
  const uint32_t list40 = ShopDefaultPrices()->buy[40] * 10u;
  EXPECT_EQ(ShopBuyPrice(33, 1), list33 + list40);
  EXPECT_EQ(ShopBuyPrice(40, 1), list40 + list33);
}

}  // namespace

}  // namespace runtime_card_shop_stock_test
