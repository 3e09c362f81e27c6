// The hand-reload family (weapon 28's module): the weapon fires a projectile of its own, and the next
// one is loaded by hand inside the fire step; there is no reload step. Its poses are its launcher's
// slots of the package (kWepSlotsHandReload).
#pragma once

class PlayerBase;

void WepFamilyHandReload(PlayerBase* player);
