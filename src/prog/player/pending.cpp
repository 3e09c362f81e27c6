// Least bodies of what the player calls of subsystems not built yet: the effects' footsteps, the weapon
// object's settling after a visit, and the event models' part set-ups of the player and partner models.
#include "prog/player/pending.h"

// The effects' footsteps on surface 4: the player's data records carry no footstep effect yet.
bool PlFootstepEffect(int, int*, int*) { return false; }

// The main weapon object's settling moves after a sub-screen visit (world_services.h): no weapon
// object is made yet, so there is nothing to move.
void PlWeaponSettle(int) {}

// The event models' part set-ups of the player and partner models, and the partner state byte.
void PlEventModelPartsInit(ModelObject*, int) {}
void PlEventModelPartsMove(ModelObject*, int) {}
uint8_t PartnerStateByte() { return 0; }
