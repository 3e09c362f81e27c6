// The behaviour decisions of the common family: what a member does next in its move routine (main
// routine 1). The alert test and the reaction to becoming alerted, the idle chooser driven by the
// behaviour mode, the approach, crowd and retreat rules, the way home, the close attack and the
// reactions of the armoured variants. Each decision either writes a new routine (main routine 1, a
// sub-state, step 0 and an argument) and answers 1, or changes nothing and answers 0.
#pragma once

#include <cstdint>

class EmCommon;

// The move sub-states the decisions pick.
enum : uint8_t {
  EM_MOVE_TAKE_SECOND = 12,
  EM_MOVE_CALL_OUT = 13,
  EM_MOVE_TOOL_ATTACK = 14,
  EM_MOVE_FUSE_ATTACK = 15,
  EM_MOVE_HUNT = 16,
  EM_MOVE_CLOSE_IN = 17,
  EM_MOVE_BACK_OFF = 18,
  EM_MOVE_GOAL = 19,
  EM_MOVE_TURN = 21,
  EM_MOVE_REPOSITION = 23,
  EM_MOVE_HOLD = 27,
  EM_MOVE_REACH = 51,
  EM_MOVE_CHARGE = 57,
  EM_MOVE_ALARM = 59,
  EM_MOVE_WAKE_A = 89,
  EM_MOVE_REST = 93,
  EM_MOVE_SWING_CHAIN = 109,
};

// Routine (1, sub-state, 0, argument).
void EmSetMove(EmCommon* unit, uint8_t subState, uint8_t argument = 0);
// Sub-state 27 unless the member is in it already (then nothing); true when it is in 27 afterwards
// because of this call.
bool EmHoldUnlessHolding(EmCommon* unit);
bool EmInMove(const EmCommon* unit, uint8_t subState);

int EmCheckNotice(EmCommon* unit, int flag);
void EmNoticeReact(EmCommon* unit);
void EmChooseAction(EmCommon* unit);
int EmTryPursuit(EmCommon* unit);
int EmCommonCheckCrowd(EmCommon* unit);
int EmTryCloseIn(EmCommon* unit);
int EmTryGoHome(EmCommon* unit);
int EmTryGrabPlayer(EmCommon* unit);
int EmCommonCheckHeldAttack(EmCommon* unit);
int EmCommonCheckWake(EmCommon* unit);
int EmCommonCheckRest(EmCommon* unit);
int EmCommonCheckAlarm(EmCommon* unit);
// attackCooldown 75, 45 or 30 by rank; with the flag the room's attack and throw tokens too.
void EmSetAttackCooldown(EmCommon* unit, int flag);
