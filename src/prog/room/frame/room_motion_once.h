// A room motion bound once: for a motion a room starts again and again, a missing block is named once.
#pragma once

#include <cstdint>

struct MotionData;

// RoomMotionBind for a motion a room plays again and again: a block below 64 refused before (its bit in
// `refused`) is not tried again and gives no second fault line.
bool RoomMotionBindOnce(MotionData* out, int block, uint64_t* refused);
