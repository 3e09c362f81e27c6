// What the HUD reads of the player: the weapon object his holder holds.
#include "prog/player/iface/pl_hud.h"

#include "prog/player/base/player_base.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/world/seam/world_player_port.h"

bool PlHeldWeaponGet(PlHeldWeapon* out) {
  const PlayerBase* p = PlPlayer();
  const HeldWeapon* weapon = p ? p->weaponHolder.mainWeapon : nullptr;
  if (!weapon) return false;
  out->flags = weapon->classCounter;
  weapon->GaugeTimers(out->timer, out->limit);
  return true;
}
