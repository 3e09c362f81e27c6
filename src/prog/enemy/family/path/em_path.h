// The movement checks of the common family's walking sub-states: the obstacle checks a blocked member
// tries one kind per frame of the 15-frame cycle of its stuck counter (doors on frame 9, topplers 8,
// ladders 4, jump areas 5, ledges 7, vault panels 10; ladder tops every frame), the marker points, the
// way home and the scripted goal. The checks are the check half of the move table's pairs.
#pragma once

#include <cstdint>

class EmCommon;
class EnemyBase;

// Checks of sub-states 10 and 11, 16, 17 and 109, 18 and 19 (the move table's checks).
void EmCommonCheckPath(EnemyBase* unit);
void EmCommonCheckPathB(EnemyBase* unit);
void EmCommonCheckWander(EnemyBase* unit);
void EmCommonCheckWanderB(EnemyBase* unit);
void EmCommonCheckWanderC(EnemyBase* unit);
void EmCommonCheckGoal(EnemyBase* unit);
void EmCommonCheckTurn(EnemyBase* unit);

// The stuck counter's frame of the cycle a check belongs to.
enum : uint32_t {
  EM_STUCK_LADDER = 4, EM_STUCK_JUMP_AREA = 5, EM_STUCK_LEDGE = 7, EM_STUCK_TOPPLER = 8, EM_STUCK_DOOR = 9,
  EM_STUCK_VAULT = 10, EM_STUCK_CYCLE = 15,
};

int EmLadderAhead(EmCommon* unit);
int EmDeviceAhead(EmCommon* unit);
int EmClimbAhead(EmCommon* unit);
int EmTryObstacle(EmCommon* unit);
int EmCommonCheckRailing(EmCommon* unit);
