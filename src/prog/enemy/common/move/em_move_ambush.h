// The ambush, upward thrower and tool start states of the common enemy: the ambush 79, the upward
// thrower 87, the tool start and run 90 and the tool rev on cue 91.
#pragma once

#include <cstdint>

#include "prog/enemy/common/move/em_move_rows.h"
#include "prog/runtime/memory/vecmath.h"

class EmCommon;

void EmMoveAmbush(EnemyBase* unit);         // 79
void EmMoveThrowUpward(EnemyBase* unit);    // 87
void EmMoveToolStartRun(EnemyBase* unit);   // 90
void EmMoveToolRevOnCue(EnemyBase* unit);   // 91

// The ambusher's attack by variant and held kind: the sub-state and its argument.
struct EmAmbushAttack {
  uint8_t subState;
  uint8_t argument;
};
EmAmbushAttack EmAmbushAttackOf(const EmCommon* unit);

// The upward throw at the aim point from the hand: the velocity and the fall step; false (no throw
// this frame) when the aim point lies straight above or below the hand.
bool EmUpwardThrow(const Vec4& hand, const Vec4& aim, float drift, Vec4* velocity, float* fallStep);

inline constexpr EmMoveRow kEmMoveAmbushRows[] = {
    {79, EmMoveAmbush}, {87, EmMoveThrowUpward}, {90, EmMoveToolStartRun}, {91, EmMoveToolRevOnCue},
};
