#include "prog/runtime/card/shop_stock.h"

#include <cstring>

#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/services/svc_scenario.h"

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
// Room 270's pairs: the first added once (done flag), the third after a later flag.
constexpr uint32_t kShopFlagRoom270Done = 1;
constexpr uint32_t kShopFlagRoom270Late = 4;
constexpr uint32_t kShopFlagRoom270LateDone = 5;
constexpr uint32_t kOptionSideStoryExtra = 0x20000;
constexpr uint32_t kOptionExtraA = 0x20000000;
constexpr uint32_t kOptionExtraB = 0x10000000;
constexpr uint32_t kOptionExtraC = 0x40000;

const ShopItemQueries kGameQueries = {&ItemClassGet, &WeaponLevelGet, &WeaponCompanionItem};
const ShopItemQueries* g_queries = &kGameQueries;

struct WorkingRecord {
  const ShopMerchantParams* params = nullptr;
  const ShopPriceLists* prices = nullptr;
  ShopStock* stock = nullptr;
};
WorkingRecord g_shop;

// ---- Game data -----------------------------------------------------------------------------------

constexpr ShopItemRow I(int16_t id, int16_t count) { return {id, count, {}}; }
constexpr ShopUpgradeRow U(int16_t weapon, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return {weapon, {a, b, c, d}, {}};
}
constexpr ShopItemRow kItemEnd = {SHOP_EMPTY, 0, {}};
constexpr ShopUpgradeRow kUpgradeEnd = {SHOP_EMPTY, {}, {}};

const ShopItemRow kItemsStage1A[] = {I(33, 1), I(34, 100), I(40, 1), I(41, 50), I(90, 3), kItemEnd};
const ShopItemRow kItemsStage1B[] = {I(35, 1), I(36, 60), I(91, 2), kItemEnd};
const ShopItemRow kItemsStage2A[] = {I(42, 1), I(43, 40), I(92, 2), I(kItemKey, 1), kItemEnd};
const ShopItemRow kItemsStage2B[] = {I(44, 1), I(45, 30), I(93, 2), kItemEnd};
const ShopItemRow kItemsStage3A[] = {I(46, 1), I(47, 20), I(kItemRare, 1), kItemEnd};
const ShopItemRow kItemsStage3B[] = {I(48, 1), I(49, 10), I(kItemSpecial, 1), kItemEnd};
const ShopItemRow kItemsRoom270A[] = {I(37, 1), I(38, 80), kItemEnd};
const ShopItemRow kItemsRoom270B[] = {I(39, 1), I(38, 40), kItemEnd};
const ShopItemRow kItemsRoom270Late[] = {I(kItemTreasureA, 1), kItemEnd};
const ShopItemRow kItemsLaterPlay[] = {I(33, 1), I(34, 200), I(42, 1), I(43, 80), I(90, 5), kItemEnd};
const ShopItemRow kItemsSideStory[] = {I(50, 1), I(51, 60), I(94, 3), kItemEnd};
const ShopItemRow kItemsSideStoryExtra[] = {I(kItemTreasureB, 1), kItemEnd};
const ShopItemRow kItemsExtraA[] = {I(56, 1), kItemEnd};
const ShopItemRow kItemsExtraB[] = {I(57, 1), kItemEnd};
const ShopItemRow kItemsExtraC[] = {I(58, 1), kItemEnd};

const ShopUpgradeRow kUpgradesStage1[] = {U(33, 2, 2, 2, 1), U(40, 2, 1, 2, 1), kUpgradeEnd};
const ShopUpgradeRow kUpgradesStage2[] = {U(33, 3, 3, 3, 2), U(42, 3, 2, 3, 2), kUpgradeEnd};
const ShopUpgradeRow kUpgradesStage3[] = {U(33, 5, 5, 5, 3), U(42, 5, 4, 5, 3), U(46, 4, 4, 4, 2), kUpgradeEnd};
const ShopUpgradeRow kUpgradesRoom270A[] = {U(37, 2, 2, 2, 1), kUpgradeEnd};
const ShopUpgradeRow kUpgradesRoom270B[] = {U(39, 2, 2, 2, 1), kUpgradeEnd};
const ShopUpgradeRow kUpgradesRoom270Late[] = {U(37, 3, 3, 3, 2), U(39, 3, 3, 3, 2), kUpgradeEnd};

