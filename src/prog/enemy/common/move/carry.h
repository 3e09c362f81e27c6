// Carrying the partner away (58): the enemy lifts the partner it caught onto its shoulder and walks her
// to the carry goal (the room's escape point away from the player, switched to the exit of a near
// entry), climbing and jumping down with her on the way; freed, it chooses again; hurt, the damage
// routine puts her down; at the goal the world stops but for the two of them, the screen goes black
// and the game is lost.
#pragma once

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveCarryPartner(EnemyBase* unit);  // 58

inline constexpr EmMoveRow kEmMoveCarryRows[] = {{58, EmMoveCarryPartner}};
