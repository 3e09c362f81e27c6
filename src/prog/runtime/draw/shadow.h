// Character shadow quads: for each light that casts shadows, the character's shadow points are
// projected along the light onto the floor and drawn as translucent square quads, with fill quads
// along chains of points. The quads go to the effects' per-frame sprite records (at most 1,280 a
// frame for effects and shadows together) in the current effect layer.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

// One shadow point of a character (8 bytes, from the character's data).
struct ShadowPoint {
  uint8_t part;      // model part index
  uint8_t fill;      // fill quads toward the previous chain point
  uint8_t chain;     // bit 0: continues a chain to the next point
  uint8_t opacity;   // 0 to 255
  float halfSize;
};
static_assert(sizeof(ShadowPoint) == 8);

// A character as the shadows read it; the part positions are the world positions of its parts.
struct ShadowCaster {
  Vec4 position;
  Vec4 rootPosition;
  uint8_t darkness;   // 255: no shadow, 0 the darkest
  uint8_t groupMask;
  uint32_t pointCount;
  const ShadowPoint* points;
  const Vec4* partPositions;
  uint32_t partCount;
};

enum : uint8_t { SHADOW_LIGHT_POINT = 0, SHADOW_LIGHT_DIRECTIONAL = 1, SHADOW_LIGHT_SPOT = 2 };

// A light of the light manager's list as the shadows read it.
struct ShadowLight {
  uint8_t onFlags;     // bits 0 and 1 both set: on
  uint8_t lightClass;  // 4 casts shadows
  uint8_t groupMask;
  uint8_t intensity;
  uint8_t priority;    // compared with 0x7F
  uint8_t shadowMode;  // 5
  int8_t height;
  uint8_t cone;        // degrees, 0 meaning 90
  uint8_t kind;        // SHADOW_LIGHT_*
  int16_t angleX, angleY;  // degrees
  float radius;        // 0 meaning 1e9
  Vec4 position;
};

enum : uint32_t { SHADOW_SPRITE_RECORDS = 1280, SHADOW_TEXTURE_PARAM = 0x1300 };
constexpr float kShadowBlend = 0.3f;

// Where the shadows go and what they ask of the rest of the game.
class ShadowSink {
 public:
  // Whether the shadow texture (effect entry 19) is registered.
  virtual bool TextureReady() = 0;
  // The floor height below a point (searched between 600 and 100,000 units).
  virtual float FloorBelow(const Vec4& point) = 0;
  // One quad with its four corners and colour; false when no sprite record is left this frame.
  virtual bool Quad(const Vec4 corners[4], uint32_t argb, float blend) = 0;

 protected:
  ~ShadowSink() = default;
};
// The game's sink: the effects' sprite records, texture and floor queries.
ShadowSink& ShadowGameSink();

// Every light of the light manager's list.
void ShadowCastAll(const ShadowCaster* c);
void ShadowCastLights(const ShadowCaster* c, const ShadowLight* lights, uint32_t lightCount, ShadowSink& sink);
// One quad of half size s around the point; nothing below an alpha of 2.
void ShadowQuadDraw(const Vec4* point, float halfSize, float alpha);
void ShadowQuadDrawTo(ShadowSink& sink, const Vec4* point, float halfSize, float alpha);
// 1 - (d / r) squared, d the squared distance between a and b.
float ShadowFalloff(float r, const Vec4* a, const Vec4* b);