struct RoomStock {
  uint16_t room;
  const ShopItemRow* items;
  const ShopUpgradeRow* upgrades;
};

const RoomStock kMainRooms[] = {
    {258, kItemsStage1A, kUpgradesStage1}, {260, kItemsStage1B, nullptr},
    {269, kItemsStage1B, kUpgradesStage1}, {271, kItemsStage1A, nullptr},
    {274, kItemsStage1B, kUpgradesStage1}, {514, kItemsStage2A, kUpgradesStage2},
    {516, kItemsStage2B, nullptr},         {523, kItemsStage2A, kUpgradesStage2},
    {527, kItemsStage2B, nullptr},         {529, kItemsStage2A, nullptr},
    {532, kItemsStage2B, kUpgradesStage2}, {544, kItemsStage2A, nullptr},
    {549, kItemsStage2B, kUpgradesStage2}, {551, kItemsStage2A, nullptr},
    {553, kItemsStage2B, nullptr},         {554, kItemsStage2A, kUpgradesStage2},
    {769, kItemsStage3A, kUpgradesStage3}, {773, kItemsStage3B, nullptr},
    {778, kItemsStage3A, kUpgradesStage3}, {786, kItemsStage3B, nullptr},
    {789, kItemsStage3A, nullptr},         {794, kItemsStage3B, kUpgradesStage3},
    {797, kItemsStage3A, nullptr},         {809, kItemsStage3B, kUpgradesStage3},
    {817, kItemsStage3A, kUpgradesStage3},
};
const uint16_t kSideStoryRooms[] = {1281, 1286, 1290, 1295, 1300, 1304};
constexpr uint16_t kRoom270 = 270;

// Prices by item id (x 10).
uint16_t g_buyPrices[256];
uint16_t g_sellPrices[256];
const ShopUpgradePrices kUpgradePrices[] = {
    {33, {{0, 0, 400, 800, 1500, 3000}, {0, 0, 300, 600, 1200, 2400}, {0, 0, 350, 700, 1400, 2800}, {0, 0, 500, 1000, 2000, 4000}}},
    {SHOP_EMPTY, {{0, 0, 500, 1000, 2000, 4000}, {0, 0, 400, 800, 1600, 3200}, {0, 0, 450, 900, 1800, 3600}, {0, 0, 600, 1200, 2400, 4800}}},
};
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
  const int cls = g_queries->itemClass(id);
  if (cls == 1 || cls == 9 || (cls == 3 && (id == kItemSingleA || id == kItemTreasureB))) return 1;
  const int sum = from + n;
  return static_cast<int16_t>(sum >= SHOP_COUNT_MAX ? SHOP_COUNT_MAX : (sum < 0 ? 0 : sum));
}

ShopItemEntry* FindItem(ShopStock* s, int id) {
  for (ShopItemEntry& e : s->items) {
    if (e.id == SHOP_EMPTY) return nullptr;
    if (e.id == id) return &e;
  }
  return nullptr;
}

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

bool WeaponInItems(ShopStock* s, int weapon) {
  if (FindItem(s, weapon)) return true;
  return weapon == kWeaponPaired && FindItem(s, kWeaponPairedItem);
}

ShopStock* Stock() { return g_shop.stock ? g_shop.stock : &g_ShopStock; }
const ShopMerchantParams& Params() { return g_shop.params ? *g_shop.params : kParams; }
const ShopPriceLists& Prices() { return g_shop.prices ? *g_shop.prices : kPrices; }

uint32_t ListPrice(const uint16_t* list, int id) {
  const ShopPriceLists& p = Prices();
  return list && id >= 0 && static_cast<uint32_t>(id) < p.items ? list[id] : 0;
}

