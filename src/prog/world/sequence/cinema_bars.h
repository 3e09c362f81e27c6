// The cinema bars: two black bands at the top and bottom of the 512 x 448 console screen that fade
// in within 15 frames when bit 0x1000000 of the first status word turns on and fade out when it turns
// off. The frame loop steps and draws them after the message windows (OverlayStep, OverlayDraw); the
// console primitives they are issued through draw nothing on this platform, so only the alpha shows.
#pragma once

#include <cstdint>

enum : uint8_t { CINEMA_BARS_WATCH = 0, CINEMA_BARS_FADE_IN = 1, CINEMA_BARS_FADE_OUT = 2 };
// The request bit in SystemWork's first status word.
enum : uint32_t { STATUS1_CINEMA_BARS = 0x1000000u };
enum : uint32_t { CINEMA_BARS_FADE_FRAMES = 15 };

struct CinemaBars {
  uint8_t state = CINEMA_BARS_WATCH;
  uint8_t alpha = 0;
  uint8_t lastRequest = 0;
  float timer = 0.0f;
  uint32_t colour = 0;  // kept for the overlay colour setter; the bars are black
};
extern CinemaBars g_CinemaBars;

// Sets the request bit, then runs the state routine.
void CinemaBarsStep();
// Issues the two bands while the alpha is not 0.
void CinemaBarsDraw();
// State and alpha 0 (soft reset).
void CinemaBarsReset();

// The overlay: stepped and drawn once a frame, reset, and its colour.
void OverlayStep();
void OverlayDraw();
void OverlayReset();
void OverlayColourSet(uint32_t rgb);
