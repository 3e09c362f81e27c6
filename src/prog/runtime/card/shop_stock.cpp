/*
 * Keeps the merchant's stock block and works out what buying, selling and upgrading cost. Room
 * lists are merged into the block by the add and raise functions; the shop screen then binds
 * parameters, prices and stock with ShopBegin, and the other functions reach them through Stock(),
 * Params() and Prices(). ShopOpening may set a discount, ShopBuyPrice applies it, and ShopBuy
 * spends it and moves the rapport that the next opening reads. Both lists are packed from the
 * front and end at the first SHOP_EMPTY, which the searches rely on.
 */
#include "prog/runtime/card/shop_stock.h"

#include <cstring>

#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_menu_port.h"

ShopStock g_ShopStock;

namespace {

// Item ids with rules of their own.
constexpr int kItemTreasureA = 52;
constexpr int kItemSingleA = 53;
constexpr int kItemTreasureB = 109;
constexpr int kItemKey = 83;
constexpr int kItemRare = 125;
constexpr int kItemSpecial = 254;
constexpr int kWeaponPaired = 33;
constexpr int kWeaponPairedItem = 64;
constexpr int kWeaponNoAmmoSaleA = 55;
constexpr int kWeaponNoAmmoSaleB = 65;
constexpr uint32_t kShopFlagPairedBought = 3;

// While these are null, Stock(), Params() and Prices() fall back to the game's own data, so the
// shop functions also work before ShopBegin.
struct WorkingRecord {
  const ShopMerchantParams* params = nullptr;
  const ShopPriceLists* prices = nullptr;
  ShopStock* stock = nullptr;
};
WorkingRecord g_shop;

// ---- Game data -----------------------------------------------------------------------------------

constexpr ShopItemRow I(int16_t id, int16_t count) { return {id, count, {}}; }
constexpr ShopItemRow kItemEnd = {SHOP_EMPTY, 0, {}};

// The list that replaces a room's on a later playthrough.
const ShopItemRow kItemsLaterPlay[] = {I(33, 1), I(34, 200), I(42, 1), I(43, 80), I(90, 5), kItemEnd};

// Prices by item id (x 10).
uint16_t g_buyPrices[256];
uint16_t g_sellPrices[256];
const ShopUpgradePrices kUpgradePrices[] = {
    {33, {{0, 0, 400, 800, 1500, 3000}, {0, 0, 300, 600, 1200, 2400}, {0, 0, 350, 700, 1400, 2800}, {0, 0, 500, 1000, 2000, 4000}}},
    {SHOP_EMPTY, {{0, 0, 500, 1000, 2000, 4000}, {0, 0, 400, 800, 1600, 3200}, {0, 0, 450, 900, 1800, 3600}, {0, 0, 600, 1200, 2400, 4800}}},
};
// The initialiser also fills both price tables, which hold zeros until it has run at start-up. Id
// 45 gets 50 + 5 x 25 = 175 to buy and 87 to sell (the fraction is dropped), that is 1750 and 870
// in money.
const ShopPriceLists kPrices = [] {
  for (int id = 0; id < 256; ++id) {
    g_buyPrices[id] = static_cast<uint16_t>(50 + (id % 40) * 25);
    g_sellPrices[id] = static_cast<uint16_t>(g_buyPrices[id] / 2);
  }
  return ShopPriceLists{g_buyPrices, g_sellPrices, 256, kUpgradePrices};
}();
const ShopMerchantParams kParams = {5000, 2, 1, 1, 20, {10, 25, 50}, {5, 10, 20}};

// ---- Helpers -------------------------------------------------------------------------------------

int Clamp100(int v) { return v < 0 ? 0 : (v > 100 ? 100 : v); }

// The count an entry holds after adding n to `from` by the count rule.
int16_t CountRule(int id, int from, int n) {
  // These items are held one at a time: the result is 1 whatever `from` and n are. Other items add
  // up within 0 ... 999, so 990 + 20 gives 999.
  const int cls = RtMenuPortGet().ItemClassGet(id);
  if (cls == 1 || cls == 9 || (cls == 3 && (id == kItemSingleA || id == kItemTreasureB))) return 1;
  const int sum = from + n;
  return static_cast<int16_t>(sum >= SHOP_COUNT_MAX ? SHOP_COUNT_MAX : (sum < 0 ? 0 : sum));
}

// Stops at the first empty entry, so a gap would hide whatever follows it. ShopTake leaves a
// sold-out entry in place with count 0, so it opens no gap.
ShopItemEntry* FindItem(ShopStock* s, int id) {
  for (ShopItemEntry& e : s->items) {
    if (e.id == SHOP_EMPTY) return nullptr;
    if (e.id == id) return &e;
  }
  return nullptr;
}

// A new entry has to go here and no later, to keep the list packed. Null when all 64 entries are
// in use.
ShopItemEntry* FirstFreeItem(ShopStock* s) {
  for (ShopItemEntry& e : s->items) {
    if (e.id == SHOP_EMPTY) return &e;
  }
  return nullptr;
}

ShopUpgradeEntry* FindUpgrade(ShopStock* s, int weapon) {
  for (ShopUpgradeEntry& e : s->upgrades) {
    if (e.weapon == SHOP_EMPTY) return nullptr;
    if (e.weapon == weapon) return &e;
  }
  return nullptr;
}

ShopUpgradeEntry* FirstFreeUpgrade(ShopStock* s) {
  for (ShopUpgradeEntry& e : s->upgrades) {
    if (e.weapon == SHOP_EMPTY) return &e;
  }
  return nullptr;
}

// Weapon 33 also counts as on sale when only item 64 is in the list, so its upgrade entry can be
// reached through either.
bool WeaponInItems(ShopStock* s, int weapon) {
  if (FindItem(s, weapon)) return true;
  return weapon == kWeaponPaired && FindItem(s, kWeaponPairedItem);
}

ShopStock* Stock() { return g_shop.stock ? g_shop.stock : &g_ShopStock; }
const ShopMerchantParams& Params() { return g_shop.params ? *g_shop.params : kParams; }
const ShopPriceLists& Prices() { return g_shop.prices ? *g_shop.prices : kPrices; }

// Gives 0 without a list or for an id outside it.
uint32_t ListPrice(const uint16_t* list, int id) {
  const ShopPriceLists& p = Prices();
  return list && id >= 0 && static_cast<uint32_t>(id) < p.items ? list[id] : 0;
}

// Prices are worked out in 64 bits and held at the largest u32, a price no purse reaches: n x list
// price x 10 x (100 - discount) does not fit 32 bits for large lists or counts.
uint32_t Saturate(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value); }

