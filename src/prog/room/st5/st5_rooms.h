// The rooms of stage 5 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder. st5.cpp makes them the
// stage module's table rows; rows 0x520 to 0x52f take r500's pair.
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE5_ROOMS(X) \
  X(500) X(501) X(502) X(503) X(504) X(505) X(506) X(507) X(508) X(509) X(50a) X(50b) X(50c) X(50d) X(50e) \
  X(50f) X(510) X(511) X(512) X(513) X(514) X(515) X(516) X(517) X(518) X(519) X(51a) X(51b) X(51c) \
  X(51d) X(51e) X(51f) X(530) X(531) X(532) X(533) X(534)

STAGE5_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st5.cpp): the roof names it, so that the table is linked in.
void Stage5TableAnchor();
