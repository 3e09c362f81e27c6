// Particles whose motion needs more than the base step: one that follows a keyed curve of the effect
// data (type 6), a falling drop that lands on the floor or any collision surface with its sound and
// effects (7), a field that stays in a box in front of the camera by wrapping round it (21), and a
// preview of 50 plain billboards along the path this particle would fly (10).
#pragma once

#include <cstdint>

#include "prog/effect/particle/eff_particle.h"
#include "prog/world/curve/curve_path.h"

class EffPtCurvePath : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  uint8_t curveNumber = 0, pathFlags = 0;
  uint16_t curveBank = 0, keyCursor = 0;
  CurvePath curve{};
  float curveTime = 0.0f;
  Vec4 origin{};
  Mtx44 curveMtx{};
  float timeSpeed = 0.0f, timeAccel = 0.0f;
  uint8_t restartDelay = 0, restartJitter = 0, delayCount = 0;

 private:
  bool Sample();
};
enum : uint8_t { PT_PATH_LOOP = 0x1, PT_PATH_HOLD = 0x2, PT_PATH_HELD = 0x4, PT_PATH_MATRIX = 0x80 };

class EffPtDrop : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  float bounceXZ = 0.0f, bounceY = 0.0f;
  uint8_t floorBank = 0, floorNumber = 0, wallBank = 0, wallNumber = 0;
  uint32_t hitMode = 0, hitAction = 0, dropState = 0;
  float floorY = 0.0f;
  uint8_t dropSound = 0;

 private:
  // false when the landing killed the particle.
  bool FloorTest(float floor);
  bool SurfaceTest();
  void Splash(const Vec4& at, bool onFloor);
  bool Ends() const;
};
enum : uint32_t { PT_DROP_RESTING = 0x1, PT_DROP_FLOOR_CACHED = 0x2 };
enum : uint32_t { PT_DROP_FLOOR_ONCE = 0, PT_DROP_FLOOR_EVERY = 1, PT_DROP_SURFACE = 2 };

class EffPtAmbientField : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  float cell = 0.0f, depthFade = 0.0f, savedAlpha = 0.0f, floorLimit = 0.0f;
  uint8_t fadeOutFrames = 0, fadeCount = 0;
};

class EffPtArcPreview : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  // The 50 dots along the path: lasting ones (their life from the element, batched), or for one
  // frame, filed at once in ordering table 11.
  void LayDots(int dotLife, bool forThisFrame);
  uint8_t previewMode = 0, previewAlpha = 0;
};
enum : uint8_t { PT_PREVIEW_LASTING = 0, PT_PREVIEW_LIVE = 1 };
enum : uint32_t { PT_PREVIEW_DOTS = 50, PT_PREVIEW_TABLE = 11 };
void EffPtArcPreviewDraw(void* particle);
