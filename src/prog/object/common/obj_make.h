// The steps every room-object creator shares: the model data bound to the new object (or its slot
// given back), then no background collision or unit push, its volume and its place.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

// Binds the model data and textures; false (the object released) when they are refused.
bool ObjBind(ModelObject* object, uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength);
// Background collision and unit push off; a type-0 volume on the first part with the size and flags;
// the position (also the previous position) and rotation, zero when null.
void ObjSetUp(ModelObject* object, const Vec4& volumeSize, uint8_t volumeFlags, const Vec4* position,
              const Vec4* rotation);
