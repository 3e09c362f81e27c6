// The hunting move states of the common enemy (walk and track 16, run toward 17, move off 18, look
// around 20, turn around 21, hold 27, face the player 28) and the rules every move state shares: the
// motion of a package entry, the head tracking, the facing target, the phase argument, the target-down,
// headless and death rules, the attack choice and the frame tail.
#pragma once

#include <cstdint>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/move/em_move_rows.h"

// ---- Shared rules ---------------------------------------------------------------------------------

// Starts the motion of a package entry (with the key table of keys, 0 none) on the body: blend frames,
// play flags, start frame; false, with the stand motion started instead, when the package lacks it.
bool EmMoveMotion(EmCommon* unit, uint32_t entry, uint32_t keys, uint32_t blend, uint32_t flags, int start = 0);
// A script's special motion n (0 to 3; n 0 with its key table when keyed); false when unset.
bool EmMoveSpecial(EmCommon* unit, int n, bool keyed, uint32_t blend, uint32_t flags);
// The play flags with the mirror bit when the placement mirrors the unit's motions.
uint32_t EmPlacementMirror(const EmCommon* unit, uint32_t flags);
// A motion step's status at the end of the motion or of a loop cycle.
bool EmMotionEnded(uint16_t status);
// The key events the motion raised this frame.
bool EmKeyEvent(const EmCommon* unit, uint8_t bits);
// The motion's frame strictly within 0.3 of f.
bool EmInFrameWindow(const EmCommon* unit, float f);
// (1, sub-state, step, argument).
void EmSetMoveStep(EmCommon* unit, uint8_t subState, uint8_t step, uint8_t argument);

// Head tracking: while hunting, the head turns toward the target this frame.
void EmHeadTrack(EmCommon* unit);
// The facing target: the pursuit point, or the player from a high post more than 500 above him.
bool EmFacingPlayer(const EmCommon* unit);
Vec4 EmFacingTarget(const EmCommon* unit);
// The signed and absolute yaw from the facing to the facing target.
float EmFacingYaw(const EmCommon* unit);
// The current motion's phase as an argument byte: frame x 255 / frame count.
uint8_t EmPhaseArgument(const EmCommon* unit);
// The player, or a partner, below 1 hit point.
bool EmTargetDown();
// A headless unit past its grace with 1 hit point drops to 0; with fallOut also below -99000.
void EmHeadlessRule(EmCommon* unit, bool fallOut);
// At 0 hit points or below: (2, 9, 0, 0) and true.
bool EmDeathRule(EmCommon* unit);
// The attack choice (the family's one order); with skipBackOff the back-off test is left out.
int EmTryAttacks(EmCommon* unit, bool skipBackOff = false);
// The idle voice, the open hand, and the armed sound and the taunt where asked.
void EmFrameTail(EmCommon* unit, bool armed, bool taunt);
// The yaw turned toward a point (or the player) by at most limit.
void EmTurnToward(EmCommon* unit, const Vec4& point, float limit);
void EmTurnToPlayer(EmCommon* unit, float limit);
float EmPlayerYawAbs(const EmCommon* unit);
// The turn-around motion (entries 0x60/0x64, 0x58/0x5c with argument 1, the Em60's and the armoured
// variants'), bodyYaw the goal half a turn round and stateTimer 60.
void EmStartTurnMotion(EmCommon* unit, uint8_t argument, bool mirrored);
// Key event 0x8: bodyYaw and the yaw turn toward the point by at most pi/32.
void EmTurnMotionStep(EmCommon* unit, const Vec4& point);

// ---- States ---------------------------------------------------------------------------------------

void EmMoveWalkTrack(EnemyBase* unit);   // 16
void EmMoveRunToward(EnemyBase* unit);   // 17
void EmMoveMoveOff(EnemyBase* unit);     // 18
void EmMoveLookRound(EnemyBase* unit);   // 20
void EmMoveTurnAround(EnemyBase* unit);  // 21
void EmMoveHold(EnemyBase* unit);        // 27
void EmMoveFaceUp(EnemyBase* unit);      // 28

inline constexpr EmMoveRow kEmMovePursuitRows[] = {
    {16, EmMoveWalkTrack}, {17, EmMoveRunToward}, {18, EmMoveMoveOff}, {20, EmMoveLookRound},
    {21, EmMoveTurnAround}, {27, EmMoveHold},     {28, EmMoveFaceUp},
};
