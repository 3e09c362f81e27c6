// What the HUD reads of the player (world_services.h): the weapon object his holder holds.
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/world/world_services.h"

bool PlHeldWeaponGet(PlHeldWeapon* out) {
  const PlayerBase* p = PlPlayer();
  const HeldWeapon* weapon = p ? p->weaponHolder.mainWeapon : nullptr;
  if (!weapon) return false;
  out->flags = weapon->classCounter;
  weapon->GaugeTimers(out->timer, out->limit);
  return true;
}
