// The rides that take the items the enemies drop on them: the first live room object of the kind (59 the
// ride cars, 62 the vehicle) that takes a dropped item at the position, with the resting point in the
// frame of its part and that part as the slot; null when none takes it.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

ModelObject* ObjTakesDrop(uint8_t kind, const Vec4* position, Vec4* restingPoint, int* slot);
