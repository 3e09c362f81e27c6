// The billboard classes: textured quads drawn by the shared billboard hook that differ in how they
// move, where they are placed and when they end. The plain billboard (type 0) and its variants: one
// still picture (75), a flutter (5), a swaying rotation (72), a jitter toward the camera (11) or from
// a joint's axis (26), a push away from the player (65), a place on the floor (16), a ride on water
// (64), a rise that pops at the water surface (73), an end on entering areas of one group (79), a
// camera-relative place (23), a flat quad that reaches across the view (20) and the parameters of
// the tessellated surface (27).
#pragma once

#include <cstdint>

#include "prog/effect/particle/eff_particle.h"

class EffPtBillboard : public EffParticle {
 public:
  int Move() override { return MoveCommon(); }
};

class EffPtStillFrame : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override { return MoveBase(); }
};

class EffPtFlutter : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  float amplitude = 0.0f, phaseSpeed = 0.0f, phase = 0.0f;
};

class EffPtSway : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  float amplitude[3] = {}, frequency[3] = {};
  float clock = 0.0f;
  Vec4 swayOffset{};
};

// The jitter's offset: pulled toward the camera, shaken sideways and up (both jitter classes).
class EffPtJitterBase : public EffParticle {
 public:
  // A new offset from the camera; rigid turns it into the frame's space with the rigid inverse
  // (the draw hook's), else with the affine one.
  void NewOffset(bool rigid);
  Vec4 offset{};
  float sideAmount = 0.0f, upAmount = 0.0f, pullAmount = 0.0f;
};

class EffPtJitter : public EffPtJitterBase {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Vec4 origin{};
  uint32_t still = 0;
};
enum : uint32_t { PT_JITTER_STILL = 0x1 };
// The jitter's draw hook: with EFFID_PICKUP_RUN the offset is renewed at every drawing only.
void EffPtJitterDraw(void* particle);

class EffPtJointJitter : public EffPtJitterBase {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
};

class EffPtRepelled : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  float pushRadius = 0.0f, strength = 0.0f;
  float centreOffset[3] = {};
  uint8_t disabled = 0;
};

class EffPtFloorSnap : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override { return MoveCommon(); }
};

class EffPtFloater : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Vec4 savedPos{};
  float heightOffset = 0.0f, bob = 0.0f, bobSpeed = 0.0f, bobAccel = 0.0f;
};

class EffPtSurfacing : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  float popDepth = 0.0f, fadeDepth = 0.0f, savedAlpha = 0.0f;
  uint8_t spawnOnPop = 0, popBank = 0, popNumber = 0;
};

class EffPtAreaExcluded : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  uint8_t areaId = 0;
};

class EffPtCameraSpace : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Vec4 worldPos{};
};

class EffPtReach : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  float reachFactor = 0.0f, baseHeight = 0.0f;
  Vec4 box{}, boxCentre{};
};

class EffPtSurface : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override { return MoveCommon(); }
  uint32_t cells = 0;
  Vec4 corners[3] = {};
};
enum : uint32_t { PT_SURFACE_CELLS_MIN = 2, PT_SURFACE_CELLS_MAX = 64 };
