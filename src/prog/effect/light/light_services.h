// What the light manager hands to the screen filters: the fog filter's settings and the glare of the
// light environment. Least bodies in prog/effect/pending.cpp until the filters are built; they keep
// what they were given in g_LightFilterGiven.
#pragma once

#include <cstdint>

// The fog: enable (0 off), near and far, the mode (the environment's fog word: 2 linear, 4
// exponential, 5 squared exponential, others no fog), the colour bytes R, G, B and the scale A from
// the low byte up, and the light level; the two fog values of the filter's own table.
void FogFilterSet(int enable, float nearZ, float farZ, int mode, uint32_t colour, float level);
void FogFilterSetRange(int32_t a, int32_t b);
void GlareSetEnabled(int on);
void GlareSetSecond(int on);
void GlareSetLevel(int level);  // levels above 2 are ignored
void GlareSetColour(const uint8_t rgb[3]);

struct LightFilterGiven {
  int fogEnable = 0;
  float fogNear = 0.0f, fogFar = 0.0f;
  int fogMode = 0;
  uint32_t fogColour = 0;
  float fogLevel = 0.0f;
  int32_t fogRange[2] = {};
  uint32_t fogCalls = 0;
  int glareOn = 0, glareSecond = 0, glareLevel = 0;
  uint8_t glareColour[3] = {};
};
extern LightFilterGiven g_LightFilterGiven;
