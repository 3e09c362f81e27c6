// Room 0x22c's range game as its targets reach it (the object enemies' ObjemRangePort,
// prog/objem/seam/objem_range_port.h): the score of a hit and the special events, defined by the room
// (r22c.cpp); R22cRangePortInstall installs the room's form of the port at start-up.
#pragma once

#include <cstdint>

struct Vec4;

// A hit on a target: its kind, the result (0 shot down, 1 shot down by a zone hit, 2 hit, 3 zone
// hit), the struck point, final and the frames the target has been up.
void R22cScoreHit(int kind, int result, const Vec4& point, int final, int32_t upFrames);
// Special event n (0 to 6), once per range game each.
void R22cSpecialEvent(int n);
void R22cRangePortInstall();
