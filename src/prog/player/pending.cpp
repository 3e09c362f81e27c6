// Least bodies of what the player calls of the weapon objects and the effects, until they are built.
#include "prog/player/pending.h"

#include "prog/player/weapon/held_weapon.h"
#include "prog/runtime/services/svc_enemy.h"

// The thrown object's flight belongs to the weapon objects: it stays where it was made.
void ThrownObjectLaunch(ModelObject*, const Vec4*, float) {}

// The effects' footsteps on surface 4: the player's data records carry no footstep effect yet.
bool PlFootstepEffect(int, int*, int*) { return false; }
