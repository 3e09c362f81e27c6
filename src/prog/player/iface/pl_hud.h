// What the HUD reads of the player: the weapon object his holder holds.
#pragma once

#include "prog/world/seam/world_player_port.h"  // PlHeldWeapon

// Its flag byte and its two timers with their limits; false when he holds none.
bool PlHeldWeaponGet(PlHeldWeapon* out);
