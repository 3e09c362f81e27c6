// The heavy two-handed swings of variants 10 and 13: the two-sided swing (43), the advancing swing
// series (44), the raise, charge and overhead blow (45, checked by the family's EmCommonCheckSweep,
// which starts the finisher on a killing blow when the language copy byte is set) and the finisher
// (46), which ends the game at motion frame 124.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

class EmCommon;

void EmMoveSwingBoth(EnemyBase* unit);    // 43
void EmMoveSwingSeries(EnemyBase* unit);  // 44
void EmMoveCharge(EnemyBase* unit);       // 45
void EmMoveFinisher(EnemyBase* unit);     // 46

// The player in the box ahead of the enemy (x -300 to 300, y -500 to 500, z 0 to 2500 of its frame).
bool EmPlayerInSwingBox(const EmCommon* unit);

inline constexpr EmMoveRow kEmHeavySwingRows[] = {
    {43, EmMoveSwingBoth}, {44, EmMoveSwingSeries}, {45, EmMoveCharge}, {46, EmMoveFinisher},
};
