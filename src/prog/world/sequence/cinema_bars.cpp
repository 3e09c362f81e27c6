#include "prog/world/sequence/cinema_bars.h"

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/view/screen_fill.h"

CinemaBars g_CinemaBars;

namespace {

constexpr float kFadeFrames = static_cast<float>(CINEMA_BARS_FADE_FRAMES);

void Watch(CinemaBars& bars) {
  const uint8_t request = (g_SystemWork->game.status1 & STATUS1_CINEMA_BARS) ? 1 : 0;
  if (request == bars.lastRequest) return;
  bars.lastRequest = request;
  bars.timer = kFadeFrames;
  bars.state = request ? CINEMA_BARS_FADE_IN : CINEMA_BARS_FADE_OUT;
}

void FadeIn(CinemaBars& bars) {
  bars.timer -= 1.0f;
  bars.alpha = static_cast<uint8_t>(static_cast<int>((kFadeFrames - bars.timer) * (1.0f / kFadeFrames) * 255.0f));
  if (bars.timer <= 0.0f) {
    bars.alpha = 255;
    bars.state = CINEMA_BARS_WATCH;
  }
}

void FadeOut(CinemaBars& bars) {
  bars.timer -= 1.0f;
  bars.alpha = static_cast<uint8_t>(static_cast<int>(bars.timer * (1.0f / kFadeFrames) * 255.0f));
  if (bars.timer <= 0.0f) {
    bars.alpha = 0;
    bars.state = CINEMA_BARS_WATCH;
  }
}

}  // namespace

void CinemaBarsStep() {
  g_SystemWork->game.status1 |= STATUS1_CINEMA_BARS;
  CinemaBars& bars = g_CinemaBars;
  switch (bars.state) {
    case CINEMA_BARS_FADE_IN: FadeIn(bars); break;
    case CINEMA_BARS_FADE_OUT: FadeOut(bars); break;
    default: Watch(bars); break;
  }
}

// The console's 2D primitives draw nothing here: there is nothing to issue.
void CinemaBarsDraw() {}

void CinemaBarsReset() {
  g_CinemaBars.state = CINEMA_BARS_WATCH;
  g_CinemaBars.alpha = 0;
}

// The frame loop's overlay calls.
void OverlayStep() { CinemaBarsStep(); }
void OverlayDraw() { CinemaBarsDraw(); }
void OverlayReset() { CinemaBarsReset(); }
// The overlay's colour raises the screen fill's flag too; the fill shows only a colour of its own.
void OverlayColourSet(uint32_t rgb) {
  g_CinemaBars.colour = rgb;
  StatFlagSet(STATUS_FLAG_SCREEN_FILL);
}
