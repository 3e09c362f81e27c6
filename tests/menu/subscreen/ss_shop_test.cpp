// The shop screen: its rules over the stock (the stat digits, the sell offer, what is available, the
// default and preset levels, the special upgrade), the lists' drawing (scroll bar, sold-out mark, new
// marks), and the nodes driven by scripted pad words (a refused sell item, the tune-up item out of
// reach in the side story, the count's fast steps, a case bought, the last upgrade).
#include <gtest/gtest.h>

#include <cstring>

#include "menu/subscreen/ss_fixture.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/subscreen/ss_shop.h"
#include "prog/menu/subscreen/ss_shop_draw.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

namespace menu_subscreen_ss_shop_test {

namespace {

using menu_test::Pack;
using menu_test::VisitTest;
constexpr int S = MENU_LAYOUT_SCREEN;
constexpr uint16_t kGun = 35, kRifle = 41, kGem = 88, kCaseMedium = 125, kCostume = 254;

ShopItemRow Row(int16_t id, int16_t count) { return ShopItemRow{id, count, {}}; }

class ShopTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    ShopStockReset();
    Put("SS/eng/ss_shop.dat", Pack(9, {3, 4, 5, 6, 7, 8}));
    g_SystemWork->game.money = 1000000;
    StatFlagSet(77);  // greeted in this room: the menu at once
  }
  void Stock(std::initializer_list<ShopItemRow> rows) {
    std::vector<ShopItemRow> list(rows);
    list.push_back(Row(SHOP_EMPTY, 0));
    ShopStockAddItems(&g_ShopStock, list.data(), SHOP_ADD_PLAIN);
  }
  void Open() {
    StartVisit(SS_REQUEST_SHOP);
    ASSERT_TRUE(StepUntil([] { return g_SsContext.shopWork != nullptr; }));
    fakes_.host.Clear();
  }
  static ShopWork* W() { return ShopWorkOf(&g_SsContext); }
};

TEST_F(ShopTest, StatValuesShowTheirDigitsByTheirRules) {
  const struct {
    int stat, value;
    int digits[3];
  } cases[] = {
      {0, 15, {5, 1, -1}},       // firepower 1.5: the hundreds digit of 0 hidden
      {1, 50, {0, 5, 0}},        // firing speed 0.5: all three digits
      {2, 123, {3, 2, 1}},
      {3, 7, {7, -1, -1}},       // capacity: leading zeros hidden
      {3, 0, {-1, -1, -1}},      // a capacity of 0 shows no digit
      {0, 0x8000, {13, 13, 13}},  // unlimited: three dashes
  };
  for (const auto& k : cases) {
    int d[3];
    ShopStatDigits(k.stat, k.value, d);
    EXPECT_EQ(d[0], k.digits[0]) << k.stat << " " << k.value;
    EXPECT_EQ(d[1], k.digits[1]) << k.stat << " " << k.value;
    EXPECT_EQ(d[2], k.digits[2]) << k.stat << " " << k.value;
  }
  EXPECT_EQ(ShopSellOfferLine(9999), 6);
  EXPECT_EQ(ShopSellOfferLine(10000), 7);
}

TEST_F(ShopTest, AvailabilityFollowsWhatThePlayerHolds) {
  Stock({Row(kGun, 1), Row(kGem, 12), Row(124, 1), Row(kCaseMedium, 1), Row(126, 1), Row(kCostume, 1)});
  EXPECT_EQ(ShopAvailable(kGun), 1);
  ASSERT_TRUE(ItemAdd(kGun, 1));
  EXPECT_EQ(ShopAvailable(kGun), 0);  // a weapon is sold once
  ASSERT_NE(ShopFindItem(kGem), nullptr);
  EXPECT_EQ(ShopFindItem(kGem)->count, 12);
  EXPECT_EQ(ShopAvailable(kGem), 12);  // the stock's count
  EXPECT_EQ(ShopAvailable(kCaseMedium), 1);  // only the next larger case
  EXPECT_EQ(ShopAvailable(126), 0);
  g_SystemWork->game.difficultyMode = 6;
  EXPECT_EQ(ShopAvailable(kCostume), 0);
  g_SystemWork->game.difficultyMode = 3;
  EXPECT_EQ(ShopAvailable(kCostume), 1);
}

