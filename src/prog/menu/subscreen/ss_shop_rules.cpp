// The shop screen's rules over the runtime's shop stock: the three lists, the merchant's lines, the
// available counts, the stat levels and values the panels show, and the tune-up's limits.
#include <cmath>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/subscreen/ss_shop.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

namespace {

// The position in the table is the line's index, so a row inserted in the middle would shift the
// lines after it. A -1 marks a number the line does not have.
constexpr ShopLine kLines[SHOP_LINES] = {
    {19, 185}, {20, 182}, {21, -1}, {22, -1},  {23, -1},  {-1, 186}, {11, 183}, {24, 181}, {-1, 180}, {-1, 187},
    {12, 183}, {25, 188}, {26, 189}, {27, 190}, {28, 191}, {29, 192}, {30, -1},  {31, 193}, {32, 194}, {10, 184},
    {13, -1},  {-1, 180}, {-1, 187}, {14, 183}, {10, 184}, {-1, 180}, {63, 185}, {65, 185}, {66, 185},
};
// Items held singly in the shop's offer: one when the player does not hold it.
constexpr uint16_t kSingles[] = {0x38, 0x35, 0x6D};
constexpr uint16_t kCaseItemFirst = 124, kCaseItemLast = 127;
constexpr uint16_t kCostumeItem = 0xFE, kFirstAid = 5;
constexpr uint16_t kDefaultsA = 0x34, kDefaultsB = 0x53, kDefaultsC = 0x40;
constexpr uint32_t kProgressDefaultsC = 48;
struct Preset {
  uint16_t item;
  uint8_t levels[SHOP_STATS];
};
// Starting levels for side story weapons that the player does not hold, in stat order;
// ShopLevelsOf reads them.
constexpr Preset kPresets[] = {{0x30, {6, 1, 2, 3}}, {0x2F, {6, 1, 2, 2}}, {0x47, {3, 1, 1, 4}},
                               {0x53, {7, 1, 1, 7}}, {0x27, {3, 3, 2, 3}}};
constexpr uint8_t kSellable[] = {ITEM_CLASS_FIREARM, ITEM_CLASS_AMMO, ITEM_CLASS_EXPENDABLE, ITEM_CLASS_VALUABLE,
                                 ITEM_CLASS_RECOVERY, ITEM_CLASS_ATTACHMENT, ITEM_CLASS_GEM};

bool Held(uint16_t item) { return ItemCount(item) > 0; }

// The case the player has: the largest case item held, the small case without one.
int HeldCaseSize() {
  // The ids are walked upwards and the last one held wins: with 124 and 126 held the result is 2.
  // Holding none gives 0, the same as holding 124.
  int size = 0;
  for (uint16_t id = kCaseItemFirst; id <= kCaseItemLast; ++id)
    if (Held(id)) size = id - kCaseItemFirst;
  return size;
}

// The class must be listed, and one piece must also bring money by its sell price or its sale
// value; an item worth nothing by both stays off the list.
bool Sellable(const ItemEntry& e) {
  const uint8_t cls = ItemGetClass(e.id);
  for (uint8_t s : kSellable)
    if (s == cls) return ShopSellPrice(e.id, 1) > 0 || ShopSaleValue({static_cast<int16_t>(e.id), 1, 0}, 1) > 0;
  return false;
}

}  // namespace

ShopLine ShopLineOf(int index) { return index >= 0 && index < SHOP_LINES ? kLines[index] : ShopLine{-1, -1}; }

