// The lock-on: with the lock-on option the player's aim picks the best enemy in sight (near and ahead
// first), keeps it in lockTarget (a serial-checked reference: a target that is gone or replaced in its
// slot counts as none) and pulls the aim toward it for the holder's countdown.
#pragma once

#include "prog/runtime/memory/vecmath.h"

class EnemyBase;
class PlayerBase;

constexpr float kPlLockNever = 1.0e12f;  // a score that is never chosen

bool PlLockOnValid(EnemyBase* unit, const Vec4* eye);
float PlLockOnScore(const Vec4* eye, EnemyBase* unit, float limit);
EnemyBase* PlLockOnFind(const Vec4* eye, EnemyBase* excluded, float limit);
// The holder's operations, on the player that holds it.
void PlLockOnAcquire(PlayerBase* player);
void PlLockOnSwitch(PlayerBase* player);
void PlLockOnStep(PlayerBase* player);
void PlLockOnAim(PlayerBase* player, float speed, int mode);
// Whether the lock-on option is on.
bool PlLockOnOption();
