// Room 0x30b's crane: the claw's steering step, callable without the room.
#pragma once

#include "prog/runtime/memory/vecmath.h"

// One step of pos toward target at most maxSpeed a frame, the velocity grown by accel toward it and
// capped at maxSpeed (or the speed plus accel when smaller); with maxSpeed 0 or less the velocity brakes
// by accel (to zero when accel exceeds the speed less accel). Whether the end was reached: within
// maxSpeed of the target, or stopped.
bool R30bAccelToward(Vec4* pos, const Vec4& target, float maxSpeed, Vec4* velocity, float accel);
