// The merchant's stock: what the shop sells, how far each weapon may be upgraded, which entries are
// new, and the merchant's rapport and discount. One global 772-byte block, part of the room-entry
// snapshot and of every save slot, so its layout is a file format. Rooms add to it on their first
// entry (the menus' room lists, prog/menu/subscreen/ss_shop_rooms.h); the shop screen reads it through
// the working record that ShopBegin binds.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { SHOP_ITEM_ENTRIES = 64, SHOP_UPGRADE_ENTRIES = 32, SHOP_UPGRADE_KINDS = 4, SHOP_COUNT_MAX = 999 };
enum : int16_t { SHOP_EMPTY = -1 };

struct ShopItemEntry {
  int16_t id;      // SHOP_EMPTY ends the list
  int16_t count;   // at most 999
  uint8_t isNew;
  uint8_t zero[3];
};
static_assert(sizeof(ShopItemEntry) == 8);

struct ShopUpgradeEntry {
  int16_t weapon;  // SHOP_EMPTY ends the list
  uint8_t levels[SHOP_UPGRADE_KINDS];  // the highest level allowed per upgrade kind
  uint8_t isNew;
  uint8_t zero;
};
static_assert(sizeof(ShopUpgradeEntry) == 8);

struct ShopStock {
  ShopItemEntry items[SHOP_ITEM_ENTRIES];
  ShopUpgradeEntry upgrades[SHOP_UPGRADE_ENTRIES];
  uint8_t rapport;   // 0 ... 100, 50 after a reset
  uint8_t visited;   // 0 until the shop has been opened once
  uint8_t discount;  // percent off the next purchase
  uint8_t byte771;   // cleared at every opening
};
static_assert(sizeof(ShopStock) == 772);
static_assert(offsetof(ShopStock, upgrades) == 512 && offsetof(ShopStock, rapport) == 768);
static_assert(offsetof(ShopStock, discount) == 770);

// Rows of the lists the add operations take (game data), ended by an id of SHOP_EMPTY.
struct ShopItemRow {
  int16_t id;
  int16_t count;
  uint8_t spare[4];
};
struct ShopUpgradeRow {
  int16_t weapon;
  uint8_t levels[SHOP_UPGRADE_KINDS];
  uint8_t spare[2];
};
static_assert(sizeof(ShopItemRow) == 8 && sizeof(ShopUpgradeRow) == 8);

// Add modes: 0 a room's first entry (replaced by the later-playthrough lists when the playthrough
// count is not 0), 1 as given, 2 as given and keeping the new flags of earlier entries.
enum : int { SHOP_ADD_ROOM = 0, SHOP_ADD_PLAIN = 1, SHOP_ADD_KEEP_NEW = 2 };

extern ShopStock g_ShopStock;

void ShopStockReset();
void ShopStockSave(void* out);
void ShopStockLoad(const void* in);
uint32_t ShopStockSize();
void ShopStockAddItems(ShopStock* stock, const ShopItemRow* list, int mode);
void ShopStockRaiseLevels(ShopStock* stock, const ShopUpgradeRow* list, int mode);
// Shop flags: one bit per shop event in SystemWork's shop flag words, numbered from the top bit.
void ShopFlagSet(uint32_t n);
void ShopFlagClear(uint32_t n);
int ShopFlagTest(uint32_t n);

// ---- The shop screen's working record --------------------------------------------------------------

struct ShopMerchantParams {
  uint32_t rapportThreshold;  // the purchase change is `changeSmall` when price x 0.02 < threshold
  int8_t changeLarge;
  int8_t changeSmall;
  int8_t saleChange;
  uint8_t firstVisitDiscount;
  uint8_t moodChance[3];      // percent, per mood
  uint8_t moodDiscount[3];    // percent, per mood
};

enum : int { SHOP_UPGRADE_LEVELS = 6 };
struct ShopUpgradePrices {
  int16_t weapon;  // SHOP_EMPTY ends the table
  uint16_t price[SHOP_UPGRADE_KINDS][SHOP_UPGRADE_LEVELS];  // by level (index 1 ... 5), x 10
};

struct ShopPriceLists {
  const uint16_t* buy;    // list price by item id (x 10), `items` entries
  const uint16_t* sell;   // sell-list price by item id (x 10)
  uint32_t items;
  const ShopUpgradePrices* upgrades;
};

// A carried item offered for sale.
struct ShopCarriedItem {
  int16_t id;
  int16_t count;
  int16_t loaded;  // rounds loaded in a weapon
};

// The item tables (an item's class, a weapon's levels and companion) are the menus', read through
// RtMenuPort.

// Null parameters or prices take the game's own.
void ShopBegin(const ShopMerchantParams* params, const ShopPriceLists* prices, ShopStock* stock);
const ShopMerchantParams* ShopDefaultParams();
const ShopPriceLists* ShopDefaultPrices();

ShopItemEntry* ShopFindItem(int id);
// Adds n by the count rule; a missing entry is created only for class-1 items.
void ShopAddBought(int id, int n);
bool ShopTake(int id, int n);
bool ShopHasAtLeast(int id, int n);
bool ShopItemIsNew(int id);
bool ShopAnyItemNew();
ShopUpgradeEntry* ShopUpgradeFor(int weapon);
bool ShopAnyUpgradeNew();
int ShopLevelAllowed(int weapon, int kind);
bool ShopCanUpgrade(int weapon);
uint32_t ShopUpgradePrice(int weapon, int kind, int level);
uint32_t ShopBuyPrice(int id, int n);
uint32_t ShopSellPrice(int id, int n);
bool ShopBuy(int id, int n, uint32_t* money);
int ShopMerchantMood();
uint32_t ShopSaleValue(const ShopCarriedItem& item, int n);
void ShopSell(const ShopCarriedItem& item, int n, uint32_t* money);
// The shop opens: `random` in [0, 1) decides a later visit's discount.
void ShopOpening(float random);
void ShopOpen();
