// Type 0x2D's floor and float states (move sub-states 1 to 10, 14, 15, 18 and 26 to 36), with the
// pieces its other states share: the settle and fall steps, the choice of the approach, the rank's
// attack pauses, the arm's attack test and the chooser of the float states.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class Em2d;

// The states.
void Em2dWait(Em2d* unit);
void Em2dApproach(Em2d* unit);
void Em2dTurnAround(Em2d* unit);
void Em2dLeapToWall(Em2d* unit);
void Em2dHold(Em2d* unit);
void Em2dSwipe(Em2d* unit);
void Em2dSpit(Em2d* unit);
void Em2dFinisher(Em2d* unit);
void Em2dRoar(Em2d* unit);
void Em2dLunge(Em2d* unit);
void Em2dLungeGrabCheck(Em2d* unit);
void Em2dPause(Em2d* unit);
void Em2dRecover(Em2d* unit);
void Em2dVault(Em2d* unit);
void Em2dRearUp(Em2d* unit);
void Em2dDive(Em2d* unit);
void Em2dFloat(Em2d* unit);
void Em2dGlide(Em2d* unit);
void Em2dGlideB(Em2d* unit);
void Em2dGlideC(Em2d* unit);
void Em2dRise(Em2d* unit);
void Em2dSink(Em2d* unit);
void Em2dGlideTurn(Em2d* unit);
void Em2dGlideSwipe(Em2d* unit);
void Em2dGlideCharge(Em2d* unit);
void Em2dLatchCheck(Em2d* unit);
// The next float state.
void Em2dFloatChoose(Em2d* unit);

// ---- What the other states share -------------------------------------------------------------------------

// The settle step: the velocity (gravity 20 a frame) and the floor under the previous place.
void Em2dSettle(Em2d* unit);
// A fall: the velocity (gravity 20 a frame), once or twice a frame, the floor under the place (or, with
// `underPrevious`, the previous place).
enum Em2dFallResult : uint8_t { EM2D_FALLING = 0, EM2D_LANDED = 1, EM2D_NO_FLOOR = 2 };
Em2dFallResult Em2dFall(Em2d* unit, bool twice, bool underPrevious = false);
// The end of a fall where there is no floor: no item drop, death 0.
void Em2dNoFloor(Em2d* unit);
// The fall step of the states (one move a frame): landed, or still falling; a fall with no floor ends
// in death 0 (the answer is then EM2D_NO_FLOOR).
Em2dFallResult Em2dFallStep(Em2d* unit, bool twice, bool underPrevious = false);
// State 3 when the goal lies more than 2pi/3 off the facing, else state 2.
void Em2dChooseApproach(Em2d* unit);
// The attack pauses after a hold (table A) and after an attack (table B) by the rank.
int32_t Em2dPauseA();
int32_t Em2dPauseB();
// 200 or 0 by a random bit: the damage sum an attack starts with.
int32_t Em2dRandDamageSum();
// Attack record `record` at the arm's joints (7 to 9, or 11 to 13 while the motion plays mirrored) in
// each frame of the motion's event bit 0; what it hit (EM2D_HIT_*).
int Em2dArmAttack(Em2d* unit, int record);
bool Em2dMirrored(const Em2d* unit);
// The yaw of the world matrix's forward axis.
float Em2dMatrixYaw(const Em2d* unit);
// The height raised to the floor under the place.
void Em2dRaiseToFloor(Em2d* unit);
// The turn toward the player by at most `max` (nothing without a player).
void Em2dTurnToPlayer(Em2d* unit, float max);
