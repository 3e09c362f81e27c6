/*
 * Answers questions about an item id by searching constant tables from the top and taking the
 * first row that matches. Class, amount and limit come from a table built once on first use, over
 * which ItemGetParam lays the ammunition figures of the current difficulty mode at every call.
 * Weapon questions go through kWeaponSpec, which turns an item into a weapon number; kStats is
 * then searched by that number, so items sharing a number share their figures. A failed lookup
 * answers with a marker value (255, ITEM_NO_ID, null, 0 or level 1, depending on the function),
 * which callers have to tell from a real result.
 */
#include "prog/menu/item/item_param.h"

#include <array>
#include <initializer_list>

#include "prog/runtime/memory/work.h"

namespace {

// Both ends belong to the range, so a single id is written {3, 3}. The last id must stay below
// ITEM_IDS, because the fill loop indexes rows unchecked.
struct ClassRange {
  uint16_t first, last;
};

// The range lists point at arrays that live only as long as the constructor's local table, so a
// ClassList must not be kept beyond it.
struct ClassList {
  uint8_t itemClass;
  uint8_t amount;
  uint16_t limit;
  std::initializer_list<ClassRange> ids;
};

// Every id outside these lists (and outside 0 to 271) is a key item.
struct ParamTable {
  // The ammunition ids are in none of the lists below and keep the key item default here;
  // ItemGetParam replaces it from kAmmo. Reading rows directly would therefore report ammunition
  // as key items.
  std::array<ItemParam, ITEM_IDS> rows{};
  ParamTable() {
    for (auto& r : rows) r = {ITEM_CLASS_KEY, 1, 1};
    const ClassList lists[] = {
        {ITEM_CLASS_FIREARM, 0, 0, {{3, 3}, {16, 16}, {33, 33}, {35, 42}, {44, 48}, {50, 50}, {52, 52}, {54, 55},
                                    {62, 62}, {64, 65}, {71, 71}, {81, 83}, {107, 108}, {148, 148}, {153, 153},
                                    {171, 171}}},
        // Ammunition: the modes 2 and 3 values; the other modes in AmmoParam.
        {ITEM_CLASS_EXPENDABLE, 1, 1, {{1, 2}, {14, 14}, {23, 23}, {53, 53}, {56, 56}, {109, 109}}},
        {ITEM_CLASS_VALUABLE, 1, 999, {{88, 94}, {98, 104}, {112, 112}, {137, 138}, {143, 145}, {147, 147}, {150, 150},
                                       {152, 152}, {154, 159}, {184, 184}, {188, 194}, {198, 198}, {202, 209},
                                       {213, 219}}},
        {ITEM_CLASS_VALUABLE, 1, 1, {{162, 162}}},
        {ITEM_CLASS_RECOVERY, 1, 1, {{5, 6}, {8, 10}, {18, 22}, {25, 25}, {28, 28}, {149, 149}, {151, 151}, {168, 168}}},
        {ITEM_CLASS_INSTANT, 5, 999, {{113, 113}}},
        {ITEM_CLASS_INSTANT, 30, 999, {{115, 115}, {117, 117}, {120, 121}}},
        {ITEM_CLASS_ATTACHMENT, 0, 0, {{34, 34}, {63, 63}, {66, 69}, {170, 170}, {197, 197}}},
        {ITEM_CLASS_DOCUMENT, 1, 1, {{72, 80}, {172, 183}, {244, 253}, {262, 266}}},
        {ITEM_CLASS_SINGLE, 1, 1, {{84, 85}, {124, 127}, {169, 169}, {254, 254}, {267, 271}}},
        {ITEM_CLASS_GEM, 1, 999, {{86, 87}, {95, 97}, {119, 119}, {161, 161}, {185, 187}, {199, 201}, {210, 212}}},
        {ITEM_CLASS_COLLECTIBLE, 1, 1, {{220, 243}}},
        {ITEM_CLASS_SINGLE_B, 1, 1, {{12, 12}}},
    };
    // Writes over the defaults, so an id put into two lists would take the values of the later
    // one.
    for (const ClassList& list : lists)
      for (const ClassRange& r : list.ids)
        for (uint16_t id = r.first; id <= r.last; ++id) rows[id] = {list.itemClass, list.amount, list.limit};
  }
};

// Built at the first call, not at program start, so it is ready even for a caller that runs during
// static initialisation.
const ParamTable& Params() {
  static const ParamTable table;
  return table;
}

// Ammunition by difficulty column: mode 1 or lower, modes 2 and 3, above 3 (amount, limit).
struct AmmoRow {
  uint16_t id;
  uint8_t amount[3];
  uint16_t limit[3];
};
// Each row holds three amounts, then three limits, both indexed by ModeColumn. Id 24 in mode 5
// uses column 2: a pickup of 10 and a limit of 15; in mode 1 it is 20 and 50.
constexpr AmmoRow kAmmo[] = {
    {0, {10, 5, 5}, {20, 10, 10}},       {4, {20, 10, 10}, {150, 50, 50}},   {7, {10, 5, 5}, {20, 20, 10}},
    {17, {10, 5, 5}, {40, 20, 20}},      {114, {10, 5, 5}, {40, 20, 20}},    {24, {20, 10, 10}, {50, 25, 15}},
    {26, {20, 10, 10}, {20, 10, 10}},    {32, {100, 50, 50}, {200, 100, 100}}, {106, {100, 50, 50}, {200, 100, 100}},
    {70, {2, 1, 1}, {10, 10, 5}},
};

int ModeColumn(uint8_t mode) { return mode <= 1 ? 0 : mode <= 3 ? 1 : 2; }

// Doubling this value in 16 bits would wrap to 0, which is why WeaponSpecParam leaves it out of
// the easy-mode doubling.
constexpr uint16_t U = WEAPON_UNLIMITED;

}  // namespace

