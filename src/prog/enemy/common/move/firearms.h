// The firearm attacks of the common enemy: the crossbow of held kind 8 (33), the launcher of held kind
// 12 (34), the machine gun of variant 2 (35) and the wait to launch (96). They raise the weapon, aim
// with a pitch-blended pose, fire through the fire gate and put the weapon away.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"
#include "prog/runtime/memory/vecmath.h"

class EmCommon;

void EmMoveCrossbow(EnemyBase* unit);    // 33
void EmMoveLauncher(EnemyBase* unit);    // 34
void EmMoveMachineGun(EnemyBase* unit);  // 35
void EmMoveWaitLaunch(EnemyBase* unit);  // 96

// The aim pitch from a joint toward a point, in units where pi is 1024 (positive aims down; with `steep`
// a downward value takes 1536 / pi), clamped to +-255.
float EmAimPitch(EmCommon* unit, int joint, const Vec4& point, bool steep);
// The fire gate: true when the shot may go (the first-shot trigger, or no hit on the player pending,
// the group fire token free when asked, on screen from rank 5 down, and below rank 4 a coin won).
bool EmFireGate(EmCommon* unit, bool tokenTest);

inline constexpr EmMoveRow kEmFirearmsRows[] = {
    {33, EmMoveCrossbow}, {34, EmMoveLauncher}, {35, EmMoveMachineGun}, {96, EmMoveWaitLaunch},
};