uint64_t Discounted(uint64_t price) {
  // Held at 100 so that the unsigned 100 - discount cannot wrap. A price of 1750 at 5 percent
  // becomes 1662, the fraction being dropped.
  const uint32_t discount = Stock()->discount > 100 ? 100 : Stock()->discount;
  return price * (100u - discount) / 100u;
}

// A negative count is taken as 0, since the cast would turn it into a huge one.
uint64_t Times(int n, uint32_t listPrice) { return static_cast<uint64_t>(n < 0 ? 0 : n) * listPrice * 10u; }

uint32_t RawUpgradePrice(int weapon, int kind, int level) {
  if (kind < 0 || kind >= SHOP_UPGRADE_KINDS || level < 0 || level >= SHOP_UPGRADE_LEVELS) return 0;
  // The table must close with a SHOP_EMPTY row, or the search would run past its end. In the
  // game's own table, level 2 of kind 0 costs 4000 for weapon 33 and 5000 for a weapon without a
  // row.
  const ShopUpgradePrices* t = Prices().upgrades;
  if (!t) return 0;
  while (t->weapon != SHOP_EMPTY && t->weapon != weapon) ++t;
  return 10u * t->price[kind][level];  // the end row holds the prices of every other weapon
}

bool SideStory() { return g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY; }

}  // namespace

void ShopStockReset() {
  ShopStock& s = g_ShopStock;
  std::memset(&s, 0, sizeof s);
  // The memset leaves every id at 0, which the searches would take for a real entry, so both lists
  // must be marked empty after it.
  for (ShopItemEntry& e : s.items) e.id = SHOP_EMPTY;
  for (ShopUpgradeEntry& e : s.upgrades) e.weapon = SHOP_EMPTY;
  s.rapport = 50;
  // The binding goes too: a caller with its own parameters, prices or stock must call ShopBegin
  // again.
  g_shop = WorkingRecord{};
}

// The buffer must have room for ShopStockSize() bytes. Rapport, visit state and discount are
// copied along with the lists.
void ShopStockSave(void* out) { std::memcpy(out, &g_ShopStock, sizeof g_ShopStock); }

