// The noticing move states of the common enemy: run off 10, walk off 11, take out an object 12, shout
// 13, arm the object 14, ready the throw 15, answer a call 59.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveRunOff(EnemyBase* unit);       // 10
void EmMoveWalkOff(EnemyBase* unit);      // 11
void EmMoveTakeOut(EnemyBase* unit);      // 12
void EmMoveShout(EnemyBase* unit);        // 13
void EmMoveArmHeld(EnemyBase* unit);      // 14
void EmMoveReadyThrow(EnemyBase* unit);   // 15
void EmMoveAnswerCall(EnemyBase* unit);   // 59

inline constexpr EmMoveRow kEmMoveNoticeRows[] = {
    {10, EmMoveRunOff}, {11, EmMoveWalkOff},    {12, EmMoveTakeOut},   {13, EmMoveShout},
    {14, EmMoveArmHeld}, {15, EmMoveReadyThrow}, {59, EmMoveAnswerCall},
};
