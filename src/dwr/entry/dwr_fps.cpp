/*
 * Measures the frame rate over windows that close at the first frame more than 1000 ms after their
 * start. DwrFpsReset opens the first window; until one closes, DwrFpsGet returns 0.
 */
#include "dwr/entry/dwr_fps.h"

#include "dwr/thread/dwr_clock.h"

namespace {

struct FpsCounter {
  uint32_t frames = 0;
  uint32_t framesAtUpdate = 0;
  uint32_t windowStart = 0;
  float value = 0.0f;
};

FpsCounter g_fps;
DwrFpsClock g_clock = DwrTimeMs;

}  // namespace

void DwrFpsReset() {
  g_fps = FpsCounter{};
  g_fps.windowStart = g_clock();
}

void DwrFpsCounter() {
  ++g_fps.frames;
  const uint32_t now = g_clock();
  const uint32_t elapsed = now - g_fps.windowStart;  // the clock wraps at 32 bits
  if (elapsed <= 1000) return;
  // For example, 45 frames over 1500 ms give 30.
  g_fps.value = static_cast<float>(g_fps.frames - g_fps.framesAtUpdate) * 1000.0f / static_cast<float>(elapsed);
  g_fps.windowStart = now;
  g_fps.framesAtUpdate = g_fps.frames;
}

float DwrFpsGet() { return g_fps.value; }

void DwrFpsSetClock(DwrFpsClock clock) { g_clock = clock ? clock : DwrTimeMs; }
