// The waiting, evading and recovering move states of the common enemy: shy aside 22, step in 23, wait
// at a post 24, wait in the territory 25, crouch and rise 26, sidestep 29, stay down 30, get up 31.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

class EmCommon;

void EmMoveShyAside(EnemyBase* unit);      // 22
void EmMoveStepIn(EnemyBase* unit);        // 23
void EmMoveWaitPost(EnemyBase* unit);      // 24
void EmMoveWaitTerritory(EnemyBase* unit); // 25
void EmMoveCrouchRise(EnemyBase* unit);    // 26
void EmMoveSidestep(EnemyBase* unit);      // 29
void EmMoveStayDown(EnemyBase* unit);      // 30
void EmMoveGetUp(EnemyBase* unit);         // 31

// The sidestep's choice (0 and 1 the plain dodge to a side, 2 the back step, 3 its mirror) from the
// side drawn and the two clearance probes at height 250 in the unit's frame: behind (from 1000 behind
// it to its own point) and ahead (from its own point to 1000 ahead).
int EmSidestepChoice(EmCommon* unit, int side, bool probe);

inline constexpr EmMoveRow kEmMoveRecoverRows[] = {
    {22, EmMoveShyAside}, {23, EmMoveStepIn},  {24, EmMoveWaitPost}, {25, EmMoveWaitTerritory},
    {26, EmMoveCrouchRise}, {29, EmMoveSidestep}, {30, EmMoveStayDown}, {31, EmMoveGetUp},
};