// Prices are worked out in 64 bits and held at the largest u32, a price no purse reaches: n x list
// price x 10 x (100 - discount) does not fit 32 bits for large lists or counts.
uint32_t Saturate(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value); }

uint64_t Discounted(uint64_t price) {
  const uint32_t discount = Stock()->discount > 100 ? 100 : Stock()->discount;
  return price * (100u - discount) / 100u;
}

uint64_t Times(int n, uint32_t listPrice) { return static_cast<uint64_t>(n < 0 ? 0 : n) * listPrice * 10u; }

uint32_t RawUpgradePrice(int weapon, int kind, int level) {
  if (kind < 0 || kind >= SHOP_UPGRADE_KINDS || level < 0 || level >= SHOP_UPGRADE_LEVELS) return 0;
  const ShopUpgradePrices* t = Prices().upgrades;
  if (!t) return 0;
  while (t->weapon != SHOP_EMPTY && t->weapon != weapon) ++t;
  return 10u * t->price[kind][level];  // the end row holds the prices of every other weapon
}

bool SideStory() { return g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY; }

bool FirstEntry(uint16_t room) { return g_SystemWork->game.currentRoom == room && !RoomTestBit(room, 0); }

void AddRoomStock(const RoomStock& r, int mode) {
  if (r.upgrades) ShopStockRaiseLevels(&g_ShopStock, r.upgrades, mode);
  if (r.items) ShopStockAddItems(&g_ShopStock, r.items, mode);
}

}  // namespace

void ShopItemQueriesSet(const ShopItemQueries* queries) { g_queries = queries ? queries : &kGameQueries; }

void ShopStockReset() {
  ShopStock& s = g_ShopStock;
  std::memset(&s, 0, sizeof s);
  for (ShopItemEntry& e : s.items) e.id = SHOP_EMPTY;
  for (ShopUpgradeEntry& e : s.upgrades) e.weapon = SHOP_EMPTY;
  s.rapport = 50;
  g_shop = WorkingRecord{};
}

void ShopStockSave(void* out) { std::memcpy(out, &g_ShopStock, sizeof g_ShopStock); }

void ShopStockLoad(const void* in) { std::memcpy(&g_ShopStock, in, sizeof g_ShopStock); }

uint32_t ShopStockSize() { return sizeof(ShopStock); }

void ShopStockAddItems(ShopStock* stock, const ShopItemRow* list, int mode) {
  if (!stock || !list) return;
  if (mode == SHOP_ADD_ROOM && g_SystemWork->game.playthroughCount != 0) list = kItemsLaterPlay;
  if (mode != SHOP_ADD_KEEP_NEW) {
    for (ShopItemEntry& e : stock->items) e.isNew = 0;
  }
  for (const ShopItemRow* r = list; r->id != SHOP_EMPTY; ++r) {
    if (ShopItemEntry* e = FindItem(stock, r->id)) {
      e->count = CountRule(r->id, e->count, r->count);
      continue;
    }
    if (r->id == kItemSpecial && g_SystemWork->game.difficultyMode >= 6) continue;
    ShopItemEntry* e = FirstFreeItem(stock);
    if (!e) continue;  // no entry left: the row is dropped
    e->id = r->id;
    e->count = CountRule(r->id, 0, r->count);
    e->isNew = 1;
  }
}

