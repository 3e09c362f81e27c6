// The equipped weapon as the HUD shows it: the weapon table's number and variant as its class and
// sub-class, the rounds the inventory counts, and whether the case still holds its ammunition.
#pragma once

#include "prog/world/seam/world_menu_port.h"  // HudWeaponInfo

HudWeaponInfo HudWeaponQuery();
