/*
 * Turns the room being loaded into additions to the shared g_ShopStock, taken from constant lists
 * of items and upgrade levels. The side story is settled first and returns early, so its tables
 * and the main game's do not mix; otherwise the room table, room 270 and the later-playthrough
 * additions follow in that order. A first entry is read from bit 0 of the room, which is tested
 * here but not set, so the update has to run before that bit is raised. Room 270 keeps its own
 * shop flags instead, and those are set here.
 */
#include "prog/menu/subscreen/ss_shop_rooms.h"

#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"

namespace {

// Item ids of the lists.
constexpr int kItemTreasureA = 52;
constexpr int kItemTreasureB = 109;
constexpr int kItemKey = 83;
constexpr int kItemRare = 125;
constexpr int kItemSpecial = 254;
// Room 270's pairs: the first added once (done flag), the third after a later flag.
constexpr uint32_t kShopFlagRoom270Done = 1;
// Tested here but not set: the late pair of room 270 stays out of the stock until this flag is
// raised.
constexpr uint32_t kShopFlagRoom270Late = 4;
constexpr uint32_t kShopFlagRoom270LateDone = 5;
constexpr uint32_t kOptionSideStoryExtra = 0x20000;
constexpr uint32_t kOptionExtraA = 0x20000000;
constexpr uint32_t kOptionExtraB = 0x10000000;
constexpr uint32_t kOptionExtraC = 0x40000;

constexpr ShopItemRow I(int16_t id, int16_t count) { return {id, count, {}}; }
constexpr ShopUpgradeRow U(int16_t weapon, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return {weapon, {a, b, c, d}, {}};
}
// The stock functions get a bare pointer with no length, so a list has to finish with this row.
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
const ShopItemRow kItemsSideStory[] = {I(50, 1), I(51, 60), I(94, 3), kItemEnd};
const ShopItemRow kItemsSideStoryExtra[] = {I(kItemTreasureB, 1), kItemEnd};
const ShopItemRow kItemsExtraA[] = {I(56, 1), kItemEnd};
const ShopItemRow kItemsExtraB[] = {I(57, 1), kItemEnd};
const ShopItemRow kItemsExtraC[] = {I(58, 1), kItemEnd};

// Weapon 33 returns from stage to stage with higher numbers: 2,2,2,1 here, 3,3,3,2 in stage 2 and
// 5,5,5,3 in stage 3.
const ShopUpgradeRow kUpgradesStage1[] = {U(33, 2, 2, 2, 1), U(40, 2, 1, 2, 1), kUpgradeEnd};
const ShopUpgradeRow kUpgradesStage2[] = {U(33, 3, 3, 3, 2), U(42, 3, 2, 3, 2), kUpgradeEnd};
const ShopUpgradeRow kUpgradesStage3[] = {U(33, 5, 5, 5, 3), U(42, 5, 4, 5, 3), U(46, 4, 4, 4, 2), kUpgradeEnd};
const ShopUpgradeRow kUpgradesRoom270A[] = {U(37, 2, 2, 2, 1), kUpgradeEnd};
const ShopUpgradeRow kUpgradesRoom270B[] = {U(39, 2, 2, 2, 1), kUpgradeEnd};
const ShopUpgradeRow kUpgradesRoom270Late[] = {U(37, 3, 3, 3, 2), U(39, 3, 3, 3, 2), kUpgradeEnd};

// A null list means the room adds nothing of that kind, as with the upgrades of room 260.
struct RoomStock {
  uint16_t room;
  const ShopItemRow* items;
  const ShopUpgradeRow* upgrades;
};

// Rooms share lists: 258 and 271 both point to kItemsStage1A, so a change to one list reaches
// several rooms. Room 270 is left out because its lists depend on flags.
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

bool SideStory() { return g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY; }

// The room must be the current one with its bit 0 still clear; once that bit is set, a return
// visit adds nothing.
bool FirstEntry(uint16_t room) { return g_SystemWork->game.currentRoom == room && !RoomTestBit(room, 0); }

void AddRoomStock(const RoomStock& r, int mode) {
  if (r.upgrades) ShopStockRaiseLevels(&g_ShopStock, r.upgrades, mode);
  if (r.items) ShopStockAddItems(&g_ShopStock, r.items, mode);
}

}  // namespace

void ShopStockRoomUpdate() {
  const SystemWorkGame& g = g_SystemWork->game;
  if (SideStory()) {
    for (uint16_t room : kSideStoryRooms) {
      if (FirstEntry(room)) ShopStockAddItems(&g_ShopStock, kItemsSideStory, SHOP_ADD_ROOM);
    }
    // Not tied to a room: the extra list is added again on each side story update that meets both
    // conditions.
    if (g.playthroughCount != 0 && (g_OptionWork->progressBits & kOptionSideStoryExtra)) {
      ShopStockAddItems(&g_ShopStock, kItemsSideStoryExtra, SHOP_ADD_PLAIN);
    }
    return;
  }
  for (const RoomStock& r : kMainRooms) {
    if (FirstEntry(r.room)) AddRoomStock(r, SHOP_ADD_ROOM);
  }
  // This room goes by shop flags and not by FirstEntry, because it can add stock on two separate
  // occasions.
  if (g.currentRoom == kRoom270) {
    if (!ShopFlagTest(kShopFlagRoom270Done)) {
      // Items and upgrades follow the same choice, so weapon 37 comes with the row for 37 and
      // weapon 39 with the row for 39.
      const bool second = g_SystemWork->sysFlags & SYS_FLAG_MODE6;
      AddRoomStock({kRoom270, second ? kItemsRoom270B : kItemsRoom270A, second ? kUpgradesRoom270B : kUpgradesRoom270A},
                   SHOP_ADD_ROOM);
      ShopFlagSet(kShopFlagRoom270Done);
    }
    // When the late flag is already set on the first visit, both additions happen in the same
    // call. The late upgrades hold rows for 37 and 39 alike, so no choice by mode is needed.
    if (ShopFlagTest(kShopFlagRoom270Late) && !ShopFlagTest(kShopFlagRoom270LateDone)) {
      AddRoomStock({kRoom270, kItemsRoom270Late, kUpgradesRoom270Late}, SHOP_ADD_ROOM);
      ShopFlagSet(kShopFlagRoom270LateDone);
    }
  }
  // On a later playthrough the whole table is applied without a first-entry test, at each update
  // and in another add mode. Room 270's lists are not in the table and still wait for their flags.
  if (g.playthroughCount != 0) {
    for (const RoomStock& r : kMainRooms) AddRoomStock(r, SHOP_ADD_PLAIN);
    const uint32_t bits = g_OptionWork->progressBits;
    if (bits & kOptionExtraA) ShopStockAddItems(&g_ShopStock, kItemsExtraA, SHOP_ADD_KEEP_NEW);
    if (bits & kOptionExtraB) ShopStockAddItems(&g_ShopStock, kItemsExtraB, SHOP_ADD_KEEP_NEW);
    if (bits & kOptionExtraC) ShopStockAddItems(&g_ShopStock, kItemsExtraC, SHOP_ADD_KEEP_NEW);
  }
}
