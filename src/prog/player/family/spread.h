// The spread-shot family (weapon modules wep07, wep08, wep33, wep48): one trigger pull fires 13
// pellets (19 with weapon 8) in a hexagonal spread, a pump motion follows each shot, side steps while
// aiming, and the weapon holder's pump countdown runs down every frame. Its poses are the shotguns'
// slots of their packages (kWepSlotsShotgun).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class PlayerBase;

void WepFamilySpread(PlayerBase* player);

// Pellet i of a pull: its start point and direction in the right hand's frame (the angle a is carried
// from pellet to pellet), and its shot flags.
struct PlPellet {
  Vec4 start, direction;
  int flags;
};
PlPellet PlSpreadPellet(int i, float* angle);
int PlSpreadPellets(uint32_t weapon);
