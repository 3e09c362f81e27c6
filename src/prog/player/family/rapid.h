// The rapid-fire family (weapon modules wep11, wep12, wep27, wep29, wep39, wep49): automatic fire
// while the fire button is held, one shot every three frames of the fire motion.
#pragma once

class PlayerBase;

void WepFamilyRapid(PlayerBase* player);
