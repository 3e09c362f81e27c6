// HitBody: the collision body every model object carries: an upright cylinder or box on the unit's
// origin or on one of its joints. Once per frame its owner pushes it apart from the other units
// (UnitPushApart) and sweeps it against the walls and floors of the room (HitBodyCheckBg). The body's
// flags double as the query flags of the background sweep.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;
class FrameObject;
struct HitSystem;

enum : uint16_t {
  HIT_BODY_LINE_TESTS = 0x1,  // the sweep runs a line test before and after the sphere sweep
  HIT_BODY_BOX = 0x2,         // an upright box: radius = half size x, push radius = half size z
  HIT_BODY_RANK1 = 0x4,
  HIT_BODY_RANK2 = 0x8,
  HIT_BODY_RANK3 = 0x10,
  HIT_BODY_RANK_MASK = 0x1C,
  HIT_BODY_BACKGROUND = 0x100,  // background collision on
  HIT_BODY_PUSH = 0x200,        // unit pushing and line hits on units on
  HIT_BODY_ON = HIT_BODY_BACKGROUND | HIT_BODY_PUSH,
};
enum : uint16_t { HIT_BODY_STATE_NO_PREVIOUS = 0x1 };  // the stored previous centre is not valid

struct HitBody {
  float offset[4] = {};    // base point in the unit's frame (rotated by its Euler rotation)
  float radius = 0.0f;     // of the background sweep; a box's half size in x
  float pushRadius = 0.0f;  // of pushing and cylinder line hits; a box's half size in z; 0: no pushing
  float height = 0.0f;     // half height in pushes, line-hit cylinder height, a box's half height
  uint16_t joint = 0;      // joint number + 1 that carries the body, 0 the unit's position
  uint16_t flags = 0;
  float targetRadius = 0.0f;
  float targetPushRadius = 0.0f;
  uint16_t changeFrames = 0;  // frames left in a size change
  uint16_t state = 0;
  ModelObject* linked = nullptr;  // a unit carried with every correction
  int32_t value = 0;
  Vec4 centre{};      // world centre, refreshed by every push pass
  Vec4 prevCentre{};  // at the end of the last push pass
  HitBody* next = nullptr;  // further bodies of the same unit, tested before the main one
};
