// The staged states of the common enemy: the cabin stomp 86, the ride 92, the scripted jump 94 and
// the turret gunner 95; and the routines the cabin hands the player and the partner.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveCabinStomp(EnemyBase* unit);    // 86
void EmMoveRideProp(EnemyBase* unit);      // 92
void EmMoveScriptJump(EnemyBase* unit);    // 94
void EmMoveTurretGunner(EnemyBase* unit);  // 95

// The player rides out the cabin's jolt on the enemy's fourth special motion, and the partner with
// him; with argument 0 each lets go at the end of it, with argument 1 each holds its fall.
void PlCabinRideRoutine(EnemyBase* victim);
void PartnerCabinRideRoutine(EnemyBase* victim);

inline constexpr EmMoveRow kEmMoveStagedRows[] = {
    {86, EmMoveCabinStomp}, {92, EmMoveRideProp}, {94, EmMoveScriptJump}, {95, EmMoveTurretGunner},
};
