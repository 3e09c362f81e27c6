// Least bodies of what the player calls of subsystems not built yet: the effects' footsteps and the
// event models' part set-ups of the player and partner models.
#include "prog/player/pending.h"

// The effects' footsteps on surface 4: the player's data records carry no footstep effect yet.
bool PlFootstepEffect(int, int*, int*) { return false; }

// The event models' part set-ups of the player and partner models, and the partner state byte.
void PlEventModelPartsInit(ModelObject*, int) {}
void PlEventModelPartsMove(ModelObject*, int) {}
uint8_t PartnerStateByte() { return 0; }
