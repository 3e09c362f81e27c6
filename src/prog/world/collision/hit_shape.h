// HitShape: the chain of damage shapes of a character or object (capsules and boxes fixed to joints)
// that shots, blades and explosions are tested against. The first shape is a field of every
// ModelObject; further shapes are records owned by the unit's class and chained to it.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

enum : uint16_t {
  HIT_SHAPE_ACTIVE = 0x1,       // inactive shapes are skipped
  HIT_SHAPE_AXIS_X = 0x2,       // capsule axis along x
  HIT_SHAPE_AXIS_Z = 0x4,       // capsule axis along z (y when neither)
  HIT_SHAPE_BOX = 0x8,          // box: radius = half x, length = height, second size = half z
  HIT_SHAPE_CONDITIONAL = 0x10, // skipped by the shot kinds of HitShapeTakesShot
};

struct HitShape {
  float offset[4] = {};   // start point in the joint's (or the unit's) space
  Vec4 lastHit{};         // written by the hit test when this shape is the nearest hit
  float radius = 0.0f;    // capsule radius; box: half size along x
  float length = 0.0f;    // capsule: added to the offset along the axis; box: height
  float secondSize = 0.0f;  // box: half size along z
  uint16_t kind = 0;      // HIT_SHAPE_*
  uint16_t joint = 0;     // joint number + 1 that carries the shape; 0 the unit's own matrix
  float lastDistance[2] = {};  // squared distance from the segment start to the last hit, twice
  HitShape* next = nullptr;
};

// Fills the unit's first shape; next = null (the chain is cut).
void HitShapeInit(ModelObject* unit, float ox, float oy, float oz, float radius, float length, uint16_t joint,
                  uint16_t kind);
// The same as a box (kind | HIT_SHAPE_BOX) with its half size along z.
void HitShapeInitEx(ModelObject* unit, float ox, float oy, float oz, float radius, float length, float secondSize,
                    uint16_t joint, uint16_t kind);
// Fills the shape and appends it at the end of the unit's chain. A shape already in the chain is
// refilled in place and keeps its link, so the shapes behind it stay chained.
void HitShapeAdd(ModelObject* unit, HitShape* shape, float ox, float oy, float oz, float radius, float length,
                 uint16_t joint, uint16_t kind);
void HitShapeAddEx(ModelObject* unit, HitShape* shape, float ox, float oy, float oz, float radius, float length,
                   float secondSize, uint16_t joint, uint16_t kind);
// Whether a shot of the kind tests the shape: active, and a conditional shape is skipped by the kinds
// 1 to 4, 17, 38 and 43.
bool HitShapeTakesShot(const HitShape* shape, uint8_t shotKind);
