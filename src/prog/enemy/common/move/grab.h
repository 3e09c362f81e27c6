// The grab attempts and grab holds of the common family: the lunge (51), whose motion follows the
// target's bearing and which tracks it during event 0x8, and the leap (57); their checks (the family's
// `EmCommonCheckSeize` and `EmCommonCheckSeizeB`, melee/em_melee.h) choose the hold at event 0x2. And
// the holds: the partner hold of partner kind 4 (53), who frees herself and knocks the enemy down; the
// struggle hold of player kind 1 (54), which drains him after 40 frames unless he mashes past 10; and
// the bomb hold (56), which gives him 80 frames to mash past 15 before the burning object goes off.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/move/em_move_rows.h"

class EmCommon;

void EmMoveGrabLunge(EnemyBase* unit);     // 51
void EmMovePartnerHold(EnemyBase* unit);   // 53
void EmMoveStruggleHold(EnemyBase* unit);  // 54
void EmMoveBombHold(EnemyBase* unit);      // 56
void EmMoveGrabLeap(EnemyBase* unit);      // 57

// The lunge's direction class of a signed bearing s (0 front, 1 side mirrored, 2 side, 3 back).
int EmGrabLungeClass(float bearing);
// The lunge's tracking rate: pi/10, a third of it below rank 4.
float EmGrabLungeRate();

inline constexpr EmMoveRow kEmMoveGrabRows[] = {
    {51, EmMoveGrabLunge}, {53, EmMovePartnerHold}, {54, EmMoveStruggleHold},
    {56, EmMoveBombHold},  {57, EmMoveGrabLeap},
};
