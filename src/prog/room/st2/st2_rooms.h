// The rooms of stage 2 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder. st2.cpp makes them the
// stage module's table rows.
#pragma once

#include "prog/scenario/stage/stage_module.h"

#define STAGE2_ROOMS(X) \
  X(200) X(201) X(202) X(203) X(204) X(205) X(206) X(207) X(208) X(209) X(20a) X(20b) X(20c) X(20d) \
  X(20e) X(20f) X(210) X(211) X(212) X(213) X(214) X(215) X(216) X(217) X(218) X(219) X(21a) X(21b) \
  X(21d) X(220) X(221) X(222) X(223) X(224) X(225) X(226) X(227) X(228) X(229) X(22a) X(22b) X(22c)

STAGE2_ROOMS(STAGE_ROOM_DECLARE)

// The stage table's link anchor (st2.cpp): the roof names it, so that the table is linked in.
void Stage2TableAnchor();
