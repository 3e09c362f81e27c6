// The console-style lighting state: two colour channels (lighting sources, ambient and material
// colours), eight light slots loaded from light objects, and the lighting switch. The model-draw
// glue reads channel 0 back when it draws; the light slots are written for completeness, nothing
// reads them on this platform.
#pragma once

#include <cstdint>

// Channel ids: 0 / 1 colour of channel 0 / 1, 2 / 3 alpha only, 4 / 5 colour and alpha.
enum : uint32_t {
  LIGHT_CHANNEL0 = 0,
  LIGHT_CHANNEL1 = 1,
  LIGHT_ALPHA0 = 2,
  LIGHT_ALPHA1 = 3,
  LIGHT_CHANNEL0_A = 4,
  LIGHT_CHANNEL1_A = 5,
  LIGHT_SLOTS = 8,
};

struct ColourChannel {
  uint32_t channelId;       // the id last passed to LightStateSetup for this channel
  uint32_t ambientSource;   // 0 or 1
  uint32_t materialSource;  // 0 or 1
  uint8_t ambient[4];       // r, g, b, a (a at most 128)
  uint8_t material[4];      // r, g, b, a
};

// A hardware light slot; slot n belongs to the light bit 1 << n.
struct LightSlot {
  float position[3];
  float a0;
  float colour[3];  // 0 to 255
  uint32_t enabled;
  float direction[3];
  float a1;
  float k2, k1, k0;
  float a2;
};

// The light object that game code fills before loading it into a slot.
struct LightObj {
  float position[3];
  float colour[3];  // 0 to 255
  uint32_t unused;
  float a0, a1, a2;  // angle coefficients
  float k0, k1, k2;  // distance coefficients
  float direction[3];
};

extern ColourChannel g_ColourChannels[2];
extern LightSlot g_LightSlots[LIGHT_SLOTS];
extern uint8_t g_LightingEnable;

void LightStateEnable(uint8_t on);
// Material colour (0xAABBGGRR) of a channel by id.
void LightStateSetColor(uint32_t channel, uint32_t abgr);
// Ambient colour likewise; the alpha of the channel touched is cut to 128.
void LightStateSetColor2(uint32_t channel, uint32_t abgr);
// Ids 0 and 4: with enable 1 each slot n is enabled when bit 1 << n of the mask is set, else
// cleared; otherwise all eight are cleared. Then the id and the sources are stored in the channel
// (ids 0 / 4 channel 0, 1 / 5 channel 1; 2 and 3 store nothing).
void LightStateSetup(uint32_t channel, uint8_t enable, uint32_t ambientSource, uint32_t materialSource,
                     uint32_t lightMask);

void LightObjSetPos(LightObj* obj, float x, float y, float z);
void LightObjSetDir(LightObj* obj, float x, float y, float z);
void LightObjSetColor(LightObj* obj, uint32_t abgr);
void LightObjSetAttn(LightObj* obj, float a0, float a1, float a2, float k0, float k1, float k2);
void LightObjSetDistK(LightObj* obj, float k0, float k1, float k2);
// Angle coefficients of a spot cone: cutoff in degrees (0 < cutoff <= 90), function 1 to 6.
void LightObjSetSpot(LightObj* obj, float cutoffDegrees, int function);
// Distance coefficients reaching the brightness (0 < b < 1) at the distance (> 0), function 1 to 3.
void LightObjSetDistAttn(LightObj* obj, float distance, float brightness, int function);
// Copies the object into the slot of a single light bit (1 << n, n < 8); any other value does
// nothing. Render modes 9, 10 and 11 scale the colour by a0 on the way.
void LightObjLoad(const LightObj* obj, uint32_t lightBit);
