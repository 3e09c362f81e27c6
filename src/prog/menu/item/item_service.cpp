// The inventory as the game states, the runtime, the shop stock and the trigger areas call it.
#include "prog/menu/item/item_service.h"

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_sets.h"
#include "prog/menu/item/item_use.h"
#include "prog/menu/item/item_service.h"
#include "prog/scenario/seam/sce_item_port.h"

void ItemSetup() { ItemInventoryInit(); }

uint32_t ItemSaveSize() { return ITEM_SAVE_SIZE; }

// A replay start keeps the inventory: its equipped entry is equipped again, so that the effective id,
// SystemWork's levels and the weapon number follow the loaded block.
void ItemRearmKept() {
  if (g_ItemInventory.equipped) ItemEquip(g_ItemInventory.equipped);
  ItemStoreEquippedWeapon();
}

int ItemClassGet(int item) {
  return item < 0 || item > 0xFFFF ? int{ITEM_CLASS_KEY} : ItemGetClass(static_cast<uint16_t>(item));
}

int WeaponLevelGet(int weapon, int kind) {
  if (weapon < 0 || weapon > 0xFFFF) return 1;
  return ItemEntryLevel(ItemFind(static_cast<uint16_t>(weapon)), kind);
}

int WeaponCompanionItem(int weapon) {
  if (weapon < 0 || weapon > 0xFFFF) return -1;
  const uint16_t ammo = WeaponAmmoItem(static_cast<uint16_t>(weapon), 0);
  return ammo == ITEM_NO_ID || ammo == 255 ? -1 : ammo;
}

// The knife is the item of weapon 16, carried when the current character holds an entry of it.
bool ItemKnifeCarried() {
  enum : uint8_t { kWeaponKnife = 16 };
  return ItemCount(WeaponItemFromNumber(kWeaponKnife, 0)) != 0;
}

int ItemCountOf(int character, int item) {
  if (character < 0 || character > 0xFF || item < 0 || item > 0xFFFF) return 0;
  return static_cast<int>(ItemCountOwned(static_cast<uint16_t>(item), static_cast<uint8_t>(character)));
}

// ---- The trigger areas' pickups ---------------------------------------------------------------------

bool ItemGetParam(int item, int* defaultCount, int* stackLimit) {
  if (item < 0 || item > 0xFFFF) return false;
  ItemParam p;
  ItemGetParam(static_cast<uint16_t>(item), &p);
  if (defaultCount) *defaultCount = p.amount;
  if (stackLimit) *stackLimit = p.limit;
  return true;
}

int ItemAdd(int item, int count) {
  if (item < 0 || item > 0xFFFF || count <= 0) return 0;
  return ItemAdd(static_cast<uint16_t>(item), static_cast<uint32_t>(count)) ? 1 : 0;
}

// The slot argument of the areas names no place: the piece goes where the current case size fits it.
int CaseAutoPlace(int item, int count, int) {
  if (item < 0 || item > 0xFFFF || count <= 0) return 0;
  return CaseAutoPlace(static_cast<uint16_t>(item), static_cast<uint32_t>(count), g_ItemInventory.caseSize) ? 1 : 0;
}

// An item used as it is picked up: the use call on a record {id, count} of its own, outside the
// inventory.
void ItemUse(int item, int count) {
  if (item < 0 || item > 0xFFFF || count <= 0) return;
  ItemEntry entry{};
  entry.id = static_cast<uint16_t>(item);
  entry.count = static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count);
  entry.flags = ITEM_ENTRY_PRESENT;
  ItemUse(&entry);
}

void ItemUseBitSet(uint32_t n) {
  if (n < ITEM_USE_BITS) ItemSetUsable(static_cast<uint16_t>(n));
}

void ItemUseBitsClear() { ItemClearUsable(); }
