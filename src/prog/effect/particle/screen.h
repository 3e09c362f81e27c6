// Particles that live on the screen or turn a world point into something on it: a tiled layer in
// effect-screen coordinates (type 4), a sprite that wraps round a 448-square (71), a glow where a
// world point projects (14), a flare source that feeds the glare filter (69) and a request for the
// colour filter (70). Screen positions are the effect screen's (512 by 448, CamProjectPoint).
#pragma once

#include <cstdint>

#include "prog/effect/particle/eff_particle.h"

// The directional cone's and the range's factors of a flare (the lens-flare class and instance): the
// cone's max(0, (-(d . axis) - cos half) / (1 - cos half)) for the unit vector d from the eye to the
// position, 0 when the half angle leaves no cone (its cosine 1); the range's 1 - distance / range
// within 0 to 1, 1 for a range of 0.
float EffConeFactor(float halfAngle, const Vec4& position, const Vec4& axis);
float EffRangeFactor(float range, const Vec4& position);
// A view-space depth (negative in front, world units) as the main view's depth buffer holds it; -1
// (outside 0 to 1) at or behind the eye.
float EffViewDepthToBuffer(float viewDepth);

class EffPtScreenLayer : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Vec4 startPos{};
  uint8_t tileFlags = 0;
  int8_t jitterX = 0, jitterY = 0, alphaStep = 0;
  uint8_t alphaDelay = 0;
};
enum : uint8_t { PT_TILE_ACROSS = 0x1, PT_TILE_DOWN = 0x2 };
void EffPtScreenLayerDraw(void* particle);

class EffPtScreenWrap : public EffParticle {
 public:
  int Move() override { return MoveCommon(); }
};
void EffPtScreenWrapDraw(void* particle);

class EffPtLensFlare : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Vec4 screenPos{}, axis{};
  float coneHalf = 0.0f, sizeFactor = 0.0f, alphaFall = 0.0f, range = 0.0f;
  float screenX = 0.0f, screenY = 0.0f, viewDepth = 0.0f, prevX = 0.0f, prevY = 0.0f, prevDepth = 0.0f;
  float intensity = 0.0f;
  float sourceDepth = 0.0f;  // the source's depth in the main view's depth buffer
  uint8_t flareFlags = 0;
  uint32_t seed = 0;
  const uint8_t* element = nullptr;
};
enum : uint8_t { PT_FLARE_DIRECTIONAL = 0x1, PT_FLARE_DEPTH_TESTED = 0x2 };
void EffPtLensFlareDraw(void* particle);

// What a flare source and a filter request hand the screen filters.
struct EffGlareRequest {
  uint8_t id, on, r, g, b, alpha, argument;
  float x, y, spread, final;
};
struct EffColorRequest {
  int32_t mode;
  float r, g, b;
  uint8_t priority;
  int8_t flag;
};

class EffPtFlareSource : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Vec4 worldPos{};
  float screenX = 0.0f, screenY = 0.0f;
  uint8_t filterId = 0, alphaByte = 0, filterArg = 0;
  float spread = 0.0f, viewDepth = 0.0f, prevX = 0.0f, prevY = 0.0f, prevDepth = 0.0f;
  float visibility = 0.0f;
  uint8_t visFlags = 0;
  float range = 0.0f, visSpeed = 0.0f;
};
enum : uint8_t { PT_VIS_SMOOTHED = 0x2 };
// The draw's request (the smoothed visibility stepped); false when the particle was killed (a joint
// past its owner's).
bool EffFlareSourceRequest(EffPtFlareSource* particle, EffGlareRequest* out);
void EffPtFlareSourceDraw(void* particle);

class EffPtFilterRequest : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  EffColorRequest Request() const;
  int32_t filterParam = 0;
  uint8_t filterPriority = 0;
  int8_t filterFlag = 0;
};
void EffPtFilterRequestDraw(void* particle);
