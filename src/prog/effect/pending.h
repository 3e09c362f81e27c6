// Effect services of parts not built yet, with least bodies in pending.cpp.
#pragma once

#include <cstdint>

struct Vec4;

// The player's position (the player's subsystem). Least body: the point a test set (null forgets it),
// else the world's player unit; 0 without either.
int PlPositionGet(Vec4* out);
void PlPositionSet(const Vec4* point);

// The player-in-water check a room runs every frame: the player's water byte 0 while its joint 3 lies
// below a water surface at its position, else 7 (the byte is the player class's). Least body: nothing.
void EffPlayerInWater();
