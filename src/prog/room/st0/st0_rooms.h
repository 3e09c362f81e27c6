// The rooms of stage 0 (room numbers in hexadecimal): each has a set-up function RxxxInit and a
// per-frame function RxxxFrame, defined in the room's own file in this folder (r004.cpp; the surface
// rooms r021 to r026 in surface_rooms.cpp). st0.cpp makes them the stage module's table rows.
#pragma once

#include <cstdint>

#include "prog/scenario/stage/stage_module.h"

#define STAGE0_ROOMS(X) \
  X(004) X(021) X(022) X(023) X(024) X(025) X(026)

STAGE0_ROOMS(STAGE_ROOM_DECLARE)

// r004's tuning: the player's three surface bytes as its last frame left them.
const uint8_t* R004SurfaceBytes();

// The stage table's link anchor (st0.cpp): the roof names it, so that the table is linked in.
void Stage0TableAnchor();
