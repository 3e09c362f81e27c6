// The random draws of the effect system: an instance's seed from the shared generator, and spreads
// drawn from a caller-held seed (each component takes its draw, whatever the spread).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

// Three bytes of the shared generator, r1 << 16 | r2 << 8 | r3.
uint32_t EffRandomSeed();
// value + random [-1, 1) x spread for x, y and z in that order; w as given.
Vec4 EffSpread3(uint32_t* seed, const Vec4& value, const Vec4& spread, float w = 1.0f);