void ShopStockLoad(const void* in) { std::memcpy(&g_ShopStock, in, sizeof g_ShopStock); }

uint32_t ShopStockSize() { return sizeof(ShopStock); }

void ShopStockAddItems(ShopStock* stock, const ShopItemRow* list, int mode) {
  if (!stock || !list) return;
  if (mode == SHOP_ADD_ROOM && g_SystemWork->game.playthroughCount != 0) list = kItemsLaterPlay;
  // Clearing first leaves only the entries made by this call marked new; an entry that is merely
  // topped up is not marked.
  if (mode != SHOP_ADD_KEEP_NEW) {
    for (ShopItemEntry& e : stock->items) e.isNew = 0;
  }
  for (const ShopItemRow* r = list; r->id != SHOP_EMPTY; ++r) {
    if (ShopItemEntry* e = FindItem(stock, r->id)) {
      e->count = CountRule(r->id, e->count, r->count);
      continue;
    }
    // Tested after the search, so from difficulty 6 up the item is not added, yet a stock that
    // already lists it still gets the count.
    if (r->id == kItemSpecial && g_SystemWork->game.difficultyMode >= 6) continue;
    ShopItemEntry* e = FirstFreeItem(stock);
    // Goes on instead of stopping, because later rows may still top up entries that exist.
    if (!e) continue;  // no entry left: the row is dropped
    e->id = r->id;
    e->count = CountRule(r->id, 0, r->count);
    e->isNew = 1;
  }
}

void ShopStockRaiseLevels(ShopStock* stock, const ShopUpgradeRow* list, int mode) {
  if (!stock || !list) return;
  // On a later playthrough a room raises nothing, and the new flags of earlier entries stay, as
  // this returns before they are cleared.
  if (mode == SHOP_ADD_ROOM && g_SystemWork->game.playthroughCount != 0) return;
  if (mode != SHOP_ADD_KEEP_NEW) {
    for (ShopUpgradeEntry& e : stock->upgrades) e.isNew = 0;
  }
  for (const ShopUpgradeRow* r = list; r->weapon != SHOP_EMPTY; ++r) {
    if (ShopUpgradeEntry* e = FindUpgrade(stock, r->weapon)) {
      for (int k = 0; k < SHOP_UPGRADE_KINDS; ++k) {
        // Levels only go up: {2, 1, 1, 1} met by a row of {1, 3, 1, 1} becomes {2, 3, 1, 1} and is
        // marked new.
        if (e->levels[k] < r->levels[k]) {
          e->levels[k] = r->levels[k];
          e->isNew = 1;
        }
      }
      continue;
    }
    ShopUpgradeEntry* e = FirstFreeUpgrade(stock);
    if (!e) continue;
    e->weapon = r->weapon;
    std::memcpy(e->levels, r->levels, sizeof e->levels);
    e->isNew = 1;
  }
}

void ShopFlagSet(uint32_t n) { FlagWordsSet(g_SystemWork->game.shopFlags, 16, n); }

void ShopFlagClear(uint32_t n) { FlagWordsClear(g_SystemWork->game.shopFlags, 16, n); }

int ShopFlagTest(uint32_t n) { return FlagWordsTest(g_SystemWork->game.shopFlags, 16, n); }

// ---- Working record ------------------------------------------------------------------------------

void ShopBegin(const ShopMerchantParams* params, const ShopPriceLists* prices, ShopStock* stock) {
  // Only the pointers are kept, so the data passed in must stay alive until the next ShopBegin or
  // ShopStockReset.
  g_shop.params = params ? params : &kParams;
  g_shop.prices = prices ? prices : &kPrices;
  g_shop.stock = stock ? stock : &g_ShopStock;
}

const ShopMerchantParams* ShopDefaultParams() { return &kParams; }
const ShopPriceLists* ShopDefaultPrices() { return &kPrices; }

ShopItemEntry* ShopFindItem(int id) { return FindItem(Stock(), id); }

void ShopAddBought(int id, int n) {
  ShopStock* s = Stock();
  if (ShopItemEntry* e = FindItem(s, id)) {
    e->count = CountRule(id, e->count, n);
    return;
  }
  if (RtMenuPortGet().ItemClassGet(id) != 1) return;
  if (ShopItemEntry* e = FirstFreeItem(s)) {
    e->id = static_cast<int16_t>(id);
    e->count = CountRule(id, 0, n);
  }
}

