// The waiting move states of the common enemy: stand guard 0, watch 1, idle then turn 5, lookout 6,
// walk then wait 76, wait for a cue 77, timed wait 78, idle and notice 81, calm down 93, idle and watch
// 100, face the player 104.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

class EmCommon;

void EmMoveStand(EnemyBase* unit);           // 0
void EmMoveWatch(EnemyBase* unit);           // 1
void EmMoveIdleThenTurn(EnemyBase* unit);    // 5
void EmMoveLookout(EnemyBase* unit);         // 6
void EmMoveWalkThenWait(EnemyBase* unit);    // 76
void EmMoveWaitAct(EnemyBase* unit);         // 77
void EmMoveWaitTimed(EnemyBase* unit);       // 78
void EmMoveIdleNotice(EnemyBase* unit);      // 81
void EmMoveCalmDown(EnemyBase* unit);        // 93
void EmMoveIdleWatch(EnemyBase* unit);       // 100
void EmMoveFacePlayer(EnemyBase* unit);      // 104

// The held kind-4 tool started: its running effect on the held object (bank 16, number), the tool bit
// and the two sound timers.
void EmStartHeldTool(EmCommon* unit, int number);
// The draw alpha (1.0 drawn, 0.0 invisible): kept and given to every body node's opacity.
void EmSetDrawAlpha(EmCommon* unit, float alpha);
// Hidden from sight and shots, and shown again (the watchers, lookouts and hidden starts).
void EmHideUnit(EmCommon* unit);
void EmShowUnit(EmCommon* unit);

inline constexpr EmMoveRow kEmMoveWaitRows[] = {
    {0, EmMoveStand},         {1, EmMoveWatch},      {5, EmMoveIdleThenTurn}, {6, EmMoveLookout},
    {76, EmMoveWalkThenWait}, {77, EmMoveWaitAct},   {78, EmMoveWaitTimed},   {81, EmMoveIdleNotice},
    {93, EmMoveCalmDown},     {100, EmMoveIdleWatch}, {104, EmMoveFacePlayer},
};
