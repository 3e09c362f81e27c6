// A (sub-state, routine) row of the move table: each file of the move states lists its own, and the
// table (family/dispatch) lays the lists over its least routine.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"

struct EmMoveRow {
  uint8_t subState;
  EmRoutine routine;
};
