// The bolt-action family (weapon 48's module wep50): after each shot the bolt is cycled in the fire
// motion while shots are loaded; firing the last one leaves the bolt uncycled (the weapon's unloaded
// mark), and the next press with a shot loaded cycles it (the reload step) instead of firing.
#pragma once

class PlayerBase;

void WepFamilyBoltAction(PlayerBase* player);
// The single-shot aim-in start with the flags 5 under playerFlags 0x40 (shared by the hand reload).
void PlBoltAimInStart(PlayerBase* player);
// The settle: the motion played out, then the aim hold.
void PlBoltAimInSettle(PlayerBase* player);
