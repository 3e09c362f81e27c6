// The launcher family (weapon modules wep13 and wep46): the weapon object makes the shot itself along
// the camera line handed to it; after the shot the weapon is handed over (unless variant 2) and taken
// back at the next aim-in; side steps while aiming; the knife from the lower step. Its poses are the
// launcher's slots of its package (kWepSlotsLauncher).
#pragma once

class PlayerBase;

void WepFamilyLauncher(PlayerBase* player);
