// The merchant's shop: sell items of the inventory, buy from the stock (a bought item is placed into
// the case by the player, on the case board of the case screen's view), and tune up weapons. The trade
// itself (stock, prices, limits, mood) is the runtime's shop stock (prog/runtime/card/shop_stock); this
// is the screen: loading, the sub-graph of the shop's states, input, the merchant's lines and voices,
// and the drawing of the three lists, the stat panel and the price windows.
#pragma once

#include <cstdint>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_node.h"

struct SsContext;

// "ss_shop.dat" read behind the common and case data; link 0 the screen.
class SsShopLoader : public SsNode {
 public:
  SsShopLoader() : SsNode(1) {}
  int Enter(SsContext* context) override;
  int Run(SsContext* context) override;

 private:
  int32_t request_ = 0;
};

// The shop's nodes, in the sub-graph's order (the four case nodes place a bought item).
enum : int {
  SHOP_TOP = 0,
  SHOP_SELL_LIST,
  SHOP_SELL_COUNT,
  SHOP_SELL_CONFIRM,
  SHOP_BUY_LIST,
  SHOP_BUY_CONFIRM,
  SHOP_BUY_PLACE,
  SHOP_BUY_COMMIT,
  SHOP_TUNE_LIST,
  SHOP_TUNE_STAT,
  SHOP_TUNE_CONFIRM,
  SHOP_CASE_OPEN,
  SHOP_CASE_MOVE,
  SHOP_CASE_CLOSE,
  SHOP_CASE_SPARE,
  SHOP_NODES,
};
enum : int { SHOP_ROWS = 5, SHOP_LIST_MAX = 64, SHOP_STATS = 4, SHOP_SPECIAL_ROW = 4 };

// One line of a list: an inventory entry (sell and tune lists; null for a tunable weapon not held) and
// its item id.
struct ShopListLine {
  ItemEntry* entry = nullptr;
  uint16_t item = 0;
};
enum : int { SHOP_LIST_SELL = 0, SHOP_LIST_BUY = 1, SHOP_LIST_TUNE = 2, SHOP_LISTS = 3 };
// The three lists the screen shows, refreshed from the stock and the inventory.
struct ShopLists {
  ShopListLine lines[SHOP_LISTS][SHOP_LIST_MAX] = {};
  int count[SHOP_LISTS] = {};
};
void ShopListsRefresh(ShopLists* lists);

// The working record of a visit.
struct ShopWork {
  int32_t lineCount = 0, first = 0, cursor = 0;
  int32_t count = 1;
  uint16_t item = 0;
  uint8_t returned = 0;
  ItemEntry* entry = nullptr;
  uint32_t price = 0;
  int32_t statCursor = 0;
  uint8_t levels[SHOP_STATS] = {};
  int32_t heldFrames = 0;
  int32_t topCursor = 0;
  bool exitSelected = false;
  bool exit = false;
  int voice = -1;
  int32_t greeting[4] = {};
  int32_t greetings = 0, greetingAt = 0;
  ItemEntry temporary{};  // the bought item's entry while it is placed
  ShopLists lists;
};

// The merchant's line by index: its message of bank 0 (-1 none) and voice stream (-1 none).
struct ShopLine {
  int message, voice;
};
enum : int { SHOP_LINES = 29 };
ShopLine ShopLineOf(int index);

// Rules of the screen: the available count of a buyable item (signed: 0xFFFF reads as -1), the count
// a purchase buys, the sell count's maximum, the stat levels of a line (from the entry, or the defaults),
// whether the special upgrade is open and a line can still be tuned, the special upgrade's price, the
// value a stat panel shows for a stat at a level (0x8000 unlimited), its three digits (-1 hidden,
// 13 dash).
int ShopAvailable(uint16_t item);
int ShopPerPurchase(uint16_t item);
int ShopSellMax(const ItemEntry* entry);
void ShopLevelsOf(const ShopListLine& line, uint8_t levels[SHOP_STATS]);
bool ShopSpecialOpen(const ItemEntry* entry);
bool ShopCanTune(const ItemEntry* entry);
uint32_t ShopSpecialPrice(uint16_t weapon);
int ShopStatValue(uint16_t item, int stat, int level);
void ShopStatDigits(int stat, int value, int digits[3]);
// The sell offer line: 7 above 9999, else 6.
int ShopSellOfferLine(uint32_t price);

// Link 0 the closing node.
class SsShopScreen : public SsNode {
 public:
  SsShopScreen() : SsNode(1) {}
  int Enter(SsContext* context) override;
  int Leave(SsContext* context) override;
  int Run(SsContext* context) override;

  SsNode* nodes[SHOP_NODES] = {};
  SsNode* current = nullptr;
};
ShopWork* ShopWorkOf(SsContext* context);