TEST_F(ShopTest, LevelsWithoutAnEntryTakeTheDefaultsAndThePresets) {
  uint8_t l[SHOP_STATS];
  ShopLevelsOf(ShopListLine{nullptr, 0x34}, l);
  EXPECT_EQ(std::vector<int>(l, l + 4), (std::vector<int>{7, 1, 1, 7}));
  ShopLevelsOf(ShopListLine{nullptr, 0x40}, l);
  EXPECT_EQ(l[0], 1);
  GameProgressFlagSet(48);
  ShopLevelsOf(ShopListLine{nullptr, 0x40}, l);
  EXPECT_EQ(l[0], 2);
  g_SystemWork->sysFlags |= SYS_FLAG_SIDE_STORY;
  ShopLevelsOf(ShopListLine{nullptr, 0x2F}, l);
  EXPECT_EQ(std::vector<int>(l, l + 4), (std::vector<int>{6, 1, 2, 2}));
  ShopLevelsOf(ShopListLine{nullptr, 0x40}, l);
  EXPECT_EQ(l[0], 1);  // the presets replace the defaults
}

TEST_F(ShopTest, TheSpecialUpgradeOpensAtTheNormalMaximaAndEndsTheTuning) {
  Stock({Row(kGun, 1)});
  const ShopUpgradeRow upgrades[] = {{kGun, {7, 3, 3, 6}, {}}, {SHOP_EMPTY, {}, {}}};
  ShopStockRaiseLevels(&g_ShopStock, upgrades, SHOP_ADD_PLAIN);
  ItemEntry* e = Add(kGun);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(ShopSpecialOpen(e));
  EXPECT_TRUE(ShopCanTune(e));
  e->upgradeA = 5 | (2 << 4);  // 6 and 3: every stat at its normal maximum
  e->upgradeB = 2 | (5 << 4);
  EXPECT_TRUE(ShopSpecialOpen(e));
  EXPECT_TRUE(ShopCanTune(e));
  EXPECT_EQ(ShopSpecialPrice(kGun), ShopUpgradePrice(kGun, 0, 7));
  e->upgradeA = 6 | (2 << 4);  // the special level taken
  EXPECT_FALSE(ShopSpecialOpen(e));
  EXPECT_FALSE(ShopCanTune(e));
}

TEST_F(ShopTest, TheListsDrawTheirBarSoldOutAndNewMarks) {
  ShopWork w;
  for (int i = 0; i < 10; ++i) w.lists.lines[SHOP_LIST_BUY][i] = ShopListLine{nullptr, static_cast<uint16_t>(i == 0 ? 0x40 : kGem)};
  w.lists.count[SHOP_LIST_BUY] = 10;
  w.first = 5;
  w.cursor = 5;
  fakes_.layout.At(S, SHOP_SET_LIST, 253).y = 100.0f;
  fakes_.layout.At(S, SHOP_SET_LIST, 254).y = -100.0f;
  ShopDrawList(&g_SsContext, &w, SHOP_LIST_BUY, true);
  EXPECT_TRUE(fakes_.layout.At(S, SHOP_SET_LIST, 248).shown);
  EXPECT_FLOAT_EQ(fakes_.layout.At(S, SHOP_SET_LIST, 248).height, 100.0f);  // five of ten lines
  EXPECT_FLOAT_EQ(fakes_.layout.At(S, SHOP_SET_LIST, 248).y, 0.0f);  // the lower half
  EXPECT_TRUE(fakes_.layout.At(S, SHOP_SET_PRICES, 32).shown);  // nothing in stock: sold out
  EXPECT_TRUE(fakes_.layout.At(S, SHOP_SET_PANEL, 242).shown);
  w.first = 0;
  ShopDrawList(&g_SsContext, &w, SHOP_LIST_BUY, true);
  EXPECT_TRUE(fakes_.layout.At(S, SHOP_SET_LIST, 128).shown);  // item 0x40 always marked new
  EXPECT_FALSE(fakes_.layout.At(S, SHOP_SET_LIST, 129).shown);
  w.lists.count[SHOP_LIST_BUY] = 5;
  ShopDrawList(&g_SsContext, &w, SHOP_LIST_BUY, true);
  EXPECT_FALSE(fakes_.layout.At(S, SHOP_SET_LIST, 248).shown);  // five lines: no bar
}

