// The fixed knowledge about item ids: class, pickup amount and stack limit (by the difficulty mode for
// ammunition), the weapon table that ties weapon items to weapon numbers, ammunition and magazine
// capacities, the upgrade maxima, the combination table and the figures the shop and status screens
// show. No state: constant tables and pure functions of the id and SystemWork's difficulty mode.
#pragma once

#include <cstdint>

enum : uint16_t {
  ITEM_IDS = 272,      // ids 0 to 271 carry parameters; every other id reads as a key item
  ITEM_NONE = 2048,    // the empty hand
  ITEM_NO_ID = 0xFFFF, // a lookup that found nothing
};

enum : uint8_t {
  ITEM_CLASS_FIREARM = 1,
  ITEM_CLASS_AMMO = 2,
  ITEM_CLASS_EXPENDABLE = 3,  // an equipped weapon spent by count
  ITEM_CLASS_VALUABLE = 5,
  ITEM_CLASS_RECOVERY = 6,
  ITEM_CLASS_KEY = 7,
  ITEM_CLASS_INSTANT = 8,     // money and settings, never stored
  ITEM_CLASS_ATTACHMENT = 9,
  ITEM_CLASS_DOCUMENT = 10,
  ITEM_CLASS_SINGLE = 11,
  ITEM_CLASS_GEM = 12,
  ITEM_CLASS_COLLECTIBLE = 13,
  ITEM_CLASS_SINGLE_B = 14,
};

// A capacity that never runs dry.
enum : uint16_t { WEAPON_UNLIMITED = 0x8000 };
enum : int { WEAPON_CAPACITY_LEVELS = 7, WEAPON_STATS = 4 };
// The four upgrade stats, in their stored order.
enum : int { WEAPON_STAT_FIREPOWER = 0, WEAPON_STAT_SPEED = 1, WEAPON_STAT_RELOAD = 2, WEAPON_STAT_CAPACITY = 3 };

struct ItemParam {
  uint8_t itemClass = 0;
  uint8_t amount = 0;  // what one pickup gives when it names no count
  uint16_t limit = 0;  // the most one entry may hold
};

struct WeaponSpec {
  uint16_t item;
  uint8_t ammoKind;  // the loaded-ammunition kind the ammunition item holds for (0 in every row)
  uint8_t number;    // the weapon modules' number
  uint8_t variant;
  uint8_t spare;
  uint16_t ammoItem;  // 255: spent by count or no ammunition
  uint16_t capacity[WEAPON_CAPACITY_LEVELS];  // by capacity level 1 to 7; 0 = no such level
};
static_assert(sizeof(WeaponSpec) == 22);

enum : int { WEAPON_SPEC_ROWS = 43, ITEM_COMBINE_ROWS = 75, WEAPON_UPGRADE_ROWS = 30 };
extern const WeaponSpec kWeaponSpec[WEAPON_SPEC_ROWS];

void ItemGetParam(uint16_t item, ItemParam* out);
uint8_t ItemGetClass(uint16_t item);
uint8_t ItemGetAmount(uint16_t item);
uint16_t ItemGetLimit(uint16_t item);
uint16_t ItemNoneId();

// The first row of the weapon number and variant, ITEM_NO_ID when none.
uint16_t WeaponItemFromNumber(uint8_t number, uint8_t variant);
// The item's row values: 255 without a row.
uint8_t WeaponGetNumber(uint16_t item);
uint8_t WeaponGetVariant(uint16_t item);
// The item's row, or null.
const WeaponSpec* WeaponSpecFind(uint16_t item);
// The ammunition of the first row with both the item and the kind, ITEM_NO_ID when none.
uint16_t WeaponAmmoItem(uint16_t item, uint8_t ammoKind);
// The capacity at level 1 to 7 (doubled in difficulty mode 1 or lower unless unlimited); 0 for a
// level outside 1 to 7; ITEM_NO_ID without a row.
uint16_t WeaponSpecParam(uint16_t item, int level);
// The highest level of stat 0 to 3; 1 without a row.
int WeaponUpgradeMax(uint16_t item, int stat);
// The four levels a new firearm receives in the side story (every firearm without a row: 1, 1, 1, 1).
void WeaponModeLevels(uint16_t item, uint8_t levels[WEAPON_STATS]);

// Whether the pair (either order) is a row of the combination table; its result in *result.
bool ItemCombineFind(uint16_t a, uint16_t b, uint16_t* result);
// Whether the id stands in any row of the combination table.
bool ItemIsCombinable(uint16_t item);

// The shop and status figures (0.0 for an item whose class is not 1, and for a level or weapon
// number the tables do not hold).
float WeaponStatFirepower(uint16_t item, int level);
float WeaponStatFireInterval(uint16_t item, int level);
float WeaponStatReloadTime(uint16_t item, int level);
float WeaponStatCapacity(uint16_t item, int level);

// The difficulty mode byte the tables read (3, a new game's, when SystemWork is not made).
uint8_t ItemDifficultyMode();
