// The scope family (weapon modules wep09, wep10, wep40, wep47): aiming switches the camera to the
// scope view, shots start at its eye, a per-weapon interval follows each shot, and weapon 9 works its
// bolt between shots out of the scope. Its poses are the rifles' slots of their packages
// (kWepSlotsRifle, and the scope's own above them).
#pragma once

#include "prog/player/weapon/wep_data.h"

class PlayerBase;

void WepFamilyScope(PlayerBase* player);
// The aim-in start the launcher family shares: aim pitch and yaw step 0, pending yaw from the camera,
// head look off, lock-on, the aim-in poses of the layout.
void PlScopeAimInStart(PlayerBase* player, const WepFamilySlots& slots);
