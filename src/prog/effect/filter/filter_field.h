// The particle field (5): up to 2,048 streaks drifting in a box of 5,000 units round the camera, faded
// by their depth and the field's own alpha, drawn as one node of thin quads. The area effects start it.
#pragma once

#include <cstdint>

#include "prog/effect/filter/filter_pipeline.h"
#include "prog/runtime/memory/vecmath.h"

enum : uint32_t { FIELD_PARTICLES = 2048 };

inline constexpr float kFieldBox = 5000.0f;
inline constexpr float kFieldNearest = 500.0f;  // streaks nearer the camera are not drawn
inline constexpr float kFieldWidth = 0.04f;     // render units across the camera's right vector

struct FieldParticle {
  float position[3];
  float velocity[3];
  float baseAlpha;
  float alpha;
};

class FilterField : public ScreenFilter {
 public:
  FilterField() : ScreenFilter(FILTER_FIELD) {}
  // Moves the streaks (not while SystemWork's game flag 0x8000000 freezes them), fades the field
  // alpha, and registers (priority 7) while the filters are on, in game, the field has streaks and
  // the second status word lacks 0x2000000.
  void Run() override;
  void Reset() override { count = 0; }
  void Draw() override;

  uint32_t count = 0;
  uint8_t rgb[3] = {};
  uint8_t targetAlpha = 0;
  float alpha = 0.0f;
  float fadeSpeed = 0.0f;
  Vec4 baseVelocity{};
  float streakLength = 0.0f;
  float alphaFloor = 0.0f;
  // The camera's axes of the last run: right, up and the view direction.
  float axes[3][3] = {};
};

// The streaks of the field, taken for the whole run.
FieldParticle* FieldParticles();

// Starts the field: count clamped to 2,048; each streak at the camera plus a random offset in
// [-50,000, 50,000) and 500 x its index per axis, moving at the base velocity plus a random spread
// per axis (the spread's own axis each), base alpha 128.
void ParticleFieldStart(uint32_t count, int r, int g, int b, int targetAlpha, float fadeSpeed, float startAlpha,
                        const Vec4* baseVelocity, const Vec4* spread, float streakLength, float alphaFloor);
void ParticleFieldClear();
