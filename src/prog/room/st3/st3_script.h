// The steps several stage-3 rooms share that reach past the room frame (the frame reaches only runtime
// to scenario): placement entries read and copied through checked accessors, and the reinforcement
// count that a room keeps in three of its flags.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

// Placement entry n's place (its position words times 10, w 1) and yaw (its yaw word in radians, 2 pi
// / 32768 a step); false, nothing written, for an entry outside the list.
bool St3PlacementPlace(int entry, Vec4* at, float* yaw);
// Entry `from` copied whole over entry `to`; false, nothing copied, when either lies outside the list.
bool St3PlacementCopy(int to, int from);

// A count of 0 to 8 kept in the current room's flags: 0 to 7 in flags low .. low + 2 (values 1, 2, 4),
// 8 marked by the flag `full` alone (the three low flags then clear).
int St3CountGet(uint32_t low, uint32_t full);
void St3CountSet(uint32_t low, uint32_t full, int count);
