// The running-tool attacks of held kind 4: the swing (47) that breaks doors and pushes topplers, the
// second swing (49), the tool catch (48) the player escapes by mashing within 30 frames, and the level
// catch (50). The swings' checks are the family's (EmCommonCheckHoldFront and EmCommonCheckHoldSide on
// the tool's blow, EmCommonHeldStrike).
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveToolSwing(EnemyBase* unit);   // 47
void EmMoveToolCatch(EnemyBase* unit);   // 48
void EmMoveToolSwingB(EnemyBase* unit);  // 49
void EmMoveToolLevel(EnemyBase* unit);   // 50

inline constexpr EmMoveRow kEmToolRows[] = {
    {47, EmMoveToolSwing}, {48, EmMoveToolCatch}, {49, EmMoveToolSwingB}, {50, EmMoveToolLevel},
};
