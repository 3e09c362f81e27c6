// The mounted gun operator states of the common enemy: the gunner 82, the gunner with a blind side 83
// and the gunner at its post 84. Without a gun (a missing set object) they run their timers and
// motions only.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveGunner(EnemyBase* unit);      // 82
void EmMoveGunnerFar(EnemyBase* unit);   // 83
void EmMoveGunnerPost(EnemyBase* unit);  // 84

inline constexpr EmMoveRow kEmMoveGunnerRows[] = {
    {82, EmMoveGunner}, {83, EmMoveGunnerFar}, {84, EmMoveGunnerPost},
};
