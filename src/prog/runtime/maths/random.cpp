/*
 * Turns integer generator steps into bytes and floats. The floats place random bits in the
 * mantissa of a number in [1, 2) and then shift that range by subtraction.
 */
#include "prog/runtime/maths/random.h"

#include <bit>

namespace {

uint16_t g_state = 0;
MathRandSource g_source = nullptr;

float FromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

uint32_t Step() {
  if (g_source) return g_source() & 0xFFu;
  const uint32_t s = g_state;
  const uint32_t low = (s >> 1) & 0xFFu;
  const uint32_t high = ((s >> 8) + low) & 0xFFu;
  uint32_t next = high * 256u + low;
  // Keeps the state from sticking on a value that maps to itself: state 0 yields 0, becomes
  // 0x0101, and the step returns 1.
  if (next == s) next = (next + 0x101u) & 0xFFFFu;
  g_state = static_cast<uint16_t>(next);
  return next >> 8;
}

// A float in [1, 2) from three steps of the shared generator.
float SharedOneToTwo() {
  const uint32_t r1 = Step();
  const uint32_t r2 = Step();
  const uint32_t r3 = Step();
  // 0x3F800000 is 1.0f; the 7 + 8 + 8 random bits fill its 23-bit mantissa without reaching the
  // exponent.
  return FromBits(0x3F800000u + ((r3 & 0x7Fu) << 16) + (r2 << 8) + r1);
}

float LcgOneToTwo(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return FromBits(0x3F800000u | (*state & 0x7FFFFFu));
}

}  // namespace

void MathRandSeed(uint32_t seed) { g_state = static_cast<uint16_t>(seed); }
uint16_t MathRandState() { return g_state; }
void MathRandSourceSet(MathRandSource source) { g_source = source; }
uint32_t MathRand() { return Step(); }
float MathRandF() { return SharedOneToTwo() - 1.0f; }
float MathRandSF() { return SharedOneToTwo() * 2.0f - 3.0f; }
float MathRandLcgF(uint32_t* state) { return LcgOneToTwo(state) - 1.0f; }
float MathRandLcgSF(uint32_t* state) { return LcgOneToTwo(state) * 2.0f - 2.0f - 1.0f; }