void ShopStockRaiseLevels(ShopStock* stock, const ShopUpgradeRow* list, int mode) {
  if (!stock || !list) return;
  if (mode == SHOP_ADD_ROOM && g_SystemWork->game.playthroughCount != 0) return;
  if (mode != SHOP_ADD_KEEP_NEW) {
    for (ShopUpgradeEntry& e : stock->upgrades) e.isNew = 0;
  }
  for (const ShopUpgradeRow* r = list; r->weapon != SHOP_EMPTY; ++r) {
    if (ShopUpgradeEntry* e = FindUpgrade(stock, r->weapon)) {
      for (int k = 0; k < SHOP_UPGRADE_KINDS; ++k) {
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

void ShopStockRoomUpdate() {
  const SystemWorkGame& g = g_SystemWork->game;
  if (SideStory()) {
    for (uint16_t room : kSideStoryRooms) {
      if (FirstEntry(room)) ShopStockAddItems(&g_ShopStock, kItemsSideStory, SHOP_ADD_ROOM);
    }
    if (g.playthroughCount != 0 && (g_OptionWork->progressBits & kOptionSideStoryExtra)) {
      ShopStockAddItems(&g_ShopStock, kItemsSideStoryExtra, SHOP_ADD_PLAIN);
    }
    return;
  }
  for (const RoomStock& r : kMainRooms) {
    if (FirstEntry(r.room)) AddRoomStock(r, SHOP_ADD_ROOM);
  }
  if (g.currentRoom == kRoom270) {
    if (!ShopFlagTest(kShopFlagRoom270Done)) {
      const bool second = g_SystemWork->sysFlags & SYS_FLAG_MODE6;
      AddRoomStock({kRoom270, second ? kItemsRoom270B : kItemsRoom270A, second ? kUpgradesRoom270B : kUpgradesRoom270A},
                   SHOP_ADD_ROOM);
      ShopFlagSet(kShopFlagRoom270Done);
    }
    if (ShopFlagTest(kShopFlagRoom270Late) && !ShopFlagTest(kShopFlagRoom270LateDone)) {
      AddRoomStock({kRoom270, kItemsRoom270Late, kUpgradesRoom270Late}, SHOP_ADD_ROOM);
      ShopFlagSet(kShopFlagRoom270LateDone);
    }
  }
  if (g.playthroughCount != 0) {
    for (const RoomStock& r : kMainRooms) AddRoomStock(r, SHOP_ADD_PLAIN);
    const uint32_t bits = g_OptionWork->progressBits;
    if (bits & kOptionExtraA) ShopStockAddItems(&g_ShopStock, kItemsExtraA, SHOP_ADD_KEEP_NEW);
    if (bits & kOptionExtraB) ShopStockAddItems(&g_ShopStock, kItemsExtraB, SHOP_ADD_KEEP_NEW);
    if (bits & kOptionExtraC) ShopStockAddItems(&g_ShopStock, kItemsExtraC, SHOP_ADD_KEEP_NEW);
  }
}

void ShopFlagSet(uint32_t n) { FlagWordsSet(g_SystemWork->game.shopFlags, 16, n); }

int ShopFlagTest(uint32_t n) { return FlagWordsTest(g_SystemWork->game.shopFlags, 16, n); }

// ---- Working record ------------------------------------------------------------------------------

void ShopBegin(const ShopMerchantParams* params, const ShopPriceLists* prices, ShopStock* stock) {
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
  if (g_queries->itemClass(id) != 1) return;
  if (ShopItemEntry* e = FirstFreeItem(s)) {
    e->id = static_cast<int16_t>(id);
    e->count = CountRule(id, 0, n);
  }
}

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
  if (!e || kind < 0 || kind >= SHOP_UPGRADE_KINDS) return 1;
  return e->levels[kind];
}

bool ShopCanUpgrade(int weapon) {
  for (int k = 0; k < SHOP_UPGRADE_KINDS; ++k) {
    if (g_queries->weaponLevel(weapon, k) < ShopLevelAllowed(weapon, k)) return true;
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
  if (id == kItemTreasureA || id == kItemTreasureB) return 1000000;
  if (id == kItemKey) return Discounted(300000);
  if (id == kItemRare && g_SystemWork->game.difficultyMode < 5) return 12000;
  return Discounted(Times(n, ListPrice(Prices().buy, id)));
}

uint64_t SellPrice(int id, int n) {
  const uint64_t base = Times(n, ListPrice(Prices().sell, id));
  const int cls = g_queries->itemClass(id);
  if (cls == 1 || cls == 2 || cls == 3 || cls == 6 || cls == 9 || id == kItemSpecial) return base / 2;
  if (cls == 5 || cls == 12) return base;
  return base * 9 / 10;
}

}  // namespace

uint32_t ShopBuyPrice(int id, int n) {
  uint64_t price = ItemBuyPrice(id, n);
  if (id == kItemTreasureA || id == kItemTreasureB || id == kItemKey) return Saturate(price);
  // The companion is priced on its own: a companion that names the weapon back adds nothing more.
  if (g_queries->itemClass(id) == 1 && n == 1) {
    const int companion = g_queries->companion(id);
    if (companion >= 0 && companion != id) price += ItemBuyPrice(companion, 1);
  }
  return Saturate(price);
}

uint32_t ShopSellPrice(int id, int n) { return Saturate(SellPrice(id, n)); }

bool ShopBuy(int id, int n, uint32_t* money) {
  const uint32_t price = ShopBuyPrice(id, n);
  if (!money || *money < price) return false;
  *money -= price;
  ShopTake(id, n);
  if (g_queries->itemClass(id) == 1) {
    const int companion = g_queries->companion(id);
    if (companion >= 0 && companion != id) ShopTake(companion, 1);
  }
  if (id == kWeaponPairedItem) ShopFlagSet(kShopFlagPairedBought);
  const ShopMerchantParams& p = Params();
  const int change = static_cast<double>(price) * 0.02 < p.rapportThreshold ? p.changeSmall : p.changeLarge;
  ShopStock* s = Stock();
  s->rapport = static_cast<uint8_t>(Clamp100(s->rapport + change));
  s->discount = 0;
  return true;
}

int ShopMerchantMood() {
  const int r = Stock()->rapport;
  return r < 30 ? 0 : (r < 70 ? 1 : 2);
}

uint32_t ShopSaleValue(const ShopCarriedItem& item, int n) {
  if (item.id == kItemTreasureA || item.id == kItemTreasureB) return 500000;
  if (item.id == kItemKey) return 150000;
  uint64_t value = SellPrice(item.id, n);
  if (g_queries->itemClass(item.id) == 1 && n == 1) {
    const int companion = g_queries->companion(item.id);
    if (companion >= 0 && item.id != kWeaponNoAmmoSaleA && item.id != kWeaponNoAmmoSaleB && item.loaded > 0) {
      value += SellPrice(companion, item.loaded);
    }
    if (!SideStory()) {
      for (int k = 0; k < SHOP_UPGRADE_KINDS; ++k) {
        const int level = g_queries->weaponLevel(item.id, k);
        for (int l = 2; l <= level && l < SHOP_UPGRADE_LEVELS; ++l) value += RawUpgradePrice(item.id, k, l) / 2;
      }
    }
  }
  return Saturate(value);
}

void ShopSell(const ShopCarriedItem& item, int n, uint32_t* money) {
  if (money) *money = Saturate(uint64_t{*money} + ShopSaleValue(item, n));
  ShopAddBought(item.id, n);
  if (g_queries->itemClass(item.id) == 1) {
    const int companion = g_queries->companion(item.id);
    if (companion >= 0 && item.loaded > 0) ShopAddBought(companion, item.loaded);
  }
  ShopStock* s = Stock();
  s->rapport = static_cast<uint8_t>(Clamp100(s->rapport + Params().saleChange));
}

void ShopOpening(float random) {
  ShopStock* s = Stock();
  const ShopMerchantParams& p = Params();
  s->rapport = static_cast<uint8_t>(Clamp100(s->rapport - 10));
  s->byte771 = 0;
  if (s->visited == 0) {
    s->discount = p.firstVisitDiscount;
    s->visited = 1;
    return;
  }
  const int mood = ShopMerchantMood();
  if (random <= p.moodChance[mood] / 100.0f) s->discount = p.moodDiscount[mood];
}

void ShopOpen() { ShopOpening(static_cast<float>(MathRand() & 0xFF) / 256.0f); }