// Row order matters where items share a number and variant: 48 and 62 are both number 11, variant
// 0, and WeaponItemFromNumber returns 48 because it stands first. Each item has one row only. The
// empty hand has a row too, with number 0, so looking it up succeeds.
const WeaponSpec kWeaponSpec[WEAPON_SPEC_ROWS] = {
    {35, 0, 2, 0, 0, 4, {10, 13, 16, 19, 22, 25, 0}},       {36, 0, 2, 1, 0, 4, {10, 13, 16, 19, 22, 25, 0}},
    {37, 0, 3, 0, 0, 4, {8, 10, 12, 15, 18, 22, 0}},        {38, 0, 3, 2, 0, 4, {8, 10, 12, 15, 18, 22, 0}},
    {3, 0, 17, 0, 0, 4, {15, 18, 21, 24, 27, 30, 100}},     {33, 0, 1, 0, 0, 4, {10, 13, 16, 20, 24, 28, 0}},
    {64, 0, 1, 0, 0, 4, {10, 13, 16, 20, 24, 28, 0}},       {39, 0, 4, 0, 0, 4, {15, 18, 21, 25, 30, 35, 0}},
    {41, 0, 5, 0, 0, 0, {6, 8, 10, 12, 0, 0, 0}},           {44, 0, 7, 0, 0, 24, {6, 8, 10, 12, 15, 18, 0}},
    {45, 0, 8, 0, 0, 24, {12, 14, 16, 20, 24, 28, 100}},    {46, 0, 9, 0, 0, 7, {5, 7, 9, 12, 15, 18, 0}},
    {107, 0, 9, 1, 0, 7, {5, 7, 9, 12, 15, 18, 0}},         {153, 0, 9, 2, 0, 7, {5, 7, 9, 12, 15, 18, 0}},
    {47, 0, 10, 0, 0, 7, {10, 12, 14, 17, 20, 24, 0}},      {108, 0, 10, 1, 0, 7, {10, 12, 14, 17, 20, 24, 0}},
    {81, 0, 10, 2, 0, 7, {10, 12, 14, 17, 20, 24, 0}},      {48, 0, 11, 0, 0, 32, {30, 50, 100, 150, 200, 250, 0}},
    {50, 0, 11, 2, 0, 32, {30, 50, 100, 150, 200, 250, 0}}, {54, 0, 14, 0, 0, 70, {5, 7, 10, 0, 0, 0, 0}},
    {171, 0, 14, 1, 0, 70, {5, 7, 10, 0, 0, 0, 0}},         {42, 0, 6, 0, 0, 0, {7, 10, 14, 0, 0, 0, 0}},
    {52, 0, 12, 0, 0, 106, {20, 25, 30, 35, 40, 50, U}},    {53, 0, 13, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},
    {23, 0, 13, 1, 0, 255, {1, 1, 1, 0, 0, 0, 0}},          {109, 0, 13, 2, 0, 255, {1, 1, 1, 0, 0, 0, 0}},
    {55, 0, 15, 0, 0, 26, {3, 4, 5, 6, 8, 10, U}},          {56, 0, 16, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},
    {1, 0, 19, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},           {2, 0, 22, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},
    {14, 0, 23, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},          {ITEM_NONE, 0, 0, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},
    {8, 0, 25, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},           {9, 0, 31, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},
    {10, 0, 32, 0, 0, 255, {1, 1, 1, 0, 0, 0, 0}},          {148, 0, 33, 0, 0, 24, {7, 9, 11, 13, 15, 17, 0}},
    {82, 0, 28, 0, 0, 114, {0, 0, 0, 0, 0, 0, 0}},          {62, 0, 11, 0, 0, 32, {30, 50, 100, 150, 200, 250, 0}},
    {65, 0, 46, 0, 0, 70, {U, U, 0, 0, 0, 0, 0}},           {40, 0, 46, 1, 0, 70, {U, U, 0, 0, 0, 0, 0}},
    {16, 0, 48, 0, 0, 17, {1, 1, 1, 0, 0, 0, 0}},           {71, 0, 7, 0, 0, 24, {12, 12, 12, 12, 12, 12, 0}},
    {83, 0, 12, 0, 0, 106, {20, 25, 30, 35, 40, 50, U}},
};

