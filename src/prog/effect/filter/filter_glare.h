// The glare filter (0): its level and secondary passes are console passes; a switched-on request of a
// flare (FilterGlareSet) becomes this frame's afterimage (g_EffAfterimage, which the frame draw lowers
// every frame and the frame composition hands to the renderer). While it is active SystemWork's
// status flag 0x80000 (first word) stays set.
#pragma once

#include <cstdint>

#include "prog/effect/filter/filter_pipeline.h"
#include "prog/effect/light/light_services.h"

class FilterGlare : public ScreenFilter {
 public:
  // The stored request id while none is pending: every id is taken, the lowest of a frame wins.
  static constexpr uint8_t kIdle = 255;

  FilterGlare() : ScreenFilter(FILTER_GLARE) {}
  // Registers while the filters are on and in game.
  void Run() override;
  // Enabled, level, id (idle), switch, the secondary bytes, x, y and spread 0, final 1.0; the second
  // switch, the colour, alpha and argument stay.
  void Reset() override;
  void Draw() override;
  // Whether the enabled byte, the request's switch or the first secondary byte is set.
  bool Active() const { return enabled || requestOn || secondary[0]; }

  uint8_t enabled = 0;
  uint8_t level = 0;
  uint8_t second = 0;
  // The request.
  uint8_t id = kIdle;
  uint8_t requestOn = 0;
  uint8_t rgb[3] = {};
  uint8_t alpha = 0;
  uint8_t argument = 0;
  // The secondary pass: the light environment's glare colour.
  uint8_t secondary[3] = {};
  float x = 0.0f, y = 0.0f;  // screen position in units of 512
  float spread = 0.0f;
  float final = 1.0f;
};

// The light environment's glare (GlareSetEnabled, GlareSetSecond, GlareSetLevel, GlareSetColour:
// prog/effect/light/light_services.h) and the enabled byte the trigger areas read.
int GlareIsEnabled();
// A flare's request: ignored when the stored id is lower than id, else stored (switch as 0 or 1).
void FilterGlareSet(int id, int on, int r, int g, int b, int alpha, int argument, float x, float y, float spread,
                    float final);

// The afterimage the glare filter requested this frame (lowered by GameFrameDraw before the filters
// run); the second request and the global fade alpha are the pipeline's (filter_pipeline.h).
struct EffAfterimageRequest {
  int32_t on;
  float alpha;
  float zoom;
};
extern EffAfterimageRequest g_EffAfterimage;
