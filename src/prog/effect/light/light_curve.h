// The byte-string player the curve-fade light routine keeps: each call answers the next level of a
// string of levels (0 to 200) taken from the light curve pack. A byte above 200 ends the string:
// with mode bit 0x1 that byte is answered from then on, otherwise the string starts over. The end of
// the bytes given counts as the ending byte 255, so a string never reads past its pack.
#pragma once

#include <cstdint>

constexpr uint8_t LIGHT_CURVE_HOLD_END = 0x1;  // keep answering the ending byte
constexpr uint8_t LIGHT_CURVE_INVERT = 0x2;    // levels read as 200 - byte
constexpr uint8_t LIGHT_CURVE_LEVEL_MAX = 200;
constexpr uint8_t LIGHT_CURVE_END_OF_SLOT = 255;

struct LightCurvePlayer {
  const uint8_t* string = nullptr;  // null: no string (Next answers the end of slot)
  uint32_t length = 0;
  uint32_t at = 0;
  uint8_t mode = 0;
  uint8_t held = 0;      // 1 once the ending byte is held
  uint8_t heldByte = 0;

  void Start(const uint8_t* s, uint32_t n, uint8_t playMode);
  uint8_t Next();
};

