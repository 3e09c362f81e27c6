// What the weapon objects ask of the effects: effects spawned, their data registered and released, the
// effects of a group ended, the bullet trail, the particles at a point and along a line, the water at
// a point, its ripples and blasts. The effects are below the weapons, so the least form is the game's
// own; tests bind a form that records the calls and answers the water.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

class WepEffectPort {
 public:
  virtual ~WepEffectPort() = default;
  virtual void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                        uint32_t effectId, uint32_t group, const void* tag, const void* block) = 0;
  virtual int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) = 0;
  virtual int EffDataRelease(int bank, int mode) = 0;
  virtual void EffKill(uint32_t effectId, uint32_t group, const void* tag) = 0;
  virtual uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) = 0;
  virtual uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) = 0;
  // The bullet trail's beam particle.
  virtual int EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor) = 0;
  virtual int EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor, int plain) = 0;
  virtual int EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end,
                               const uint8_t rgba[4]) = 0;
  // True with the height of a water surface below the point; a ripple on it; a blast's water burst.
  virtual bool EffWaterHeight(const Vec4* point, float* height) = 0;
  virtual void EffWaterRipple(const Vec4* position, float strength) = 0;
  virtual void EffWaterBlast(const Vec4* position) = 0;
};

// The effects' own answers.
class WepEffectLeast : public WepEffectPort {
 public:
  void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                uint32_t effectId, uint32_t group, const void* tag, const void* block) override;
  int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) override;
  int EffDataRelease(int bank, int mode) override;
  void EffKill(uint32_t effectId, uint32_t group, const void* tag) override;
  uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) override;
  uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) override;
  int EffBulletTrail(const Vec4* start, const Vec4* end, float lengthFactor) override;
  int EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor, int plain) override;
  int EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end,
                       const uint8_t rgba[4]) override;
  bool EffWaterHeight(const Vec4* point, float* height) override;
  void EffWaterRipple(const Vec4* position, float strength) override;
  void EffWaterBlast(const Vec4* position) override;
};

// The form in use: a test's bound one, else the installed one, else the least.
WepEffectPort& WepEffectPortGet();
// The form beneath any bound one (the least unless one is installed).
WepEffectPort& WepEffectPortInstalled();
void WepEffectPortInstall(WepEffectPort* owner);
// A test's form; null: the installed one again.
void WepEffectPortBind(WepEffectPort* port);
