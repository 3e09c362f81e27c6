// The staged states of the common enemy: the cabin stomp 86, the ride 92, the scripted jump 94 and
// the turret gunner 95. The cabin hands the player and the partner the family's scripted-pair
// routines (VictimRoutineScripted, PartnerRoutineScripted).
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveCabinStomp(EnemyBase* unit);    // 86
void EmMoveRideProp(EnemyBase* unit);      // 92
void EmMoveScriptJump(EnemyBase* unit);    // 94
void EmMoveTurretGunner(EnemyBase* unit);  // 95

inline constexpr EmMoveRow kEmMoveStagedRows[] = {
    {86, EmMoveCabinStomp}, {92, EmMoveRideProp}, {94, EmMoveScriptJump}, {95, EmMoveTurretGunner},
};