namespace {

// The four values follow the WEAPON_STAT order: firepower, speed, reload, capacity. kModeLevels
// uses the same type, but there max holds starting levels, not maxima.
struct UpgradeRow {
  uint16_t item;
  uint8_t max[WEAPON_STATS];
};
// No maximum here exceeds 6, so the seventh capacity in kWeaponSpec lies beyond what
// WeaponUpgradeMax allows. A mode level can still reach it: 83 starts at capacity level 7, which
// is unlimited.
constexpr UpgradeRow kUpgradeLimit[WEAPON_UPGRADE_ROWS] = {
    {35, {6, 3, 3, 6}},  {36, {6, 3, 3, 6}},  {37, {6, 3, 3, 6}},  {38, {6, 3, 3, 6}},  {33, {6, 3, 3, 6}},
    {64, {6, 3, 3, 6}},  {39, {6, 3, 3, 6}},  {3, {6, 1, 3, 6}},   {41, {6, 1, 3, 4}},  {44, {6, 1, 3, 6}},
    {45, {6, 1, 3, 6}},  {148, {6, 1, 3, 6}}, {46, {6, 1, 3, 6}},  {107, {6, 1, 3, 6}}, {153, {6, 1, 3, 6}},
    {47, {6, 1, 3, 6}},  {108, {6, 1, 3, 6}}, {81, {6, 1, 3, 6}},  {48, {6, 1, 3, 6}},  {50, {6, 1, 3, 6}},
    {62, {6, 1, 3, 6}},  {55, {6, 1, 3, 6}},  {54, {3, 1, 2, 3}},  {171, {3, 1, 2, 3}}, {52, {6, 1, 1, 6}},
    {71, {6, 1, 1, 6}},  {83, {6, 1, 1, 6}},  {42, {3, 1, 3, 3}},  {65, {1, 1, 1, 1}},  {40, {1, 1, 1, 1}},
};

// The side story's levels of new firearms (the row of 16 is never selected: every other firearm
// takes 1, 1, 1, 1 as well).
constexpr UpgradeRow kModeLevels[] = {
    {48, {6, 1, 2, 3}}, {47, {6, 1, 2, 2}}, {71, {3, 1, 1, 4}}, {83, {7, 1, 1, 7}}, {39, {3, 3, 2, 3}},
    {16, {1, 1, 1, 1}},
};

// The pair has no order, so one row serves both ways round and a mirrored row is not needed.
struct CombineRow {
  uint16_t a, b, result;
};
// A result can be an ingredient of another row, which is how sets are built in steps. 94 with 95
// gives 98, 98 with 96 gives 101, and 101 with 97 gives 104; the other orders also end at 104
// because every intermediate pair has its own row.
constexpr CombineRow ItemCombineTable[ITEM_COMBINE_ROWS] = {
    {35, 63, 36},    {37, 66, 38},    {48, 67, 50},    {46, 68, 107},   {153, 68, 107},  {46, 197, 153},
    {107, 197, 153}, {47, 69, 108},   {81, 69, 108},   {47, 197, 81},   {108, 197, 81},  {54, 170, 171},
    {65, 34, 40},    {6, 6, 18},      {18, 6, 19},     {6, 25, 20},     {6, 28, 22},     {25, 28, 168},
    {20, 28, 21},    {22, 25, 21},    {168, 6, 21},    {94, 95, 98},    {94, 96, 99},    {94, 97, 100},
    {99, 95, 101},   {100, 95, 102},  {98, 96, 101},   {100, 96, 103},  {98, 97, 102},   {99, 97, 103},
    {103, 95, 104},  {102, 96, 104},  {101, 97, 104},  {154, 155, 157}, {154, 156, 158}, {157, 156, 159},
    {158, 155, 159}, {184, 185, 188}, {184, 186, 189}, {184, 187, 190}, {189, 185, 191}, {190, 185, 192},
    {188, 186, 191}, {190, 186, 193}, {188, 187, 192}, {189, 187, 193}, {193, 185, 194}, {192, 186, 194},
    {191, 187, 194}, {198, 199, 202}, {198, 200, 203}, {198, 201, 204}, {203, 199, 205}, {204, 199, 206},
    {202, 200, 205}, {204, 200, 207}, {202, 201, 206}, {203, 201, 207}, {207, 199, 208}, {206, 200, 208},
    {205, 201, 208}, {209, 210, 213}, {209, 211, 214}, {209, 212, 215}, {214, 210, 216}, {215, 210, 217},
    {213, 211, 216}, {215, 211, 218}, {213, 212, 217}, {214, 212, 218}, {218, 210, 219}, {217, 211, 219},
    {216, 212, 219}, {164, 165, 166}, {58, 105, 122},
};

// The weapon stat tables by weapon number: firepower by level 1 to 7, frames between shots by firing
// speed level 1 to 5, reload frames by reload level 1 to 3.
struct StatRow {
  uint8_t number;
  float firepower[7];
  uint8_t interval[5];
  uint8_t reload[3];
};
// Levels a weapon does not have repeat its last figure, so a level within the array bounds still
// reads a sensible number. Firearms whose number has no row, such as 65 (number 46), get 0.0 from
// the stat functions.
constexpr StatRow kStats[] = {
    {1, {0.9f, 1.1f, 1.3f, 1.5f, 1.7f, 1.9f, 1.9f}, {14, 12, 10, 10, 10}, {51, 44, 25}},
    {2, {1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.0f}, {14, 12, 10, 10, 10}, {52, 44, 26}},
    {3, {1.6f, 1.8f, 2.1f, 2.5f, 3.0f, 3.7f, 6.5f}, {16, 14, 12, 12, 12}, {71, 66, 50}},
    {4, {1.6f, 1.8f, 2.0f, 2.3f, 2.7f, 3.2f, 4.5f}, {14, 12, 8, 6, 6}, {51, 44, 25}},
    {5, {13, 15, 17, 20, 24, 28, 50}, {21, 21, 21, 21, 21}, {110, 90, 70}},
    {6, {25, 30, 35, 35, 35, 35, 35}, {21, 21, 21, 21, 21}, {55, 46, 28}},
    {7, {4.0f, 4.5f, 5.0f, 6.0f, 7.0f, 8.0f, 8.0f}, {46, 46, 46, 46, 46}, {91, 73, 50}},
    {8, {6, 7, 8, 9, 10, 12, 12}, {33, 33, 33, 33, 33}, {90, 72, 50}},
    {9, {4, 5, 6, 8, 10, 12, 30}, {82, 82, 82, 82, 82}, {120, 97, 70}},
    {10, {7, 8, 9, 11, 13, 15, 15}, {55, 24, 24, 24, 24}, {70, 57, 40}},
    {11, {0.4f, 0.5f, 0.6f, 0.8f, 1.0f, 1.2f, 1.8f}, {3, 3, 3, 3, 3}, {71, 58, 35}},
    {12, {10, 10, 10, 10, 10, 10, 10}, {3, 3, 3, 3, 3}, {85, 69, 49}},
    {14, {1, 1, 1, 1, 1, 1, 1}, {40, 40, 40, 40, 40}, {103, 77, 77}},
    {15, {30, 35, 40, 45, 50, 60, 99.9f}, {35, 35, 35, 35, 35}, {110, 86, 55}},
    {17, {1.5f, 1.7f, 1.9f, 2.1f, 2.3f, 2.5f, 2.5f}, {14, 12, 10, 10, 10}, {52, 44, 26}},
    {33, {5.0f, 5.5f, 6.0f, 6.5f, 7.0f, 8.0f, 10.0f}, {46, 46, 46, 46, 46}, {91, 73, 50}},
    {48, {16.6f, 16.6f, 16.6f, 16.6f, 16.6f, 16.6f, 16.6f}, {73, 73, 73, 73, 73}, {60, 60, 60}},
};
// One frame at 30 frames a second; 51 reload frames become 1.7 seconds.
constexpr float kFrameSeconds = 0.033333335f;
constexpr uint8_t kFirepowerReferenceNumber = 2;

// The class test comes first because kWeaponSpec also has rows for expendables, recovery items and
// the empty hand. An item without a weapon row gets number 255, which matches nothing in kStats
// and so ends in null.
const StatRow* StatRowFor(uint16_t item) {
  if (ItemGetClass(item) != ITEM_CLASS_FIREARM) return nullptr;
  const uint8_t number = WeaponGetNumber(item);
  for (const StatRow& row : kStats)
    if (row.number == number) return &row;
  return nullptr;
}

// Levels count from 1, and callers index with level - 1 only after this test, passing the length
// of the array as count.
bool InRange(int level, int count) { return level >= 1 && level <= count; }

}  // namespace

