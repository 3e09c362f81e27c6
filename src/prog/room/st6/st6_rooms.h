// The rooms of stage 6 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder (the rooms not built yet
// have least bodies in pending.cpp). st6.cpp makes them the stage module's table rows.
// Stage 5's module fills these rooms as well (prog/room/st5/st5.cpp).
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE6_ROOMS(X) \
  X(601) X(602) X(603) X(604) X(605) X(606) X(607) X(608) X(609) X(60a) X(60b) X(60c) X(60d) X(60e) \
  X(60f) X(610) X(611) X(612) X(613) X(614) X(615) X(616) X(617) X(618) X(619) X(61a) X(61b) X(61c) \
  X(61d) X(61e)

STAGE6_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st6.cpp): the roof names it, so that the table is linked in.
void Stage6TableAnchor();
