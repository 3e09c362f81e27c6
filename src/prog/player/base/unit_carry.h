// A character's carry record, which the moving platforms and the room vehicle keep: the carried-by-
// script byte (a script moves the character itself: the platforms move it but leave its marks alone),
// the carried bit and the frame's carry delta.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct UnitCarry {
  uint8_t byScript = 0;
  uint8_t carried = 0;
  Vec4 delta{};
};