// Read afresh at every query, so a changed mode shows at once in limits and capacities. The
// fallback 3 selects the middle ammunition column and no capacity doubling.
uint8_t ItemDifficultyMode() { return g_SystemWork ? g_SystemWork->game.difficultyMode : 3; }

void ItemGetParam(uint16_t item, ItemParam* out) {
  if (!out) return;
  // Must precede the table access. ITEM_NONE and ITEM_NO_ID also end here, so a failed lookup
  // passed on as an id reads as a key item, not as an error.
  if (item >= ITEM_IDS) {
    *out = {ITEM_CLASS_KEY, 1, 1};
    return;
  }
  *out = Params().rows[item];
  // The mode-dependent rows are applied last and replace the whole parameter set, class included.
  for (const AmmoRow& row : kAmmo) {
    if (row.id != item) continue;
    const int column = ModeColumn(ItemDifficultyMode());
    *out = {ITEM_CLASS_AMMO, row.amount[column], row.limit[column]};
    break;
  }
}

uint8_t ItemGetClass(uint16_t item) {
  ItemParam p;
  ItemGetParam(item, &p);
  return p.itemClass;
}

uint8_t ItemGetAmount(uint16_t item) {
  ItemParam p;
  ItemGetParam(item, &p);
  return p.amount;
}

