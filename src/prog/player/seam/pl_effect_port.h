// What the player, the partner, the allies and the rides ask of the effects above them: effects
// spawned on a body or at a point, effect data registered and released, effect ids, the effects of a
// group ended, a shot's impact and splash, the water and the weather at a point, and the light
// environment. The effects install their form at start-up (EffPortsInstall); tests bind their own.
// The least form shows nothing, has no water and no weather, and keeps the light as it is.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

class PlEffectPort {
 public:
  virtual ~PlEffectPort() = default;
  // An effect of registered data (bank, number) on the owner's joint (-1: at the position, turned by
  // the rotation), with its id, group, tag and data block.
  virtual void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                        uint32_t effectId, uint32_t group, const void* tag, const void* block) = 0;
  // A package's effect data registered under a bank (1 registered); a use of a bank given back.
  virtual int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) = 0;
  virtual int EffDataRelease(int bank, int mode) = 0;
  // The first free effect id (0 none).
  virtual uint32_t EffIdAlloc() = 0;
  // The live effects, particles and effect objects of an id, group and tag (0 or null: any) ended.
  virtual void EffKill(uint32_t effectId, uint32_t group, const void* tag) = 0;
  virtual uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) = 0;
  virtual uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) = 0;
  // A shot's impact on a surface (the parameter row of its attribute) and its splash on water.
  virtual int EffHitSurface(const Vec4* point, const Vec4* normal, int row, int kind) = 0;
  virtual void EffSpawnShotSplash(const Vec4* position) = 0;
  // True with the height of a water surface below the point; 1 when the room's weather is on and the
  // point lies in no sheltered area.
  virtual bool EffWaterHeight(const Vec4* point, float* height) = 0;
  virtual int EffWeatherExposed(const Vec4* point) = 0;
  // The light environment applied (fade flags -1: at once); 1 when one was applied.
  virtual int LightSetEnv(int environment, int fadeFlags) = 0;
};

// Each body waits for the effect system and the light manager: nothing is spawned, registered or
// ended, no id is free, there is no water, every point is sheltered and no environment is applied.
class PlEffectLeast : public PlEffectPort {
 public:
  void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int, int, uint32_t, uint32_t, const void*,
                const void*) override {}
  int EffDataRegister(const uint8_t*, uint32_t, int, int) override { return 0; }
  int EffDataRelease(int, int) override { return 0; }
  uint32_t EffIdAlloc() override { return 0; }
  void EffKill(uint32_t, uint32_t, const void*) override {}
  uint32_t EffKillParticles(uint32_t, uint32_t, const void*, const ModelObject*) override { return 0; }
  uint32_t EffKillObjects(uint32_t, uint32_t, const void*) override { return 0; }
  int EffHitSurface(const Vec4*, const Vec4*, int, int) override { return 0; }
  void EffSpawnShotSplash(const Vec4*) override {}
  bool EffWaterHeight(const Vec4*, float*) override { return false; }
  int EffWeatherExposed(const Vec4*) override { return 0; }
  int LightSetEnv(int, int) override { return 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
PlEffectPort& PlEffectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
PlEffectPort& PlEffectPortInstalled();
void PlEffectPortInstall(PlEffectPort* owner);
// A test's form; null: the installed one again.
void PlEffectPortBind(PlEffectPort* port);
