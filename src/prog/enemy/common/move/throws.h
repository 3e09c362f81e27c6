// The throws and thrower posts of the common family: the plain throw (36), lobbed or, for held kind 6,
// straight at the player; the armed throw (37) of the lit kind-9 object on its arc; the thrower post
// (80; argument 0 keeps within 10 degrees of its post, 1 turns freely, 2 also draws from a reserve
// after each throw), the fixed thrower (106) that throws along its set-up facing at each trigger, and
// the outpost thrower (108) that throws every 60 to 89 frames while the player keeps outside.
#pragma once

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/move/em_move_rows.h"
#include "prog/runtime/memory/vecmath.h"

class EmCommon;

void EmMoveThrowHeld(EnemyBase* unit);     // 36
void EmMoveThrowArmed(EnemyBase* unit);    // 37
void EmMoveThrowerPost(EnemyBase* unit);   // 80
void EmMoveFixedThrower(EnemyBase* unit);  // 106
void EmMoveOutpostThrower(EnemyBase* unit);  // 108

// The plain throw's velocity in the enemy's frame (before the turn by its yaw): the random sideways
// part, fixed at 50 or -10 below rank 4 half the time (eight in ten below rank 2), and the rise by the
// player's elevation.
Vec4 EmPlainThrowVelocity(const EmCommon* unit);
// Both lanes of the throw (300 either side, 2000 up, 5000 ahead) clear of the enemy walls.
bool EmThrowLaneClear(const EmCommon* unit);
// The next object of the stock into the hand: the pending (second) object while it is live, or a new
// one of its kind with the endless-stock bit.
void EmTakeNextObject(EmCommon* unit);

inline constexpr EmMoveRow kEmMoveThrowRows[] = {
    {36, EmMoveThrowHeld},     {37, EmMoveThrowArmed},       {80, EmMoveThrowerPost},
    {106, EmMoveFixedThrower}, {108, EmMoveOutpostThrower},
};