// All or nothing: with fewer than n in stock the count stays as it was.
bool ShopTake(int id, int n) {
  ShopItemEntry* e = FindItem(Stock(), id);
  if (!e || e->count < n) return false;
  e->count = static_cast<int16_t>(e->count - n);
  return true;
}

bool ShopHasAtLeast(int id, int n) {
  const ShopItemEntry* e = FindItem(Stock(), id);
  return e && e->count >= n;
}

bool ShopItemIsNew(int id) {
  const ShopItemEntry* e = FindItem(Stock(), id);
  return e && e->isNew;
}

bool ShopAnyItemNew() {
  for (const ShopItemEntry& e : Stock()->items) {
    if (e.id == SHOP_EMPTY) break;
    if (e.isNew) return true;
  }
  return false;
}

ShopUpgradeEntry* ShopUpgradeFor(int weapon) {
  ShopStock* s = Stock();
  // An upgrade entry may exist before its weapon is on sale; until then the result is null.
  return WeaponInItems(s, weapon) ? FindUpgrade(s, weapon) : nullptr;
}

bool ShopAnyUpgradeNew() {
  ShopStock* s = Stock();
  for (const ShopUpgradeEntry& e : s->upgrades) {
    if (e.weapon == SHOP_EMPTY) break;
    if (e.isNew && WeaponInItems(s, e.weapon)) return true;
  }
  return false;
}

int ShopLevelAllowed(int weapon, int kind) {
  const ShopUpgradeEntry* e = FindUpgrade(Stock(), weapon);
  // A weapon without an entry is held at level 1, so ShopUpgradePrice gives 0 for its level 2.
  if (!e || kind < 0 || kind >= SHOP_UPGRADE_KINDS) return 1;
  return e->levels[kind];
}

bool ShopCanUpgrade(int weapon) {
  for (int k = 0; k < SHOP_UPGRADE_KINDS; ++k) {
    if (RtMenuPortGet().WeaponLevelGet(weapon, k) < ShopLevelAllowed(weapon, k)) return true;
  }
  return false;
}

uint32_t ShopUpgradePrice(int weapon, int kind, int level) {
  if (level > ShopLevelAllowed(weapon, kind)) return 0;
  return RawUpgradePrice(weapon, kind, level);
}

namespace {

// The price of n of one item, without its companion.
uint64_t ItemBuyPrice(int id, int n) {
  // The ids singled out here have fixed prices that ignore n. Of these only id 83 takes the
  // discount: 300000 at 20 percent off is 240000.
  if (id == kItemTreasureA || id == kItemTreasureB) return 1000000;
  if (id == kItemKey) return Discounted(300000);
  if (id == kItemRare && g_SystemWork->game.difficultyMode < 5) return 12000;
  return Discounted(Times(n, ListPrice(Prices().buy, id)));
}

// The item's class decides the share of the sell-list price that is paid. Two of id 45 have a base
// of 2 x 87 x 10 = 1740, which pays 870, 1740 or 1566 by class.
uint64_t SellPrice(int id, int n) {
  const uint64_t base = Times(n, ListPrice(Prices().sell, id));
  const int cls = RtMenuPortGet().ItemClassGet(id);
  if (cls == 1 || cls == 2 || cls == 3 || cls == 6 || cls == 9 || id == kItemSpecial) return base / 2;
  if (cls == 5 || cls == 12) return base;
  return base * 9 / 10;
}

}  // namespace

uint32_t ShopBuyPrice(int id, int n) {
  uint64_t price = ItemBuyPrice(id, n);
  if (id == kItemTreasureA || id == kItemTreasureB || id == kItemKey) return Saturate(price);
  // The companion is priced on its own: a companion that names the weapon back adds nothing more.
  if (RtMenuPortGet().ItemClassGet(id) == 1 && n == 1) {
    // A negative id means that there is no companion.
    const int companion = RtMenuPortGet().WeaponCompanionItem(id);
    if (companion >= 0 && companion != id) price += ItemBuyPrice(companion, 1);
  }
  return Saturate(price);
}

uint32_t ShopSellPrice(int id, int n) { return Saturate(SellPrice(id, n)); }

