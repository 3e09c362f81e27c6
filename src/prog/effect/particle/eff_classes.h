// The particle type registry (EffRegisterAll: each type's create hook and draw hook) and the classes
// behind the types. The classes of the particle types are not built yet: every registered type makes
// the plain class, whose Move is the usual MoveBase then AnimateTexture; the types with draw hooks of
// their own draw nothing until their classes come (11, 14 and 71, whose hooks end in the shared
// billboard hook, use it). A pool slot is as large as the largest class, rounded to 16 bytes.
//
// Also the eight particle callbacks through which room code lets particles call back into it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>

#include "prog/effect/particle/eff_particle.h"
#include "prog/effect/particle/eff_pool.h"

// The plain class: the usual Move, and eight words of its own (a trail's end point and length).
class EffPtPlain : public EffParticle {
 public:
  int Move() override;
  float own[8] = {};
};

// The pool's slot size: the largest particle class, rounded to 16 bytes.
constexpr uint32_t kEffParticleSlot = (std::max<uint32_t>({sizeof(EffParticle), sizeof(EffPtPlain)}) + 15u) & ~15u;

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
// The draw hook of the types whose own hooks are not built yet: nothing is drawn.
void EffDrawPending(void* particle);

enum : uint32_t { EFF_CALLBACKS = 8 };
using EffParticleCallback = void (*)(const void* argument);
void EffParticleCallbackClear();
// Indexes other than 0 to 7 are ignored.
void EffParticleCallbackSet(EffParticleCallback function, int index);
void EffParticleCallbackCall(int index, const void* argument);
