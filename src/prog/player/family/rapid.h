// The rapid-fire family (weapon modules wep11, wep12, wep27, wep29, wep39, wep49): automatic fire
// while the fire button is held, one shot every three frames of the fire motion. Its poses are the
// machine guns' slots of their packages (kWepSlotsMachineGun).
#pragma once

class PlayerBase;

void WepFamilyRapid(PlayerBase* player);
