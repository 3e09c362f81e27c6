// The rooms of stage 0 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder (the rooms not built yet
// have least bodies in pending.cpp). st0.cpp makes them the stage module's table rows.
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE0_ROOMS(X) \
  X(004) X(021) X(022) X(023) X(024) X(025) X(026)

STAGE0_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st0.cpp): the roof names it, so that the table is linked in.
void Stage0TableAnchor();
