// The equipped weapon as the HUD shows it: the weapon table's number and variant as
// its class and sub-class, the rounds the inventory counts, and whether the case still holds its
// ammunition.
#include "prog/menu/item/item_hud.h"

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/world/seam/world_menu_port.h"

namespace {

// Counted by nothing: the throwable spent by count, and the three whose shot never runs out while
// their capacity is unlimited.
constexpr uint16_t kItemNoCount = 0x6D;
constexpr uint16_t kItemsUnlimitedShown[] = {0x34, 0x37, 0x53};

bool NoCount(uint16_t item, const ItemEntry* equipped) {
  if (item == kItemNoCount) return true;
  for (uint16_t id : kItemsUnlimitedShown)
    if (item == id) return ItemEntryUnlimited(equipped);
  return false;
}

}  // namespace

HudWeaponInfo HudWeaponQuery() {
  HudWeaponInfo info;
  const uint16_t item = g_ItemInventory.equippedId;
  if (!WeaponSpecFind(item)) return info;  // an empty hand or an item with no weapon row: no weapon
  info.weaponClass = WeaponGetNumber(item);
  info.subClass = WeaponGetVariant(item);
  info.noCount = NoCount(item, g_ItemInventory.equipped);
  info.rounds = static_cast<int>(ItemEquippedShots());
  if (info.rounds == 0) {
    const uint16_t ammo = WeaponAmmoItem(item, 0);
    info.outOfAmmo = ammo == ITEM_NO_ID || ItemCount(ammo) == 0;
  }
  return info;
}
