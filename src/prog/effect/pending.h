// Effect services of parts not built yet (the area effects and the water surfaces), with least bodies
// in pending.cpp.
#pragma once

#include <cstdint>

struct Vec4;

// The room's area effects, once a room frame before the instances. Least body: nothing.
void EffAreaUpdate();
// The instance types of the water surfaces and the screen-filter switch (66 to 69): start, move and
// kill. Least bodies: a start that succeeds, no move, no kill.
struct EffInstance;
int EffWaterInstanceStart(EffInstance* instance, const uint8_t* element);
void EffWaterInstanceMove(EffInstance* instance);
void EffWaterInstanceKill(EffInstance* instance);
// Whether the position lies in an area of the room's effect-area list that is sheltered (flag 0x1),
// and in one of an area group. Least bodies 0 (no list is read yet).
int EffAreaSheltered(const Vec4* position);
int EffAreaGroupContains(const Vec4* position, uint32_t areaGroup);
