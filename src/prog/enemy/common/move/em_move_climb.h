// The climbing and jumping move states of the common enemy: climb a ladder 64, climb a wall 65, raise
// a ladder 66, drop down 67, hop over 68, leap across 69.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveClimbLadder(EnemyBase* unit);  // 64
void EmMoveClimbWall(EnemyBase* unit);    // 65
void EmMoveRaiseLadder(EnemyBase* unit);  // 66
void EmMoveDropDown(EnemyBase* unit);     // 67
void EmMoveHopOver(EnemyBase* unit);      // 68
void EmMoveLeap(EnemyBase* unit);         // 69

inline constexpr EmMoveRow kEmMoveClimbRows[] = {
    {64, EmMoveClimbLadder}, {65, EmMoveClimbWall}, {66, EmMoveRaiseLadder},
    {67, EmMoveDropDown},    {68, EmMoveHopOver},   {69, EmMoveLeap},
};
