/*
 * Keeps the lighting state in globals: two colour channel records, the light slots and a switch.
 * The colour setters ask ChannelFor which record and which bytes an id covers, then Bytes unpacks
 * the packed colour into them. The LightObj setters change only the caller's object; a slot sees
 * those values once LightObjLoad copies them. Loading does not enable a slot: LightStateSetup does
 * that from its mask, and a slot it clears loses its colour and coefficients and has to be loaded
 * again.
 */
#include "prog/runtime/draw/colour_state.h"

#include <cmath>

#include "prog/runtime/seam/rt_render_port.h"

ColourChannel g_ColourChannels[2];
LightSlot g_LightSlots[LIGHT_SLOTS];
uint8_t g_LightingEnable = 0;

namespace {

// Unpacks from the lowest byte up: 0x80402010 gives r 0x10, g 0x20, b 0x40, a 0x80. Bytes that are
// not selected keep their old values, so colour and alpha can be set by separate calls.
void Bytes(uint32_t abgr, uint8_t* rgba, bool colour, bool alpha) {
  if (colour) {
    rgba[0] = static_cast<uint8_t>(abgr);
    rgba[1] = static_cast<uint8_t>(abgr >> 8);
    rgba[2] = static_cast<uint8_t>(abgr >> 16);
  }
  if (alpha) rgba[3] = static_cast<uint8_t>(abgr >> 24);
}

// The channel record an id writes, with what it writes; null for other ids.
ColourChannel* ChannelFor(uint32_t id, bool* colour, bool* alpha) {
  switch (id) {
    case LIGHT_CHANNEL0: *colour = true, *alpha = false; return &g_ColourChannels[0];
    case LIGHT_CHANNEL1: *colour = true, *alpha = false; return &g_ColourChannels[1];
    case LIGHT_ALPHA0: *colour = false, *alpha = true; return &g_ColourChannels[0];
    case LIGHT_ALPHA1: *colour = false, *alpha = true; return &g_ColourChannels[1];
    case LIGHT_CHANNEL0_A: *colour = true, *alpha = true; return &g_ColourChannels[0];
    case LIGHT_CHANNEL1_A: *colour = true, *alpha = true; return &g_ColourChannels[1];
    default: return nullptr;
  }
}

// k0 = 1 with k1 = k2 = 0 means no falloff over distance. Position and direction are left as they
// were.
void SlotClear(LightSlot& s) {
  s.enabled = 0;
  s.a0 = s.a1 = s.a2 = 0.0f;
  s.colour[0] = s.colour[1] = s.colour[2] = 0.0f;
  s.k1 = s.k2 = 0.0f;
  s.k0 = 1.0f;
}

}  // namespace

void LightStateEnable(uint8_t on) { g_LightingEnable = on; }

void LightStateSetColor(uint32_t channel, uint32_t abgr) {
  bool colour = false, alpha = false;
  if (ColourChannel* c = ChannelFor(channel, &colour, &alpha)) Bytes(abgr, c->material, colour, alpha);
}

void LightStateSetColor2(uint32_t channel, uint32_t abgr) {
  bool colour = false, alpha = false;
  ColourChannel* c = ChannelFor(channel, &colour, &alpha);
  if (!c) return;
  Bytes(abgr, c->ambient, colour, alpha);
  // An alpha of 0xFF is stored as 128, while 0x40 stays 64.
  if (c->ambient[3] > 128) c->ambient[3] = 128;
}

void LightStateSetup(uint32_t channel, uint8_t enable, uint32_t ambientSource, uint32_t materialSource,
                     uint32_t lightMask) {
  ColourChannel* target = nullptr;
  if (channel == LIGHT_CHANNEL0 || channel == LIGHT_CHANNEL0_A) {
    for (uint32_t n = 0; n < LIGHT_SLOTS; ++n) {
      // Only the exact value 1 enables. Mask 0x5 enables slots 0 and 2 and clears the other six.
      // An enabled slot keeps what was loaded into it before.
      if (enable == 1 && (lightMask & (1u << n)))
        g_LightSlots[n].enabled = 1;
      else
        SlotClear(g_LightSlots[n]);
    }
    target = &g_ColourChannels[0];
  } else if (channel == LIGHT_CHANNEL1 || channel == LIGHT_CHANNEL1_A) {
    // Channel 1 leaves the slots alone: enable and lightMask have no effect here.
    target = &g_ColourChannels[1];
  }
  if (!target) return;
  target->channelId = channel;
  target->ambientSource = ambientSource;
  target->materialSource = materialSource;
}

void LightObjSetPos(LightObj* obj, float x, float y, float z) {
  obj->position[0] = x, obj->position[1] = y, obj->position[2] = z;
}

void LightObjSetDir(LightObj* obj, float x, float y, float z) {
  obj->direction[0] = x, obj->direction[1] = y, obj->direction[2] = z;
}