// Rebuilds the three lists from nothing. Sell and tune lines keep pointers to inventory entries,
// so the lists have to be refreshed after the inventory changes.
void ShopListsRefresh(ShopLists* l) {
  *l = ShopLists{};
  const uint8_t owner = g_ItemInventory.owner;
  auto add = [l](int list, ItemEntry* entry, uint16_t item) {
    // Lines beyond SHOP_LIST_MAX are dropped silently.
    if (l->count[list] < SHOP_LIST_MAX) l->lines[list][l->count[list]++] = ShopListLine{entry, item};
  };
  for (uint32_t slot = 0; slot < ITEM_SLOTS; ++slot) {
    ItemEntry* e = ItemEntryAt(slot);
    if (ItemEntryPresent(e) && e->owner == owner && Sellable(*e)) add(SHOP_LIST_SELL, e, e->id);
  }
  for (const ShopItemEntry& s : g_ShopStock.items) {
    // The first empty row ends the stock, so its items have to be packed at the front to be
    // listed.
    if (s.id == SHOP_EMPTY) break;
    add(SHOP_LIST_BUY, nullptr, static_cast<uint16_t>(s.id));
  }
  for (int row = 0; row < WEAPON_SPEC_ROWS; ++row) {
    const uint16_t weapon = kWeaponSpec[row].item;
    bool seen = false;
    // The spec table can hold several rows for one weapon; looking back over the earlier rows lets
    // the weapon through on its first row alone.
    for (int k = 0; k < row; ++k) seen = seen || kWeaponSpec[k].item == weapon;
    if (seen || !ShopUpgradeFor(weapon)) continue;
    bool any = false;
    for (uint32_t slot = 0; slot < ITEM_SLOTS; ++slot) {
      ItemEntry* e = ItemEntryAt(slot);
      if (!ItemEntryPresent(e) || e->owner != owner || e->id != weapon) continue;
      // Levels belong to the entry, so two held copies of a weapon give two lines.
      add(SHOP_LIST_TUNE, e, weapon);
      any = true;
    }
    // A weapon with upgrades that is not held still gets one line, with a null entry that the
    // tuning functions answer with false.
    if (!any) add(SHOP_LIST_TUNE, nullptr, weapon);
  }
}

int ShopAvailable(uint16_t item) {
  const uint8_t cls = ItemGetClass(item);
  const ShopItemEntry* stock = ShopFindItem(item);
  const int stocked = stock ? stock->count : 0;
  // Only the next case up is offered: with 125 held the size is 1 and 126 is available, while 127
  // is not. With 127 held there is nothing left to offer.
  if (item >= kCaseItemFirst + 1 && item <= kCaseItemLast) return item == kCaseItemFirst + HeldCaseSize() + 1 ? 1 : 0;
  if (item == kCostumeItem) return g_SystemWork->game.difficultyMode > 5 || Held(item) ? 0 : 1;
  bool single = cls == ITEM_CLASS_FIREARM || cls == ITEM_CLASS_ATTACHMENT;
  for (uint16_t s : kSingles) single = single || s == item;
  if (single) return Held(item) ? 0 : 1;
  // On the two lowest difficulty values one is available whatever count the stock holds.
  if (item == kFirstAid && g_SystemWork->game.difficultyMode <= 1) return 1;
  return static_cast<int16_t>(stocked);
}

int ShopPerPurchase(uint16_t) { return 1; }

int ShopSellMax(const ItemEntry* e) {
  if (!e) return 0;
  // A firearm is sold singly because a line stands for one weapon with its own levels; other items
  // can go up to the count held under their id.
  return ItemGetClass(e->id) == ITEM_CLASS_FIREARM ? 1 : static_cast<int>(ItemCount(e->id));
}

void ShopLevelsOf(const ShopListLine& line, uint8_t levels[SHOP_STATS]) {
  if (line.entry) {
    for (int s = 0; s < SHOP_STATS; ++s) levels[s] = static_cast<uint8_t>(ItemEntryLevel(line.entry, s));
    return;
  }
  // A line without an entry shows a new weapon: level 1 in each stat unless a rule below replaces
  // it.
  for (int s = 0; s < SHOP_STATS; ++s) levels[s] = 1;
  if (g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY) {
    for (const Preset& p : kPresets)
      if (p.item == line.item)
        for (int s = 0; s < SHOP_STATS; ++s) levels[s] = p.levels[s];
    // The main game's defaults are skipped in the side story, so weapon 0x34, which has no preset,
    // stays at level 1 there.
    return;
  }
  if (line.item == kDefaultsA || line.item == kDefaultsB) {
    const uint8_t d[SHOP_STATS] = {7, 1, 1, 7};
    for (int s = 0; s < SHOP_STATS; ++s) levels[s] = d[s];
  } else if (line.item == kDefaultsC) {
    levels[0] = GameProgressFlagTest(kProgressDefaultsC) ? 2 : 1;
  }
}

