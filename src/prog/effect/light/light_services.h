// What the light manager hands to the screen filters (prog/effect/filter): the fog filter's settings
// and the glare of the light environment.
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
