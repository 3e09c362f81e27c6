// The rooms of stage 1 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder (the rooms not built yet
// have least bodies in pending.cpp). st1.cpp makes them the stage module's table rows.
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE1_ROOMS(X) \
  X(100) X(101) X(102) X(103) X(104) X(105) X(106) X(107) X(108) X(109) X(10a) X(10b) X(10c) X(10d) \
  X(10e) X(10f) X(111) X(112) X(113) X(117) X(118) X(119) X(11a) X(11b) X(11c) X(11d) X(11e) X(11f) \
  X(120)

STAGE1_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st1.cpp): the roof names it, so that the table is linked in.
void Stage1TableAnchor();
