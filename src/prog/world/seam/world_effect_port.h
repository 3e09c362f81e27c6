// What the world core asks of the effects: the helpers' and the set carrier's effects started and ended, the
// water the camera keeps above, the light environment the camera areas set and the model draw reads, the
// scope's lightning filter and the screen fill's quad. The effects install their form at start-up
// (EffWorldPortInstall); tests bind their own. The least form is a room without effects.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class DwrSprite;
class ModelObject;
struct RoomLight;

class WorldEffectPort {
 public:
  virtual ~WorldEffectPort() = default;
  // An effect of registered data (bank, number) started with its id, group and tag; a new effect id; the
  // effects of an id, group and tag ended.
  virtual void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank,
                        int number, uint32_t effectId, uint32_t group, const void* tag, const void* block) = 0;
  virtual uint32_t EffIdAlloc() = 0;
  virtual void EffKill(uint32_t effectId, uint32_t group, const void* tag) = 0;
  // True with the height of a water surface below the point.
  virtual bool EffWaterHeight(const Vec4* point, float* height) = 0;
  // The light environment set, its shading byte for model light class 0 or 1, and a light when it is a live
  // node of the light manager's pool (else null).
  virtual int LightSetEnv(int environment, int fadeFlags) = 0;
  virtual int LightEnvClassByte(int lightClass) = 0;
  virtual const RoomLight* LightLiveNode(const RoomLight* light) = 0;
  // The lightning filter (screen filter type 2) armed, and a colour over the whole screen from the 2D list
  // (null when the list is used up).
  virtual void LightningSet(int value, float level, int count, int state) = 0;
  virtual DwrSprite* Sprite2DFullScreen(uint32_t colour) = 0;
};

// Without the effects nothing starts or shows, there is no water, no light is live and the environment's
// class bytes are 0.
class WorldEffectLeast : public WorldEffectPort {
 public:
  // Without the effect system (prog/effect/instance).
  void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int, int, uint32_t, uint32_t, const void*,
                const void*) override {}
  uint32_t EffIdAlloc() override { return 0; }
  void EffKill(uint32_t, uint32_t, const void*) override {}
  // Without the water (prog/effect/water).
  bool EffWaterHeight(const Vec4*, float*) override { return false; }
  // Without the light manager (prog/effect/light).
  int LightSetEnv(int, int) override { return 0; }
  int LightEnvClassByte(int) override { return 0; }
  const RoomLight* LightLiveNode(const RoomLight*) override { return nullptr; }
  // Without the filters and the 2D list (prog/effect/filter, prog/effect/frame).
  void LightningSet(int, float, int, int) override {}
  DwrSprite* Sprite2DFullScreen(uint32_t) override { return nullptr; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WorldEffectPort& WorldEffectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WorldEffectPort& WorldEffectPortInstalled();
void WorldEffectPortInstall(WorldEffectPort* owner);
// A test's form; null: the installed one again.
void WorldEffectPortBind(WorldEffectPort* port);
