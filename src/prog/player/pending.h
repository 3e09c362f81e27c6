// What the player calls of subsystems that are not built yet. The least bodies (pending.cpp): the
// thrown objects' launch, which the weapon objects own (prog/player/weapon/held_weapon.h declares it),
// and the effects' footsteps.
#pragma once

#include <cstdint>