TEST_F(ShopTest, NothingToSellIsRefusedAndTheSideStoryHasNoTuneUp) {
  Stock({Row(kGem, 3)});
  Open();
  Step(PADW_CONFIRM);  // sell, with nothing to sell
  EXPECT_TRUE(fakes_.host.Played(25));
  EXPECT_EQ(W()->topCursor, 0);
  Step(PADW_MENU_RIGHT);
  Step(PADW_CONFIRM);  // buy always works
  EXPECT_TRUE(fakes_.host.Played(22));
  TaskKill(1);

  buffers_.Fill(&g_SsContext);
  g_SystemWork->sysFlags |= SYS_FLAG_SIDE_STORY;
  Open();
  for (int i = 0; i < 3; ++i) Step(PADW_MENU_RIGHT);
  EXPECT_EQ(W()->topCursor, 1);
}

TEST_F(ShopTest, AHeldDirectionStepsTheCountByEightFromTheThirtyFirstFrame) {
  Stock({Row(kGem, 1)});
  ItemEntry* gems = Add(kGem, 99);
  ASSERT_NE(gems, nullptr);
  Open();
  Step(PADW_CONFIRM);  // sell
  Step(PADW_CONFIRM);  // the gems
  ASSERT_EQ(W()->count, 1);
  for (int i = 0; i < 30; ++i) Step(0, PADW_MENU_UP, PADW_MENU_UP);
  EXPECT_EQ(W()->count, 31);
  Step(0, PADW_MENU_UP, PADW_MENU_UP);
  EXPECT_EQ(W()->count, 39);
  for (int i = 0; i < 20; ++i) Step(0, PADW_MENU_UP, PADW_MENU_UP);
  EXPECT_EQ(W()->count, 99);  // never past the number held
  Step(PADW_MENU_UP);  // a new press at the maximum: back to 1
  EXPECT_EQ(W()->count, 1);
}

TEST_F(ShopTest, BuyingTheMediumCaseChangesTheCaseAtOnce) {
  ASSERT_TRUE(ItemAdd(124, 1));
  Stock({Row(kCaseMedium, 1)});
  Open();
  ASSERT_NE(g_SsContext.board, nullptr);
  EXPECT_EQ(g_SsContext.board->grid->width, 10);
  Step(PADW_MENU_RIGHT);
  Step(PADW_CONFIRM);  // buy
  Step(PADW_CONFIRM);  // the case: it has no piece, so it is bought at once
  Steps(2);
  EXPECT_EQ(ItemCount(kCaseMedium), 1u);
  EXPECT_EQ(g_SsContext.caseSize[1], 1);
  ASSERT_NE(g_SsContext.board, nullptr);
  EXPECT_EQ(g_SsContext.board->grid->width, 11);
  EXPECT_TRUE(fakes_.host.Played(39));
}

TEST_F(ShopTest, AfterTheLastUpgradeTheStatNodeReturnsToTheListSilently) {
  Stock({Row(kRifle, 1)});
  const ShopUpgradeRow upgrades[] = {{kRifle, {2, 1, 3, 4}, {}}, {SHOP_EMPTY, {}, {}}};
  ShopStockRaiseLevels(&g_ShopStock, upgrades, SHOP_ADD_PLAIN);
  ItemEntry* rifle = Add(kRifle);
  ASSERT_NE(rifle, nullptr);
  rifle->upgradeA = 0;            // firepower 1 of 2
  rifle->upgradeB = 2 | (3 << 4);  // reload 3, capacity 4: at the merchant's limits
  Open();
  for (int i = 0; i < 2; ++i) Step(PADW_MENU_RIGHT);
  Step(PADW_CONFIRM);  // tune up
  Step(PADW_CONFIRM);  // the rifle
  ASSERT_EQ(W()->statCursor, 0);
  Step(PADW_CONFIRM);  // firepower 2
  fakes_.layout.answer = 1;
  Step();
  fakes_.layout.answer = 0;
  EXPECT_EQ(ItemEntryLevel(rifle, 0), 2);
  fakes_.host.Clear();
  Steps(3);
  EXPECT_FALSE(fakes_.host.Played(5));  // back to the list without the cancel sound
  Step(PADW_CONFIRM);                   // the rifle can no longer be tuned
  EXPECT_FALSE(fakes_.host.Played(4));
}

}  // namespace

}  // namespace menu_subscreen_ss_shop_test
