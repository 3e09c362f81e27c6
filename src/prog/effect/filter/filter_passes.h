// The screen filters whose passes are console frame-buffer passes and draw nothing here, kept for
// their parameters and flags: lightning (2), fog (3, drawn by the frame draw's fog), the frozen frame
// (4, while enabled no other filter runs) and the two further console passes (6, 9).
#pragma once

#include <cstdint>

#include "prog/effect/filter/filter_pipeline.h"
#include "prog/effect/light/light_services.h"

class FilterLightning : public ScreenFilter {
 public:
  FilterLightning() : ScreenFilter(FILTER_LIGHTNING) {}
  // Takes an armed request (LightningSet), then registers while the state is below 2: state 0 with a
  // level, or state 1 with level x 0.33 at least 0.0625; the armed flag falls every frame.
  void Run() override;
  void Reset() override;
  void Draw() override {}

  uint8_t armed = 0;
  uint8_t value = 0;
  float level = 0.0f;
  int32_t count = 0;
  uint8_t state = 0;
  // The armed request.
  uint8_t armedValue = 0;
  float armedLevel = 0.0f;
  int32_t armedCount = 0;
  uint8_t armedState = 0;
};

class FilterFog : public ScreenFilter {
 public:
  static constexpr float kResetFar = 458752.0f;
  FilterFog() : ScreenFilter(FILTER_FOG) {}
  // Registers while enabled (the pipeline does not run it: the frame draw draws the fog).
  void Run() override;
  void Reset() override;
  // Its console fog table only.
  void Draw() override {}

  int32_t enable = 0;
  float nearZ = 0.0f, farZ = kResetFar;
  int32_t mode = 0;
  uint32_t colour = 0;  // R, G, B and the scale A from the low byte up
  float level = 0.0f;
  int32_t range[2] = {};
};

class FilterFreeze : public ScreenFilter {
 public:
  FilterFreeze() : ScreenFilter(FILTER_FREEZE) {}
  void Run() override;
  void Reset() override;
  // The console pass; it uses up a one-shot request.
  void Draw() override { oneShot = 0; }

  uint8_t enabled = 0;
  uint8_t keep = 0;
  uint8_t oneShot = 0;
};

class FilterConsole6 : public ScreenFilter {
 public:
  FilterConsole6() : ScreenFilter(FILTER_CONSOLE_6) {}
  void Run() override { Register(FILTER_PRIORITY_LOW); }
  void Reset() override {}
  void Draw() override {}
};

class FilterConsole9 : public ScreenFilter {
 public:
  static constexpr uint8_t kResetLevel = 128;
  FilterConsole9() : ScreenFilter(FILTER_CONSOLE_9) {}
  // Registers while the filters are on and in game; the pass uses up a one-shot request.
  void Run() override;
  void Reset() override;
  void Draw() override { oneShot = 0; }

  uint8_t level = kResetLevel;
  uint8_t blur = 0;
  float values[3] = {};
  uint8_t oneShot = 0;
};

// Lightning: an armed request for the next run (value, level, count, state), the same with the count
// taken from a distance (its depth between the camera's near and far planes, 0 to 0xffff; a distance
// of 0 counts as 0.01), and the pass run at once with the fog applied again.
void LightningSet(int value, float level, int count, int state);
void LightningSetByDistance(int value, float level, float distance, int state);
void LightningDrawNow();
// The depth value of LightningSetByDistance.
int32_t LightningDepth(float distance, float nearZ, float farZ);

// The fog, as the light manager applies it (FogFilterSet, FogFilterSetRange: light_services.h).
// FogFilterEnabled: the enable word is set. FogFilterPass: the filter's pass.
int FogFilterEnabled();
void FogFilterPass();

// The frozen frame: on and keep (room leave and load), a one-shot pass, the enabled byte, the pass.
void FreezeSet(int on, int keep);
void FreezeOneShot();
int FreezeEnabled();
void FreezePass();

// Filter 9 (event code): level, blur (only switched off: on must be 0), three values, a one-shot pass.
void Filter9SetLevel(int level);
void Filter9SetBlur(int on);
void Filter9SetValues(float a, float b, float c);
void Filter9OneShot();
