// The player as the effects read it: its position (the area effects lift it by 100, the repelled
// particles push away from it), with a point tests can put in its place.
#pragma once

struct Vec4;

// The player's position: the point a test set, else the live player unit of the character pool
// (PlayerPlacementGet); 0 without either.
int PlPositionGet(Vec4* out);
// Tests: a point that stands for the player (null forgets it).
void PlPositionSet(const Vec4* point);
