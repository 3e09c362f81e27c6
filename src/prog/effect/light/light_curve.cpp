/*
 * Plays a string one level per call: Start rewinds it and clears any held byte, and Next then
 * either loops or sticks at the ending byte.
 */
#include "prog/effect/light/light_curve.h"

void LightCurvePlayer::Start(const uint8_t* s, uint32_t n, uint8_t playMode) {
  string = s;
  length = s ? n : 0;
  at = 0;
  mode = playMode;
  held = 0;
  heldByte = 0;
}

uint8_t LightCurvePlayer::Next() {
  if (held) return heldByte;
  uint8_t b = at < length ? string[at] : LIGHT_CURVE_END_OF_SLOT;
  if (b > LIGHT_CURVE_LEVEL_MAX) {
    if (mode & LIGHT_CURVE_HOLD_END) {
      held = 1;
      heldByte = b;
      return b;
    }
    // The restart happens within this call, so looping over 10, 20, 255 answers 10, 20, 10.
    at = 0;
    b = length ? string[0] : LIGHT_CURVE_END_OF_SLOT;
    if (b > LIGHT_CURVE_LEVEL_MAX) return b;  // a string with no level at all
  }
  ++at;
  return (mode & LIGHT_CURVE_INVERT) ? static_cast<uint8_t>(LIGHT_CURVE_LEVEL_MAX - b) : b;
}

