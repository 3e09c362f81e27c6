// The mounted gun a common enemy operates (start kinds 39 to 41, move sub-states 82 to 84), assembled
// from four set objects of the room: for gun kind k the set-object table slots 200 + 4k to 203 + 4k
// hold the stand, the swivel, the cradle and the barrels. The swivel's place is the pivot and its yaw
// the gun's first aim; the gun turns and sweeps in yaw, the vertical input raises or lowers the cradle,
// and once started the barrels spin and it fires every third frame along its line (the barrel frame's
// -z axis, 2000 below the pivot's height in that frame).
#pragma once

#include "prog/enemy/seam/em_blocks.h"


enum : int { EM_MOUNTED_GUN_KINDS = 3, EM_MOUNTED_GUN_FIRST_SLOT = 200, EM_MOUNTED_GUN_PIECES = 4 };
enum : int { EM_GUN_STAND = 0, EM_GUN_SWIVEL = 1, EM_GUN_CRADLE = 2, EM_GUN_BARRELS = 3 };

// The gun of the kind (0 to 2) from the current room's set objects; null when the kind is out of range
// or one of its four set objects is missing. A kind made again starts afresh from its set objects.
MountedGun* EmMountedGunAssemble(int kind);
