// Particle types that show nothing but act on other parts of the game while they live, with the
// particles' timing and kill rules: a spawner that sets an effect down on the floor or on water (type
// 12), a camera shake (74), the sea's controller (76), a call of a room's position handler (68),
// ripple rings round the owner (77), a parameter-only type made directly (17), and the five inert
// types 13, 15, 19, 66 and 67, which refuse every element.
#pragma once

#include <cstdint>

#include "prog/effect/area/eff_water.h"
#include "prog/effect/particle/eff_particle.h"

class EffPtGroundSpawner : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  uint8_t landBank = 0, landNumber = 0, waterBank = 0, waterNumber = 0;
  uint32_t onWater = 0;
};

class EffPtShake : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  uint8_t shakeAxes = 0;
  float shakeRange = 0.0f;
};

class EffPtSeaControl : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  EffSeaBlock sea{};  // handed to the sea whole
};

class EffPtPositionCall : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
};

class EffPtRippleRings : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  uint8_t rippleSign = 0;
};

class EffPtParamOnly : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  uint8_t param1 = 0, param2 = 0, param0 = 0, param3 = 0;
  uint32_t param4 = 0;
};

class EffPtInert : public EffParticle {
 public:
  int Setup(const uint8_t*, uint32_t*) override { return 0; }
};

// The draw hook of the types that draw nothing.
void EffDrawNothing(void* particle);
