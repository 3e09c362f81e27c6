// The rooms of stage 4 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder. st4.cpp makes them the
// stage module's table rows.
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE4_ROOMS(X) \
  X(400) X(402) X(403) X(404) X(405) X(406) X(40a) X(40b) X(40c) X(40d) X(40e) X(40f) X(410) X(411)

STAGE4_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st4.cpp): the roof names it, so that the table is linked in.
void Stage4TableAnchor();
