// What the enemy code asks of the shot and the effects: one ray or blast shot through the weapons' one
// road, the hits posted around a point, the last shot's place, the screen fill, a ray effect, the
// end of every effect of the room, the effects it spawns, registers and ends, and the water and the
// weather at a point. The player's weapons and the effects install their form at
// start-up (WepShotPortInstall, EffEnemyPortInstall); tests bind their own. The least form hits
// nothing and shows nothing; the last shot's place and the screen fill are below the enemy code and
// answer in it.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

class EmShotPort {
 public:
  virtual ~EmShotPort() = default;
  // One ray or blast shot of a damage kind from its shooter (null for none; WEP_SHOT_* flags); the number
  // of characters the target search found.
  virtual int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) = 0;
  // Hits of the kind posted on the characters within the reach of the point (at most `max`); the number hit.
  virtual int WepHitArea(const Vec4* point, int kind, float reach, int max) = 0;
  // Where the last shot was fired; false before any shot.
  virtual bool WepLastShotPoint(Vec4* out) = 0;
  // An enemy's aim beam from start to end with one of the two beam images (0 or 1).
  virtual void WepBeamDraw(const Vec4* start, const Vec4* end, int image) = 0;
};

class EmEffectPort {
 public:
  virtual ~EmEffectPort() = default;
  // The screen filled with a colour (bytes r, g, b, a).
  virtual void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
  // A ray from the point along the direction.
  virtual void EffSpawnRay(const Vec4* origin, const Vec4* direction) = 0;
  // Every effect of the room ended (every live instance, particle and effect object, and status flag
  // 58 cleared).
  virtual void EffKillAllRoom() = 0;
  // ---- The enemies' own effects, the water and the weather ----
  // An effect of registered data (bank, number) on the owner's joint (-1: at the position, turned by
  // the rotation), with its id, group, tag and data block.
  virtual void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                        uint32_t effectId, uint32_t group, const void* tag, const void* block) = 0;
  // A package's effect data registered under a bank (1 registered).
  virtual int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) = 0;
  // The live effects, particles and effect objects of an id, group and tag (0 or null: any) ended.
  virtual void EffKill(uint32_t effectId, uint32_t group, const void* tag) = 0;
  virtual uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) = 0;
  virtual uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) = 0;
  // True with the height of a water surface below the point.
  virtual bool EffWaterHeight(const Vec4* point, float* height) = 0;
  // 1 when the room's weather is on and the point lies in no sheltered area.
  virtual int EffWeatherExposed(const Vec4* point) = 0;
  // ---- Type 0x2F ----
  // A free effect id (0 when none is left) that a unit takes as the group of its own effects.
  virtual uint32_t EffIdAlloc() = 0;
  // ---- Type 0x2D ----
  // The screen-mirror material of the model: once a room a render-texture slot and its effect, then
  // the model's first data node wears the slot with alpha 0.
  virtual void EffSetupMirrorTexture(ModelObject* model) = 0;
  // Every particle element of an effect started at the point; the number started.
  virtual int EffParticlesAt(int bank, int number, const Vec4* point) = 0;
  // A ripple on the water at the point (negative strength: a body leaving the water).
  virtual void EffWaterRipple(const Vec4* point, float strength) = 0;
  // ---- Type 0x36 ----
  // The registered definition (bank, number) with the end of the bytes it may use; null when none.
  virtual const uint8_t* EffDataFind(int bank, int number, const uint8_t** end) = 0;
};

class EmShotLeast : public EmShotPort {
 public:
  int WepShoot(ModelObject*, const Vec4*, const Vec4*, int, int, float) override { return 0; }
  int WepHitArea(const Vec4*, int, float, int) override { return 0; }
  // The place the weapons record in the system work.
  bool WepLastShotPoint(Vec4* out) override;
  void WepBeamDraw(const Vec4*, const Vec4*, int) override {}
};

class EmEffectLeast : public EmEffectPort {
 public:
  // The world's screen fill.
  void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
  void EffSpawnRay(const Vec4*, const Vec4*) override {}
  void EffKillAllRoom() override {}
  // ---- The enemies' own effects, the water and the weather ----
  // Each waits for the effect system: nothing is spawned, registered or ended, there is no water and
  // every point is sheltered.
  void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int, int, uint32_t, uint32_t, const void*,
                const void*) override {}
  int EffDataRegister(const uint8_t*, uint32_t, int, int) override { return 0; }
  void EffKill(uint32_t, uint32_t, const void*) override {}
  uint32_t EffKillParticles(uint32_t, uint32_t, const void*, const ModelObject*) override { return 0; }
  uint32_t EffKillObjects(uint32_t, uint32_t, const void*) override { return 0; }
  bool EffWaterHeight(const Vec4*, float*) override { return false; }
  int EffWeatherExposed(const Vec4*) override { return 0; }
  // ---- Type 0x2F ----
  // Without the effect system: no id is free.
  uint32_t EffIdAlloc() override { return 0; }
  // ---- Type 0x2D ----
  // Without the effect system: no slot is taken, no particle started.
  void EffSetupMirrorTexture(ModelObject*) override {}
  int EffParticlesAt(int, int, const Vec4*) override { return 0; }
  void EffWaterRipple(const Vec4*, float) override {}
  // ---- Type 0x36 ----
  const uint8_t* EffDataFind(int, int, const uint8_t**) override { return nullptr; }
};

// The forms in use: a test's bound one, else the installed owner's, else the least.
EmShotPort& EmShotPortGet();
EmEffectPort& EmEffectPortGet();
// The owners' forms beneath any bound one (the least until one is installed).
EmShotPort& EmShotPortInstalled();
EmEffectPort& EmEffectPortInstalled();
void EmShotPortInstall(EmShotPort* owner);
void EmEffectPortInstall(EmEffectPort* owner);
// A test's form; null: the installed one again.
void EmShotPortBind(EmShotPort* port);
void EmEffectPortBind(EmEffectPort* port);
