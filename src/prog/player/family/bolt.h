// The bolt-action family (weapon 48's module wep50): after each shot the bolt is cycled in the fire
// motion while shots are loaded; firing the last one leaves the bolt uncycled (the weapon's unloaded
// mark), and the next press with a shot loaded cycles it (the reload step) instead of firing. Its poses
// are its launcher's slots of the package (kWepSlotsBoltAction).
#pragma once

#include "prog/player/weapon/wep_data.h"

class PlayerBase;

void WepFamilyBoltAction(PlayerBase* player);
// The single-shot aim-in start of the layout with the flags 5 under playerFlags 0x40 (shared by the hand
// reload).
void PlBoltAimInStart(PlayerBase* player, const WepFamilySlots& slots);
// The settle: the motion played out, then the aim hold.
void PlBoltAimInSettle(PlayerBase* player);
