// The inventory as the runtime and the shop stock call it (svc_menu.h).
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_sets.h"
#include "prog/runtime/services/svc_menu.h"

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
