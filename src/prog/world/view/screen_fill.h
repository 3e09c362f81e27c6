// The full-screen fill: one colour over the whole letterboxed view, shown while status flag 57 is
// raised. ScreenFillSet stores the colour and raises the flag; the frame draw registers the fill in
// ordering table 15 beneath the fades and the message windows, so a fade still darkens it. Clearing
// the flag (the room's status words at every room entry) ends it.
#pragma once

#include <cstdint>

enum : uint32_t {
  STATUS_FLAG_SCREEN_FILL = 57,
  SCREEN_FILL_TABLE = 15,
  SCREEN_FILL_PRIORITY = 4,  // runs before the pass-0 fade (3): beneath it
};

struct ScreenFill {
  uint8_t colour[4];  // R, G, B and the console's fourth byte (kept, not an opacity)
  bool set;           // a colour was stored since the last reset
};

// Stores the colour and raises status flag 57.
void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// ScreenFillReset (soft reset) and ScreenFillDraw (the frame draw's registration) are declared below.
// The fill's draw callback: one opaque sprite of the 2D list over the letterboxed view.
void ScreenFillDrawNow(void* fill);

// The full-screen fill: registered by the frame draw while it is shown; forgotten at a soft reset.
void ScreenFillDraw();
void ScreenFillReset();
