// The grab-hold and scripted head-burst move states of the common family: the front hold (52), which
// hurts the held player every frame until he breaks free by mashing or is finished; the rear hold (55),
// whose mash count decides the damage the enemy takes when thrown off; and the scripted head burst
// (74), which waits for placement flag 0x1 and bursts the head into a revival at frame 201.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/move/em_move_rows.h"

class EmCommon;

void EmMoveGrabHoldFront(EnemyBase* unit);      // 52
void EmMoveGrabHoldRear(EnemyBase* unit);       // 55
void EmMoveScriptedHeadBurst(EnemyBase* unit);  // 74

// The damage the front hold takes from the player a frame: 10 x the grab rate, half plus 1 with
// placement flag 0x4 unless system flag 26.
int EmGrabHoldDamage(const EmCommon* unit);
// The damage the enemy takes when thrown off by n presses: 100 below `low`, 9999 from `high`, between
// them 100 or 9999 on a random bit (100 for a headless enemy).
int EmGrabBreakDamage(const EmCommon* unit, int32_t presses, int32_t low, int32_t high);

// The move table's rows of these states (applied by the move table's maker).
inline constexpr EmMoveRow EmHoldsMoveRows[] = {
    {52, EmMoveGrabHoldFront},
    {55, EmMoveGrabHoldRear},
    {74, EmMoveScriptedHeadBurst},
};
