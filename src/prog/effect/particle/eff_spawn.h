// Particle creation from an effect element: EffParticleSpawnElement turns one element record into a
// live particle of the element's type, its base fields filled from the element with the random
// spreads it asks for (every spread takes its draw from the instance's seed, zero or not), bound to
// the owner's joint or to world space, its class's Setup run, the spawner's override block applied
// and its drawing flags derived. Element kinds 252 to 255 go to the effect-object spawner.
#pragma once

#include <cstdint>

#include "prog/effect/data/eff_element.h"
#include "prog/effect/particle/eff_particle.h"

class FrameObject;
class ModelObject;

// The spawner's override block (32 bytes, a record of this program's memory).
struct EffOverride {
  uint8_t setMask;
  uint8_t mulMask;
  uint8_t addMask;
  uint8_t spare;
  float vel[4];
  float width;
  float height;
  uint8_t colour[4];
};
static_assert(sizeof(EffOverride) == EFF_OVERRIDE_SIZE);
enum : uint8_t { EFF_OVERRIDE_VEL = 0x1, EFF_OVERRIDE_SIZE_BIT = 0x2, EFF_OVERRIDE_COLOUR = 0x4 };

// The world placement of an element at an owner's joint (element flag 0x20): the owner's rotation,
// with the element's position turned by it plus the joint's world translation.
Mtx44 EffOwnerPlacement(const ModelObject* owner, const FrameObject* part, const Vec4& place);

// Setup's non-zero value with the particle in out; 0 with the dummy particle when nothing was
// created; 1 with the dummy for object kinds (after the object spawner ran) and for type 17.
int EffParticleSpawnElement(EffElement element, const EffSpawnHeader& header, uint32_t* seed, ModelObject* owner,
                            const Mtx44& base, int ring, float ringAngle, EffParticle** out,
                            const EffOverride* override, const Vec4* offset);
