// The particle pool: one flat array of equal slots per room (sized by the room's capacity entry 2),
// the create and draw hooks of the particle types, slot allocation from a rotating cursor with
// recycling of expendable particles, creation and kill, the per-frame move pass (which also drops
// particles whose owner has gone) and draw pass (culling, then ordering table and priority by layer
// and depth), the kills by effect id, group, tag and owner, and the camera values the classes read.
//
// The pool's counters live in g_EffWork; without it nothing is created, moved or drawn.
#pragma once

#include <cstdint>

#include "prog/effect/particle/eff_particle.h"

class FrameObject;
class ModelObject;

enum : uint32_t { EFF_PARTICLE_TYPES = 256 };

using EffCreateHook = EffParticle* (*)();

// Frees the old pool; n slots from the current memory area, zero-filled. 0 for n = 0, a failed
// allocation or no effect work.
int EffPoolCreate(uint32_t n);
void EffPoolFree();
// The identity world frame and the dummy particle, made once.
void EffParticleFrameSetup();
FrameObject* EffWorldFrame();
EffParticle* EffParticleDummyGet();

// Every create hook null, every draw hook the one that kills what it is given.
void EffParticleClearTypes();
// Both hooks of the type (0 to 255).
void EffParticleRegisterType(uint32_t type, EffCreateHook create, EffDrawHook draw);
EffCreateHook EffParticleCreateHookGet(uint32_t type);
EffDrawHook EffParticleDrawHookGet(uint32_t type);
// The draw hook of unregistered types: kills the particle.
void EffParticleDrawKill(void* particle);

// A zero-filled slot (the size is not consulted), or the dummy particle.
void* EffParticleSlotAlloc(uint32_t size);
// 1 with the new live particle; 0 with the dummy particle.
int EffParticleCreate(EffParticle** out, uint32_t type);
void EffParticleKill(EffParticle* particle);
// The pool's slots and their count (for the passes and tests).
uint32_t EffParticleCapacity();
EffParticle* EffParticleAt(uint32_t index);
uint32_t EffParticleLiveCount();
// Free slots: capacity minus the live count.
uint32_t EffParticleFreeCount();

// Whether the particle moves this frame under the world pause.
bool EffParticleMayMove(const EffParticle* p);
void EffParticleForEach(void (*visit)(EffParticle* particle, void* context), void* context);
// The move pass; 1.
int EffParticleUpdateAll();
// The draw pass; 0 without effect work.
int EffParticleDrawAll();
// Files the particle in an ordering table with its hook: the table runs EffParticleDrawRun, which
// calls the hook only while the particle is live, and the slot is not recycled before then.
void EffParticleDrawRegister(EffParticle* particle, EffDrawHook hook, uint32_t table, uint32_t priority);
void EffParticleDrawRun(void* particle);
// Every particle's registration mark cleared (with the node pools, every frame).
void EffParticleRegistrationsClear();
// The ordering table and priority the draw pass files a particle under (its layerArg set); false
// when the particle is not drawn this frame.
bool EffParticleLayer(EffParticle* particle, uint32_t* table, uint32_t* priority);

// Kills by effect id, group, tag and owner (0 or null: any; an owner also needs its serial to match).
uint32_t EffKillParticles(uint32_t effId, uint32_t group, const void* tag, const ModelObject* owner);
// Every live particle whose id has neither 0x1 nor 0x800; every live particle.
void EffKillParticlesAll();
void EffParticlesKillAll();

float EffCameraYawGet();
float EffCameraPitchGet();
// The depth slot of a world point: -1 when the sphere lies outside the view or (with a non-zero near
// limit) nearer than the limit; else trunc(distance along the view x 0.01).
int EffDepthKey(const Vec4* position, float radius, float nearLimit);