// Needs each stat exactly at its ordinary maximum and at least one stat allowed beyond it. With
// maxima of 3 and one stat allowed 4, levels 3,3,3,3 open it, while 3,3,2,3 or 4,3,3,3 do not.
bool ShopSpecialOpen(const ItemEntry* e) {
  if (!e) return false;
  bool offered = false;
  for (int s = 0; s < SHOP_STATS; ++s) {
    offered = offered || ShopLevelAllowed(e->id, s) > WeaponUpgradeMax(e->id, s);
    if (ItemEntryLevel(e, s) != WeaponUpgradeMax(e->id, s)) return false;
  }
  return offered;
}

bool ShopCanTune(const ItemEntry* e) {
  if (!e) return false;
  bool offered = false;
  for (int s = 0; s < SHOP_STATS; ++s) offered = offered || ShopLevelAllowed(e->id, s) > WeaponUpgradeMax(e->id, s);
  // While a step beyond the maximum is on offer, the weapon can be tuned until one of its levels
  // passes that maximum, which shows that the special step has been taken.
  if (offered) {
    for (int s = 0; s < SHOP_STATS; ++s)
      if (ItemEntryLevel(e, s) > WeaponUpgradeMax(e->id, s)) return false;
    return true;
  }
  for (int s = 0; s < SHOP_STATS; ++s)
    if (ItemEntryLevel(e, s) < ShopLevelAllowed(e->id, s)) return true;
  return false;
}

uint32_t ShopSpecialPrice(uint16_t weapon) {
  uint32_t price = 0;
  for (int s = 0; s < SHOP_STATS; ++s) {
    const int limit = ShopLevelAllowed(weapon, s);
    // Stats without a step beyond their maximum add nothing, so a weapon with no special offer
    // costs 0.
    if (limit > WeaponUpgradeMax(weapon, s)) price += ShopUpgradePrice(weapon, s, limit);
  }
  return price;
}

// Gives whole numbers for the digit elements: a firepower of 2.5 becomes 25 and an interval of
// 1.25 becomes 125. The added 0.5 rounds, since the cast alone would cut a product that lands just
// below the whole number.
int ShopStatValue(uint16_t item, int stat, int level) {
  switch (stat) {
    case 0: return static_cast<int>(WeaponStatFirepower(item, level) * 10.0f + 0.5f);
    case 1: return static_cast<int>(WeaponStatFireInterval(item, level) * 100.0f + 0.5f);
    case 2: return static_cast<int>(WeaponStatReloadTime(item, level) * 100.0f + 0.5f);
    default: return static_cast<int>(WeaponStatCapacity(item, level));
  }
}

void ShopStatDigits(int stat, int value, int digits[3]) {
  enum : int { DASH = 13, HIDDEN = -1 };
  if (value == 0x8000) {
    digits[0] = digits[1] = digits[2] = DASH;
    return;
  }
  // The ones digit comes first and only three are kept, so 1234 would give 4, 3, 2.
  for (int k = 0, v = value; k < 3; ++k, v /= 10) digits[k] = v % 10;
  if (stat == 0) {
    // Firepower 25 becomes 5, 2, hidden. The two times keep their zeros: 90 gives 0, 9, 0.
    if (digits[2] == 0) digits[2] = HIDDEN;
  } else if (stat == 3) {
    // Capacity hides its leading zeros, the ones digit too when it is 0.
    bool leading = true;
    // Runs from the hundreds down, so a zero after a shown digit stays: 8 leaves one digit, and 10
    // keeps its 0 behind the 1.
    for (int k = 2; k >= 0; --k) {
      if (leading && digits[k] == 0) digits[k] = HIDDEN;
      else leading = false;
    }
  }
}

// 9999 still gives 6; 10000 gives 7.
int ShopSellOfferLine(uint32_t price) { return price > 9999 ? 7 : 6; }
