// The rooms of stage 6 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame. Every room but r610 is a placeholder (st6_placeholders.cpp); row 0x61f
// takes r600's pair again (st6.cpp). Stage 5's module fills these rooms (prog/room/st5/st5.cpp).
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE6_ROOMS(X) \
  X(600) X(601) X(602) X(603) X(604) X(605) X(606) X(607) X(608) X(609) X(60a) X(60b) X(60c) X(60d) \
  X(60e) X(60f) X(610) X(611) X(612) X(613) X(614) X(615) X(616) X(617) X(618) X(619) X(61a) X(61b) \
  X(61c) X(61d) X(61e)

STAGE6_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st6.cpp): the roof names it, so that the table is linked in.
void Stage6TableAnchor();