uint16_t ItemGetLimit(uint16_t item) {
  ItemParam p;
  ItemGetParam(item, &p);
  return p.limit;
}

uint16_t ItemNoneId() { return ITEM_NONE; }

const WeaponSpec* WeaponSpecFind(uint16_t item) {
  for (const WeaponSpec& row : kWeaponSpec)
    if (row.item == item) return &row;
  return nullptr;
}

// Not a true inverse of WeaponGetNumber: item 71 has number 7, variant 0, which leads back to 44.
uint16_t WeaponItemFromNumber(uint8_t number, uint8_t variant) {
  for (const WeaponSpec& row : kWeaponSpec)
    if (row.number == number && row.variant == variant) return row.item;
  return ITEM_NO_ID;
}

uint8_t WeaponGetNumber(uint16_t item) {
  const WeaponSpec* row = WeaponSpecFind(item);
  return row ? row->number : 255;
}

uint8_t WeaponGetVariant(uint16_t item) {
  const WeaponSpec* row = WeaponSpecFind(item);
  return row ? row->variant : 255;
}

// The 255 of a weapon without ammunition is passed through unchanged and differs from ITEM_NO_ID,
// so callers must test for both. Result 0 is a real ammunition id, used by 41 and 42.
uint16_t WeaponAmmoItem(uint16_t item, uint8_t ammoKind) {
  for (const WeaponSpec& row : kWeaponSpec)
    if (row.item == item && row.ammoKind == ammoKind) return row.ammoItem;
  return ITEM_NO_ID;
}