void LightObjSetColor(LightObj* obj, uint32_t abgr) {
  // The components stay in 0 to 255 rather than 0 to 1, and the alpha byte is dropped.
  obj->colour[0] = static_cast<float>(abgr & 0xFF);
  obj->colour[1] = static_cast<float>((abgr >> 8) & 0xFF);
  obj->colour[2] = static_cast<float>((abgr >> 16) & 0xFF);
}

void LightObjSetAttn(LightObj* obj, float a0, float a1, float a2, float k0, float k1, float k2) {
  obj->a0 = a0, obj->a1 = a1, obj->a2 = a2;
  LightObjSetDistK(obj, k0, k1, k2);
}

void LightObjSetDistK(LightObj* obj, float k0, float k1, float k2) { obj->k0 = k0, obj->k1 = k1, obj->k2 = k2; }

void LightObjSetSpot(LightObj* obj, float cutoff, int function) {
  float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
  // Arguments out of range keep 1, 0, 0, a constant factor of 1 at every angle. A cutoff of 0 has
  // to stay out because c would be 1 and the divisions by 1 - c would fail.
  if (cutoff > 0.0f && cutoff <= 90.0f && function >= 1 && function <= 6) {
    const float c = std::cos(cutoff * 0.017453292f);
    const float d = 1.0f / ((1.0f - c) * (1.0f - c));
    switch (function) {
      case 1: a0 = -1000.0f * c, a1 = 1000.0f, a2 = 0.0f; break;
      // The coefficients form a0 + a1 x + a2 x^2 over the cosine x of the angle. A cutoff of 60
      // gives c = 0.5, a0 = -1, a1 = 2: 0 at the cone's edge, 1 on its axis.
      case 2: a0 = -c / (1.0f - c), a1 = 1.0f / (1.0f - c), a2 = 0.0f; break;
      case 3: a0 = 0.0f, a1 = -c / (1.0f - c), a2 = 1.0f / (1.0f - c); break;
      case 4: a0 = c * (c - 2.0f) * d, a1 = 2.0f * d, a2 = -d; break;
      // For c = 0.5, d is 4 and the coefficients are -8, 24, -16: 0 both at the edge and on the
      // axis, with the peak of 1 between them at x = 0.75.
      case 5: a0 = -4.0f * c * d, a1 = 4.0f * (1.0f + c) * d, a2 = -4.0f * d; break;
      case 6: a0 = 1.0f - 2.0f * c * c * d, a1 = 4.0f * c * d, a2 = -2.0f * d; break;
    }
  }
  obj->a0 = a0, obj->a1 = a1, obj->a2 = a2;
}

void LightObjSetDistAttn(LightObj* obj, float distance, float brightness, int function) {
  float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f;
  // Each case solves 1 / (k0 + k1 r + k2 r^2) = b with k0 = 1. For b = 0.5 at r = 100, function 1
  // gives k1 = 0.01, function 3 gives k2 = 0.0001, and function 2 splits the falloff evenly
  // between both terms; each divisor comes to 2.
  if (brightness > 0.0f && brightness < 1.0f && distance > 0.0f && function >= 1 && function <= 3) {
    const float b = brightness, r = distance;
    switch (function) {
      case 1: k1 = (1.0f - b) / (b * r); break;
      case 2: k1 = 0.5f * (1.0f - b) / (b * r), k2 = 0.5f * (1.0f - b) / (b * r * r); break;
      case 3: k2 = (1.0f - b) / (b * r * r); break;
    }
  }
  LightObjSetDistK(obj, k0, k1, k2);
}

void LightObjLoad(const LightObj* obj, uint32_t lightBit) {
  // 0x8 passes and selects slot 3; 0x6 has two bits and 0x100 lies past the last slot. Zero must
  // be turned away because __builtin_ctz is undefined for it.
  if (lightBit == 0 || (lightBit & (lightBit - 1)) != 0 || lightBit >= (1u << LIGHT_SLOTS)) return;
  const int n = __builtin_ctz(lightBit);
  LightSlot& s = g_LightSlots[n];
  const int32_t mode = RtRenderPortGet().RenderModeCurrent();
  // With a0 = 0.5 in one of these modes a component of 200 is stored as 100. The a0 copied below
  // is not changed.
  const float scale = (mode == 9 || mode == 10 || mode == 11) ? obj->a0 : 1.0f;
  for (int i = 0; i < 3; ++i) {
    s.position[i] = obj->position[i];
    s.colour[i] = obj->colour[i] * scale;
    s.direction[i] = obj->direction[i];
  }
  s.a0 = obj->a0;
  s.a1 = obj->a1;
  s.k2 = obj->k2;
  s.k1 = obj->k1;
  s.k0 = obj->k0;
  s.a2 = obj->a2;
}
