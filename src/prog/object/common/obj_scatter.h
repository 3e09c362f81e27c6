// The three-point scatter of a bar knocked loose or a bolt falling off: the object is three anchor
// points joined by rigid links that fall, bounce and settle on the floor under it (the second
// collision system, 50 above it). The anchors and the bounce factors come from the scatter variant
// (0 to 4; others read as 0).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

enum : uint32_t {
  OBJ_SCATTER_PIECES = 3,
  OBJ_SCATTER_LANDED = 0x1,   // a landed piece fell faster than 50 a frame (the first such frame is the landing)
  OBJ_SCATTER_SETTLED = 0x2,  // the pieces came to rest: the object keeps the settled pose
};

// The anchor point of a piece in the object's own frame.
Vec4 ObjScatterAnchor(uint8_t variant, uint32_t piece);
// One frame: gravity, the links relaxed 30 times against the floor, the landed pieces bounced, the
// object's world matrix and position rebuilt from the points (settled: its rotation too). Velocities in
// units per frame.
uint32_t ObjScatterStep(ModelObject* object, Vec4 velocity[OBJ_SCATTER_PIECES], uint8_t variant);
