/*
 * Fills the inventory from fixed lists of items. A set starts with SetCase, which fixes the case
 * size, and then hands a list to Give, which places the entries one by one and picks up the new
 * entry through g_ItemInventory.lastAdded. ItemStartingSet also puts some pieces at fixed cells
 * with AddAt. ItemInitNewGame clears the inventory, chooses the set from the system flags and
 * finally copies the equipped weapon into SystemWork, so that step has to follow any equipping.
 */
#include "prog/menu/item/item_sets.h"

#include <initializer_list>

#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_use.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr uint16_t kCaseItems[] = {124, 125, 126, 127};
constexpr uint16_t kCaseSmall = 124, kCaseMedium = 125;
constexpr uint8_t kCodeSmall = 0, kCodeMedium = 1;
constexpr uint16_t kFirstDocuments[] = {172, 173};

// One line of a set: an item and its count, a firearm's levels (0: the new entry's own), or the
// firearm an attachment is fitted to.
struct SetItem {
  uint16_t item;
  uint16_t count = 1;
  uint8_t levels[WEAPON_STATS] = {};
  uint16_t fittedTo = 0;
};

SetItem Firearm(uint16_t item, uint8_t fp, uint8_t speed, uint8_t reload, uint8_t capacity) {
  return SetItem{item, 1, {fp, speed, reload, capacity}, 0};
}
SetItem Firearm(uint16_t item) { return SetItem{item, 1, {}, 0}; }
SetItem Stack(uint16_t item, uint16_t count) { return SetItem{item, count, {}, 0}; }
SetItem On(uint16_t attachment, uint16_t firearm) { return SetItem{attachment, 1, {}, firearm}; }

// Levels count from 1 and are stored less one, two to a byte with the first in the low four bits:
// {6, 3, 2, 4} gives upgradeA 0x25 and upgradeB 0x31. A 0 would wrap to 15, so a list gives either
// four levels or none. The rounds are filled last, once the new levels are in place.
void SetLevels(ItemEntry* e, const uint8_t levels[WEAPON_STATS]) {
  e->upgradeA = static_cast<uint8_t>(((levels[0] - 1) & 0xF) | (((levels[1] - 1) & 0xF) << 4));
  e->upgradeB = static_cast<uint8_t>(((levels[2] - 1) & 0xF) | (((levels[3] - 1) & 0xF) << 4));
  ItemEntryFillRounds(e);
}

// The case items: one of each taken, the set's own added, and the case size it stands for.
void SetCase(uint16_t caseItem, uint8_t code) {
  for (uint16_t item : kCaseItems) ItemUseOne(item);
  ItemAdd(caseItem, 1);
  // The size code is held both in the inventory and in SystemWork; the two have to change
  // together.
  g_ItemInventory.caseSize = code;
  g_SystemWork->game.caseSize = code;
}

void Give(std::initializer_list<SetItem> items, uint8_t code) {
  uint16_t firstFirearm = 0;
  for (const SetItem& s : items) {
    // Cleared before each placement, so that an entry left from the previous item can't be taken
    // for this one.
    g_ItemInventory.lastAdded = nullptr;
    // An item that finds no place is skipped and the rest of the list is still tried.
    if (!CaseAutoPlace(s.item, s.count, code)) continue;
    ItemEntry* added = g_ItemInventory.lastAdded;
    const uint8_t cls = ItemGetClass(s.item);
    if (cls == ITEM_CLASS_FIREARM && added) {
      // The id is kept instead of the entry, and it belongs to the first firearm that was really
      // placed, which may not be the first listed.
      if (!firstFirearm) firstFirearm = added->id;
      if (s.levels[0]) SetLevels(added, s.levels);
    }
    // The firearm has to stand earlier in the list than its attachment, or ItemFind has nothing to
    // fit it to.
    if (s.fittedTo && added) ItemAttach(ItemFind(s.fittedTo), added);
  }
  // Equipping waits for the end of the list, when the attachments are already fitted.
  if (firstFirearm) ItemEquip(ItemFind(firstFirearm));
}

// An entry added at a fixed place of the case (position in cells).
ItemEntry* AddAt(uint16_t item, uint16_t count, float x, float y) {
  if (!ItemAdd(item, count) || !g_ItemInventory.lastAdded) return nullptr;
  ItemEntry* e = g_ItemInventory.lastAdded;
  // Places are stored in half cells: x 3.5 becomes 7 and y 1.5 becomes 3.
  e->x = static_cast<uint8_t>(x * 2.0f);
  e->y = static_cast<uint8_t>(y * 2.0f);
  e->rotation = 0;
  e->placed = 1;
  return e;
}

}  // namespace

// Works from equippedId, which ItemAttach may also change, so it belongs after the last equip or
// fitting.
void ItemStoreEquippedWeapon() {
  SystemWorkGame& g = g_SystemWork->game;
  g.weaponId = WeaponGetNumber(g_ItemInventory.equippedId);
  g.weaponVariant = WeaponGetVariant(g_ItemInventory.equippedId);
}

