// The rooms of stage 7 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder (the rooms not built yet
// have least bodies in pending.cpp). st7.cpp makes them the stage module's table rows.
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE7_ROOMS(X) \
  X(700)

STAGE7_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st7.cpp): the roof names it, so that the table is linked in.
void Stage7TableAnchor();
