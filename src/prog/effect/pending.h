// Effect services of parts not built yet, with least bodies in pending.cpp.
#pragma once

#include <cstdint>

struct Vec4;

// The player's position (the player's subsystem). Least body: the point a test set (null forgets it),
// else the world's player unit; 0 without either.
int PlPositionGet(Vec4* out);
void PlPositionSet(const Vec4* point);
