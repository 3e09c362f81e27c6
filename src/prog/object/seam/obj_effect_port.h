// What the room objects ask of the effects above them: effects spawned on an object or at a point, the
// placements' effect data and effect-model textures, effect ids, the effects of a group ended, the
// turret's tracers, the water at a point and its ripples, and the world frame the free debris hang
// from. The effects install their form at start-up (EffPortsInstall); tests bind their own. The least
// form shows nothing and has no water.
#pragma once

#include <cstdint>

class FrameObject;
class ModelObject;
struct Vec4;

class ObjEffectPort {
 public:
  virtual ~ObjEffectPort() = default;
  // An effect of registered data (bank, number) on the owner's joint (-1: at the position, turned by
  // the rotation), with its id, group, tag and data block.
  virtual void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                        uint32_t effectId, uint32_t group, const void* tag, const void* block) = 0;
  // A placement's effect data registered under a bank (1 registered); the texture data of effect
  // model slot n with its length (0 for an empty slot).
  virtual int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) = 0;
  virtual int EffModelGet(int slot, const uint8_t** textures, uint32_t* length) = 0;
  // The first free effect id (0 none), and an id given back.
  virtual uint32_t EffIdAlloc() = 0;
  virtual int EffIdFree(uint32_t number) = 0;
  // The live effects, particles and effect objects of an id, group and tag (0 or null: any) ended.
  virtual void EffKill(uint32_t effectId, uint32_t group, const void* tag) = 0;
  virtual uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) = 0;
  virtual uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) = 0;
  // A tracer of effect (bank, number) flying from `from` toward `to` at the speed per frame (flag: the
  // particle's mark); 1 when one was made.
  virtual int EffTracerSpawn(int bank, int number, const Vec4* from, const Vec4* to, float speed, int flag) = 0;
  // True with the height of a water surface below the point; a ripple of a strength on it.
  virtual bool EffWaterHeight(const Vec4* point, float* height) = 0;
  virtual void EffWaterRipple(const Vec4* position, float strength) = 0;
  // The frame of free particles and debris.
  virtual FrameObject* EffWorldFrame() = 0;
};

// Each body waits for the effect system: nothing is spawned, registered or ended, no model slot is
// filled, no id is free, no tracer flies, there is no water, and the world frame is one of the least
// form's own at the origin.
class ObjEffectLeast : public ObjEffectPort {
 public:
  void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int, int, uint32_t, uint32_t, const void*,
                const void*) override {}
  int EffDataRegister(const uint8_t*, uint32_t, int, int) override { return 0; }
  int EffModelGet(int, const uint8_t**, uint32_t*) override { return 0; }
  uint32_t EffIdAlloc() override { return 0; }
  int EffIdFree(uint32_t) override { return 0; }
  void EffKill(uint32_t, uint32_t, const void*) override {}
  uint32_t EffKillParticles(uint32_t, uint32_t, const void*, const ModelObject*) override { return 0; }
  uint32_t EffKillObjects(uint32_t, uint32_t, const void*) override { return 0; }
  int EffTracerSpawn(int, int, const Vec4*, const Vec4*, float, int) override { return 0; }
  bool EffWaterHeight(const Vec4*, float*) override { return false; }
  void EffWaterRipple(const Vec4*, float) override {}
  FrameObject* EffWorldFrame() override;
};

// The form in use: a test's bound one, else the installed owner's, else the least.
ObjEffectPort& ObjEffectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
ObjEffectPort& ObjEffectPortInstalled();
void ObjEffectPortInstall(ObjEffectPort* owner);
// A test's form; null: the installed one again.
void ObjEffectPortBind(ObjEffectPort* port);