void ItemStartingSet() {
  SetCase(kCaseSmall, kCodeSmall);
  ItemEquip(AddAt(35, 1, 1.0f, 0.5f));
  if (ItemDifficultyMode() <= 3) {
    Give({Firearm(44), Stack(5, 1), Stack(4, 20), Stack(24, 15)}, kCodeSmall);
    // Give has just equipped 44, the first firearm of its own list; this puts 35 back in hand.
    ItemEquip(ItemFind(35));
  } else {
    AddAt(4, 20, 3.5f, 0.0f);
    AddAt(5, 1, 3.0f, 1.5f);
  }
}

void ItemBonusModeSet(int selector) {
  SetCase(kCaseSmall, kCodeSmall);
  if (selector == 0)
    Give({Firearm(33, 6, 3, 2, 4), Firearm(48, 6, 1, 2, 3), Firearm(47, 6, 1, 2, 2), On(69, 47), Stack(4, 30),
          Stack(32, 50), Stack(7, 5), Stack(1, 1), Stack(5, 1)},
         kCodeSmall);
  else
    Give({Firearm(39, 3, 3, 2, 3), Firearm(71, 3, 1, 1, 4), Stack(4, 30), Stack(24, 15), Stack(5, 1)}, kCodeSmall);
}

bool ItemTimedModeSet(int selector) {
  SetCase(kCaseSmall, kCodeSmall);
  switch (selector) {
    case 0:
      Give({Firearm(39, 5, 2, 2, 3), Firearm(148, 5, 1, 3, 4), Stack(4, 30), Stack(24, 10), Stack(5, 1)}, kCodeSmall);
      return true;
    case 2:
      Give({Firearm(33, 7, 3, 2, 4), Firearm(48, 5, 1, 2, 3), Firearm(47, 6, 2, 2, 2), On(69, 47), Stack(4, 30),
            Stack(32, 100), Stack(7, 5), Stack(2, 1), Stack(2, 1), Stack(2, 1), Stack(5, 1)},
           kCodeSmall);
      return true;
    case 3:
      Give({Firearm(62, 5, 1, 3, 3), Stack(32, 50), Stack(1, 1), Stack(1, 1), Stack(1, 1), Stack(5, 1)}, kCodeSmall);
      return true;
    case 4:
      Give({Firearm(82), Stack(114, 20), Stack(114, 10), Stack(14, 1), Stack(14, 1), Stack(14, 1), Stack(5, 1)},
           kCodeSmall);
      return true;
    case 5:
      Give({Firearm(35, 7, 3, 3, 6), Firearm(42, 2, 1, 2, 2), Firearm(47, 6, 2, 2, 6), On(63, 35), Stack(1, 1),
            Stack(1, 1), Stack(1, 1), Stack(1, 1), Stack(14, 1), Stack(14, 1), Stack(14, 1), Stack(2, 1), Stack(5, 1)},
           kCodeSmall);
      return true;
    default:
      return false;
  }
}

void ItemGallerySet(int choice) {
  SetCase(kCaseMedium, kCodeMedium);
  if (choice == 0)
    Give({Firearm(44, 1, 1, 2, 4), Firearm(48, 1, 1, 1, 2), Stack(1, 1), Stack(32, 100), Stack(24, 10), Stack(24, 10)},
         kCodeMedium);
  else
    Give({Firearm(35, 1, 3, 2, 3), Firearm(46, 1, 1, 2, 6), Stack(1, 1), Stack(4, 50), Stack(7, 10), Stack(7, 10),
          Stack(7, 10)},
         kCodeMedium);
}

// The flags are tested in order, so the bonus flag wins over the timed one, and that over the side
// story. Only the last branch resets the two money fields and adds the first documents.
void ItemInitNewGame() {
  ItemInventoryClear();
  ItemResetOwner();
  SystemWork& sw = *g_SystemWork;
  if (sw.sysFlags & SYS_FLAG_BONUS) {
    ItemBonusModeSet(0);
  } else if (sw.sysFlags & SYS_FLAG_TIMED) {
    ItemTimedModeSet(sw.game.playerKind);
  } else if (sw.sysFlags & SYS_FLAG_SIDE_STORY) {
    ItemBonusModeSet(1);
  } else {
    ItemStartingSet();
    sw.game.money = 0;
    sw.game.secondMoney = 0;
    for (uint16_t document : kFirstDocuments) ItemAdd(document, 1);
    // The owner changes after the set and the documents have been added, and the starting weapon
    // is then dropped from the hand by equipping no entry.
    if (sw.game.playerKind == 1) {
      g_ItemInventory.owner = ITEM_OWNER_SECOND;
      ItemEquip(nullptr);
    }
  }
  ItemStoreEquippedWeapon();
}