bool ShopBuy(int id, int n, uint32_t* money) {
  // Priced before anything changes, because the discount that goes into it is cleared below. A
  // refused purchase leaves money, stock and rapport untouched.
  const uint32_t price = ShopBuyPrice(id, n);
  if (!money || *money < price) return false;
  *money -= price;
  ShopTake(id, n);
  if (RtMenuPortGet().ItemClassGet(id) == 1) {
    const int companion = RtMenuPortGet().WeaponCompanionItem(id);
    if (companion >= 0 && companion != id) ShopTake(companion, 1);
  }
  if (id == kWeaponPairedItem) ShopFlagSet(kShopFlagPairedBought);
  const ShopMerchantParams& p = Params();
  // With the game's own parameters a price below 250000 adds 1 to the rapport and one from 250000
  // up adds 2.
  const int change = static_cast<double>(price) * 0.02 < p.rapportThreshold ? p.changeSmall : p.changeLarge;
  ShopStock* s = Stock();
  s->rapport = static_cast<uint8_t>(Clamp100(s->rapport + change));
  s->discount = 0;
  return true;
}

int ShopMerchantMood() {
  // The result indexes moodChance and moodDiscount, so it must stay within 0 ... 2. A fresh stock
  // with rapport 50 gives 1.
  const int r = Stock()->rapport;
  return r < 30 ? 0 : (r < 70 ? 1 : 2);
}

uint32_t ShopSaleValue(const ShopCarriedItem& item, int n) {
  if (item.id == kItemTreasureA || item.id == kItemTreasureB) return 500000;
  if (item.id == kItemKey) return 150000;
  uint64_t value = SellPrice(item.id, n);
  if (RtMenuPortGet().ItemClassGet(item.id) == 1 && n == 1) {
    const int companion = RtMenuPortGet().WeaponCompanionItem(item.id);
    // Loaded rounds are paid for at their own sell price, except in weapons 55 and 65.
    if (companion >= 0 && item.id != kWeaponNoAmmoSaleA && item.id != kWeaponNoAmmoSaleB && item.loaded > 0) {
      value += SellPrice(companion, item.loaded);
    }
    if (!SideStory()) {
      for (int k = 0; k < SHOP_UPGRADE_KINDS; ++k) {
        const int level = RtMenuPortGet().WeaponLevelGet(item.id, k);
        // Half the price of each level gained above the first is paid back. Weapon 33 with kind 0
        // at level 4 adds 2000 + 4000 + 7500 = 13500 by the game's own table.
        for (int l = 2; l <= level && l < SHOP_UPGRADE_LEVELS; ++l) value += RawUpgradePrice(item.id, k, l) / 2;
      }
    }
  }
  return Saturate(value);
}

void ShopSell(const ShopCarriedItem& item, int n, uint32_t* money) {
  // Summed in 64 bits so that a full purse stops at the largest u32 instead of wrapping. With null
  // money the goods still enter the stock.
  if (money) *money = Saturate(uint64_t{*money} + ShopSaleValue(item, n));
  ShopAddBought(item.id, n);
  if (RtMenuPortGet().ItemClassGet(item.id) == 1) {
    const int companion = RtMenuPortGet().WeaponCompanionItem(item.id);
    if (companion >= 0 && item.loaded > 0) ShopAddBought(companion, item.loaded);
  }
  ShopStock* s = Stock();
  s->rapport = static_cast<uint8_t>(Clamp100(s->rapport + Params().saleChange));
}

void ShopOpening(float random) {
  ShopStock* s = Stock();
  const ShopMerchantParams& p = Params();
  // Lowered before the mood is read, so a rapport of 75 counts as 65 and gives mood 1, not 2.
  s->rapport = static_cast<uint8_t>(Clamp100(s->rapport - 10));
  s->byte771 = 0;
  if (s->visited == 0) {
    s->discount = p.firstVisitDiscount;
    s->visited = 1;
    return;
  }
  const int mood = ShopMerchantMood();
  // A draw that fails leaves an unspent discount from an earlier visit standing.
  if (random <= p.moodChance[mood] / 100.0f) s->discount = p.moodDiscount[mood];
}

// The random value is a multiple of 1/256 below 1. For a 25 percent chance the bytes 0 ... 64
// succeed, as the comparison includes equality.
void ShopOpen() { ShopOpening(static_cast<float>(MathRand() & 0xFF) / 256.0f); }
