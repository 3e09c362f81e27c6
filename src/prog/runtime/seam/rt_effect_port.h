// What the runtime asks of the effects: the fades its shorthands start and the game state reads, the light
// manager's environment, directions and shadow lights for the model lights and floor shadows, and the 2D
// list's shadow quads. The effects install their form at start-up (EffRuntimePortInstall); tests bind their
// own. The least form is a room without effects.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct RoomLight;
struct ShadowLight;

class RtEffectPort {
 public:
  virtual ~RtEffectPort() = default;
  // The fade of a slot from one colour to another over the frames; a slot's flags (bit 0 while it runs).
  virtual int FadeSet(int slot, uint32_t from, uint32_t to, int frames, float unused, uint32_t mode) = 0;
  virtual uint32_t FadeSlotFlags(int slot) = 0;
  // The light manager's direction of a light in world space (0 when it has none of its own), the room's light
  // environment (null for none) and the lights that cast floor shadows.
  virtual int LightVectorToWorld(const RoomLight* light, const Vec4* vector, Vec4* out) = 0;
  virtual const uint8_t* LightGetEnv() = 0;
  virtual const ShadowLight* LightShadowList(uint32_t* count) = 0;
  // Whether the shadow texture is loaded, and a shadow quad added to the 2D list (0 when refused).
  virtual int EffShadowTextureReady() = 0;
  virtual int EffSpriteQuadAdd(const Vec4 corners[4], uint32_t argb, uint32_t textureParam, float blend) = 0;
};

// Without the effects no fade runs, no light has an environment or a direction of its own, no light casts a
// shadow and no quad is drawn.
class RtEffectLeast : public RtEffectPort {
 public:
  // Without the fades (prog/effect/fade).
  int FadeSet(int, uint32_t, uint32_t, int, float, uint32_t) override { return 0; }
  uint32_t FadeSlotFlags(int) override { return 0; }
  // Without the light manager (prog/effect/light): the direction stays the light's own.
  int LightVectorToWorld(const RoomLight*, const Vec4*, Vec4*) override { return 0; }
  const uint8_t* LightGetEnv() override { return nullptr; }
  const ShadowLight* LightShadowList(uint32_t* count) override {
    *count = 0;
    return nullptr;
  }
  // Without the 2D list (prog/effect/frame).
  int EffShadowTextureReady() override { return 0; }
  int EffSpriteQuadAdd(const Vec4[4], uint32_t, uint32_t, float) override { return 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
RtEffectPort& RtEffectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
RtEffectPort& RtEffectPortInstalled();
void RtEffectPortInstall(RtEffectPort* owner);
// A test's form; null: the installed one again.
void RtEffectPortBind(RtEffectPort* port);
