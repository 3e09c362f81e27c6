// The particle type registry (EffRegisterAll: each type's create hook and draw hook) and the classes
// behind the types (billboard.h, path.h, strip.h, sheet.h, screen.h, control.h). A pool slot is as
// large as the largest class, rounded to 16 bytes.
//
// Also the eight particle callbacks through which room code lets particles call back into it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>

#include "prog/effect/particle/billboard.h"
#include "prog/effect/particle/control.h"
#include "prog/effect/particle/eff_particle.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/effect/particle/path.h"
#include "prog/effect/particle/screen.h"
#include "prog/effect/particle/sheet.h"
#include "prog/effect/particle/strip.h"

// The pool's slot size: the largest particle class, rounded to 16 bytes.
constexpr uint32_t kEffParticleSlot =
    (std::max<uint32_t>({sizeof(EffParticle), sizeof(EffPtBillboard), sizeof(EffPtStillFrame), sizeof(EffPtFlutter),
                         sizeof(EffPtSway), sizeof(EffPtJitter), sizeof(EffPtJointJitter), sizeof(EffPtRepelled),
                         sizeof(EffPtFloorSnap), sizeof(EffPtFloater), sizeof(EffPtSurfacing),
                         sizeof(EffPtAreaExcluded), sizeof(EffPtCameraSpace), sizeof(EffPtReach), sizeof(EffPtSurface),
                         sizeof(EffPtCurvePath), sizeof(EffPtDrop), sizeof(EffPtAmbientField), sizeof(EffPtArcPreview),
                         sizeof(EffPtStreak), sizeof(EffPtLine), sizeof(EffPtSpark), sizeof(EffPtScreenTrail),
                         sizeof(EffPtTrail), sizeof(EffPtStrand), sizeof(EffPtTrailBuffer), sizeof(EffPtTiledSprite),
                         sizeof(EffPtHeatHaze), sizeof(EffPtBeam), sizeof(EffPtWaveSheet), sizeof(EffPtScreenLayer),
                         sizeof(EffPtScreenWrap), sizeof(EffPtLensFlare), sizeof(EffPtFlareSource),
                         sizeof(EffPtFilterRequest), sizeof(EffPtGroundSpawner), sizeof(EffPtShake),
                         sizeof(EffPtSeaControl), sizeof(EffPtPositionCall), sizeof(EffPtRippleRings),
                         sizeof(EffPtParamOnly), sizeof(EffPtInert)}) +
     15u) &
    ~15u;

// The create hook of a class: a slot constructed as T, or the dummy particle.
template <class T>
EffParticle* EffCreateParticle() {
  static_assert(sizeof(T) <= kEffParticleSlot, "every particle class fits a pool slot");
  void* slot = EffParticleSlotAlloc(sizeof(T));
  if (slot == EffParticleDummyGet()) return EffParticleDummyGet();
  return new (slot) T();
}

// Every type with its hooks (after EffParticleClearTypes, at every soft reset).
void EffRegisterAll();
// Whether the type's draw hook is the shared billboard hook.
bool EffTypeUsesBillboard(uint32_t type);

enum : uint32_t { EFF_CALLBACKS = 8 };
using EffParticleCallback = void (*)(const Vec4* position);
void EffParticleCallbackClear();
// Indexes other than 0 to 7 are ignored.
void EffParticleCallbackSet(EffParticleCallback function, int index);
void EffParticleCallbackCall(int index, const Vec4* position);
