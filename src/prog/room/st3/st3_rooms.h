// The rooms of stage 3 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder. st3.cpp makes them the
// stage module's table rows.
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE3_ROOMS(X) \
  X(300) X(301) X(303) X(304) X(305) X(306) X(307) X(308) X(309) X(30a) X(30b) X(30c) X(30d) X(30e) \
  X(30f) X(310) X(311) X(312) X(315) X(316) X(317) X(318) X(31a) X(31b) X(31c) X(31d) X(320) X(321) \
  X(325) X(326) X(327) X(328) X(329) X(330) X(331) X(332) X(333) X(334)

STAGE3_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st3.cpp): the roof names it, so that the table is linked in.
void Stage3TableAnchor();

// Room 0x320: how long an order of the ally must stay due in a phase (0 to 7), scaled by the rank.
int R320OrderInterval(int phase);
