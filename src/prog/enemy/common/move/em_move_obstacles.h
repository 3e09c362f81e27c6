// The obstacle move states of the common enemy: step over 60, bash 61, kick 62, break through 63.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveStepOver(EnemyBase* unit);      // 60
void EmMoveBash(EnemyBase* unit);          // 61
void EmMoveBashKick(EnemyBase* unit);          // 62
void EmMoveBreakThrough(EnemyBase* unit);  // 63

inline constexpr EmMoveRow kEmMoveObstacleRows[] = {
    {60, EmMoveStepOver}, {61, EmMoveBash}, {62, EmMoveBashKick}, {63, EmMoveBreakThrough},
};