uint16_t WeaponSpecParam(uint16_t item, int level) {
  const WeaponSpec* row = WeaponSpecFind(item);
  // Tested before the level, so an unknown item gives ITEM_NO_ID even when the level is also out
  // of range.
  if (!row) return ITEM_NO_ID;
  if (!InRange(level, WEAPON_CAPACITY_LEVELS)) return 0;
  const uint16_t capacity = row->capacity[level - 1];
  // Item 35 at level 2 holds 13, or 26 in mode 1. A missing level's 0 stays 0.
  if (capacity != WEAPON_UNLIMITED && ItemDifficultyMode() <= 1) return static_cast<uint16_t>(capacity * 2);
  return capacity;
}

int WeaponUpgradeMax(uint16_t item, int stat) {
  // Keeps the index inside max; a stat outside 0 to 3 counts as not upgradable.
  if (stat < 0 || stat >= WEAPON_STATS) return 1;
  for (const UpgradeRow& row : kUpgradeLimit)
    if (row.item == item) return row.max[stat];
  return 1;
}

void WeaponModeLevels(uint16_t item, uint8_t levels[WEAPON_STATS]) {
  // Every level is set before the search, so the caller's array, which must hold four bytes, is
  // filled even without a matching row.
  for (int s = 0; s < WEAPON_STATS; ++s) levels[s] = 1;
  for (const UpgradeRow& row : kModeLevels) {
    if (row.item != item) continue;
    for (int s = 0; s < WEAPON_STATS; ++s) levels[s] = row.max[s];
    return;
  }
}

// Compares ids only. For the row 6 with 6 the caller has to make sure that two are really held.
// *result is left untouched when no row matches, and result may be null.
bool ItemCombineFind(uint16_t a, uint16_t b, uint16_t* result) {
  for (const CombineRow& row : ItemCombineTable) {
    if ((row.a == a && row.b == b) || (row.a == b && row.b == a)) {
      if (result) *result = row.result;
      return true;
    }
  }
  return false;
}

// Looks at ingredients, not results: 104 appears only as a result and so answers false.
bool ItemIsCombinable(uint16_t item) {
  for (const CombineRow& row : ItemCombineTable)
    if (row.a == item || row.b == item) return true;
  return false;
}

float WeaponStatFirepower(uint16_t item, int level) {
  if (ItemGetClass(item) != ITEM_CLASS_FIREARM) return 0.0f;
  // Both items have number 14, whose kStats firepower is a flat 1, so these values must be
  // returned before that row is read. They are not divided by the reference.
  if (item == 54 || item == 171) {
    static constexpr float kFixed[4] = {2.0f, 4.0f, 6.0f, 6.0f};
    return InRange(level, 4) ? kFixed[level - 1] : 0.0f;
  }
  const StatRow* row = StatRowFor(item);
  if (!row || !InRange(level, 7)) return 0.0f;
  // Figures are relative to level 1 of weapon number 2. That row must stay in kStats, since the
  // pointer is used without a null test. Its value is 1.0 now, so the division leaves the table
  // figures as they are.
  const StatRow* reference = nullptr;
  for (const StatRow& r : kStats)
    if (r.number == kFirepowerReferenceNumber) reference = &r;
  return row->firepower[level - 1] / reference->firepower[0];
}

float WeaponStatFireInterval(uint16_t item, int level) {
  const StatRow* row = StatRowFor(item);
  return row && InRange(level, 5) ? static_cast<float>(row->interval[level - 1]) * kFrameSeconds : 0.0f;
}

float WeaponStatReloadTime(uint16_t item, int level) {
  const StatRow* row = StatRowFor(item);
  return row && InRange(level, 3) ? static_cast<float>(row->reload[level - 1]) * kFrameSeconds : 0.0f;
}

// Includes the mode doubling. An unlimited magazine comes back as 32768.0, so a caller showing the
// figure has to recognise that value. The class test keeps out expendables, which have capacities
// in kWeaponSpec as well.
float WeaponStatCapacity(uint16_t item, int level) {
  if (ItemGetClass(item) != ITEM_CLASS_FIREARM) return 0.0f;
  const uint16_t capacity = WeaponSpecParam(item, level);
  return capacity == ITEM_NO_ID ? 0.0f : static_cast<float>(capacity);
}
