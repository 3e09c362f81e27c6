// The work and scripted motion states of the common enemy: the work route 7, work in place 8, the
// change of form 75, the lever from a ledge 85, the brace 88, the look around 89, the script pair 101,
// the loop motion 102 and the scripted act 105.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"
#include "prog/runtime/memory/vecmath.h"

class EmCommon;

void EmMoveWorkRoute(EnemyBase* unit);    // 7
void EmMoveWorkInPlace(EnemyBase* unit);  // 8
void EmMoveReveal(EnemyBase* unit);       // 75
void EmMoveWaitAbove(EnemyBase* unit);    // 85
void EmMoveBrace(EnemyBase* unit);        // 88
void EmMoveLookAround(EnemyBase* unit);   // 89
void EmMoveScriptPair(EnemyBase* unit);   // 101
void EmMoveLoopMotion(EnemyBase* unit);   // 102
void EmMoveScriptAct(EnemyBase* unit);    // 105

// The work route of a start kind (5, 6 and 26): its work and rest points; false for any other kind.
struct EmWorkRoute {
  Vec4 work;
  Vec4 rest;
};
bool EmWorkRouteOf(uint8_t startKind, EmWorkRoute* out);

inline constexpr EmMoveRow kEmMoveWorkRows[] = {
    {7, EmMoveWorkRoute},   {8, EmMoveWorkInPlace},   {75, EmMoveReveal},     {85, EmMoveWaitAbove},
    {88, EmMoveBrace},      {89, EmMoveLookAround},   {101, EmMoveScriptPair}, {102, EmMoveLoopMotion},
    {105, EmMoveScriptAct},
};
