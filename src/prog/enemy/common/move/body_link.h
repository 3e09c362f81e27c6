// The strike of the body link (32): the body holds still in its fixed strike motion while the joined
// attacker strikes: the kind-22 prop its strike state (or, for familyStyle 1, its release toward the
// target), the id-0x25 unit its near attack within 1600 or its far attack, which starts linkTimer.
#pragma once

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/move/em_move_rows.h"

void EmMoveBodyLinkStrike(EnemyBase* unit);  // 32

inline constexpr EmMoveRow kEmMoveBodyLinkRows[] = {{32, EmMoveBodyLinkStrike}};
