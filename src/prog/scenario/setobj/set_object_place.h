// The place a set object's placement record gives it, read back after the room has moved the object.
#pragma once

#include "prog/runtime/memory/vecmath.h"

// Position (w 1) and rotation (w 0) of a record.
struct SetObjPlacement {
  Vec4 position, rotation;
};
// The record of table index n read into `out`; false, nothing written, when no record has that index.
bool SetObjGetPlacement(int index, SetObjPlacement* out);
