// The hidden and dormant starts of the common enemy: hidden and walking in 2, hidden and dropping 3,
// hidden and running in 4, waiting then dropping 97, waiting then running 98, dormant 99, jumping
// down 103. The cue is the placement's trigger bit, which scripts and lookouts set.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

class EmCommon;

void EmMoveHiddenWalkIn(EnemyBase* unit);  // 2
void EmMoveHiddenDrop(EnemyBase* unit);    // 3
void EmMoveHiddenRunIn(EnemyBase* unit);   // 4
void EmMoveWaitThenDrop(EnemyBase* unit);  // 97
void EmMoveWaitThenRun(EnemyBase* unit);   // 98
void EmMoveDormant(EnemyBase* unit);       // 99
void EmMoveJumpDown(EnemyBase* unit);      // 103

// Shown from hiding: hunting, awake, the start kind spent, and the held object's cue.
void EmAppear(EmCommon* unit);
// The held object's cue of a woken enemy (held kinds 7 and 8).
void EmHeldObjectCue(EmCommon* unit);

inline constexpr EmMoveRow kEmMoveHiddenRows[] = {
    {2, EmMoveHiddenWalkIn}, {3, EmMoveHiddenDrop}, {4, EmMoveHiddenRunIn}, {97, EmMoveWaitThenDrop},
    {98, EmMoveWaitThenRun}, {99, EmMoveDormant},   {103, EmMoveJumpDown},
};
