/*
 * Draws effect seeds and random spreads from the shared maths generators.
 */
#include "prog/effect/data/eff_random.h"

#include "prog/runtime/maths/random.h"

uint32_t EffRandomSeed() {
  const uint32_t r1 = MathRand(), r2 = MathRand(), r3 = MathRand();
  return r1 << 16 | r2 << 8 | r3;
}

Vec4 EffSpread3(uint32_t* seed, const Vec4& value, const Vec4& spread, float w) {
  // Separate statements fix the draw order, so equal seeds give equal vectors.
  const float x = value.x + MathRandLcgSF(seed) * spread.x;
  const float y = value.y + MathRandLcgSF(seed) * spread.y;
  const float z = value.z + MathRandLcgSF(seed) * spread.z;
  return Vec4{x, y, z, w};
}
