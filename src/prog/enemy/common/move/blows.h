// The close blows of the common enemy: the swing (38), the kick (39), the catching lunge of held kind 7
// (40), the thrust (41), the high or low swing of held kind 6 (42) and the relentless advance of
// variant 22 (109, checked by the family's EmCommonCheckWanderC). Every blow is the family's strike
// (EmCommonAttackHit) on a series of centres; a landed strike stops the rest of its series. And the
// rules the heavy swings and the tool share with them: the wind-up timer and the ending's cooldown.
#pragma once

#include <cstdint>

#include "prog/enemy/common/move/em_move_rows.h"
#include "prog/runtime/memory/vecmath.h"

class EmCommon;

void EmMoveSwing(EnemyBase* unit);       // 38
void EmMoveKick(EnemyBase* unit);        // 39
void EmMoveLunge(EnemyBase* unit);       // 40
void EmMoveThrust(EnemyBase* unit);      // 41
void EmMoveHighLow(EnemyBase* unit);     // 42
void EmMoveRelentless(EnemyBase* unit);  // 109

// The wind-up: stateTimer 20 (5 below rank 4, 30 above rank 6) and the landed mark cleared.
void EmBlowWindUp(EmCommon* unit);
// The ending of a blow: landed, attackCooldown 15 (45 below rank 4, 90 below rank 2, or `longCooldown`
// when nonzero); missed, rank event 11 and the cooldown kept.
void EmBlowEnding(EmCommon* unit, int16_t longCooldown = 0);
// The cooldown of a landed ending by rank.
int16_t EmBlowCooldown();
// One strike of the row centred on `centre` from `from`; true when it reached the player or partner.
bool EmBlowAt(EmCommon* unit, const Vec4& centre, const Vec4& from, uint32_t row, int joint);
// A series of strikes of the row from the point `from` of a frame (the unit's joint, or the held object
// when joint < 0) at centres (x, y, z) of the same frame; `part` orients the strike's effects (-1: the
// frame's joint, or 0 for the held object).
bool EmBlowSeries(EmCommon* unit, int joint, const Vec4& from, const Vec4* centres, int count, uint32_t row,
                  int part = -1);

inline constexpr EmMoveRow kEmBlowsRows[] = {
    {38, EmMoveSwing}, {39, EmMoveKick}, {40, EmMoveLunge}, {41, EmMoveThrust}, {42, EmMoveHighLow},
    {109, EmMoveRelentless},
};
