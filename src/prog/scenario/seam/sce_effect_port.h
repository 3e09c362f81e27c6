// What the scenario engine asks of the effects, the fades, the lights and the screen filters: the
// glints, glows and scene effects and their ids, an event's effect bank, the screen fades of doors,
// scenes and chapter ends, the room-independent light group, a scene's light table, environment and
// light and filter tracks. The effects install their form at start-up (EffScenarioPortInstall); tests
// bind their own. The least form shows nothing: no effect, no fade running, no light changed.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

class SceEffectPort {
 public:
  virtual ~SceEffectPort() = default;
  // ---- Effects ----
  // An effect of registered effect data (bank, number) with its id, group and tag.
  virtual void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                        uint32_t effectId, uint32_t group, const void* tag, const void* block) = 0;
  // The live effects of an id, group and tag (0 or null: any) ended.
  virtual void EffKill(uint32_t effectId, uint32_t group, const void* tag) = 0;
  // The same for the particles and for the effects' room objects (room scripts end a group whole).
  virtual void EffKillParticles(uint32_t effectId, uint32_t group, const void* tag) = 0;
  virtual void EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) = 0;
  // The first free effect id (0 none).
  virtual uint32_t EffIdAlloc() = 0;
  // Every effect a scene started ended.
  virtual void EffKillEventEffects() = 0;
  // Effect data registered under a bank (mode 0 counted), and a bank's use given back.
  virtual int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) = 0;
  virtual int EffDataRelease(int bank, int mode) = 0;
  // ---- Fades ----
  // A fade of a slot from one colour to another over frames (FADE_MODE_* mode).
  virtual int FadeSet(int slot, uint32_t from, uint32_t to, int frames, uint32_t mode) = 0;
  virtual void FadeStop(int slot) = 0;
  // The slot's flags (bit 0: the fade runs).
  virtual uint32_t FadeSlotFlags(int slot) = 0;
  // ---- Lights and filters ----
  virtual void LightGroupEnable(uint32_t group) = 0;
  virtual void LightGroupDisable(uint32_t group) = 0;
  // Environment n of the current table applied (fade flags: 0x80 its own frames, else the low byte).
  virtual int LightSetEnv(int environment, int fadeFlags) = 0;
  // A scene's light table made current (null: the room's table again).
  virtual void LightUseTable(const uint8_t* table, uint32_t length) = 0;
  virtual void LightTrackApply(const uint8_t* track, uint32_t length, float frame) = 0;
  virtual void FilterTrackApply(const uint8_t* track, uint32_t length, float frame) = 0;
  // ---- The display ----
  // The 2D display size (512 or 640 by 448), as around a full-screen movie.
  virtual void SysSetDisplayMode(int width, int height) = 0;
};

// Nothing is shown: no effect id, no fade, no light.
class SceEffectLeast : public SceEffectPort {
 public:
  void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int, int, uint32_t, uint32_t, const void*,
                const void*) override {}
  void EffKill(uint32_t, uint32_t, const void*) override {}
  void EffKillParticles(uint32_t, uint32_t, const void*) override {}
  void EffKillObjects(uint32_t, uint32_t, const void*) override {}
  uint32_t EffIdAlloc() override { return 0; }
  void EffKillEventEffects() override {}
  int EffDataRegister(const uint8_t*, uint32_t, int, int) override { return 0; }
  int EffDataRelease(int, int) override { return 0; }
  int FadeSet(int, uint32_t, uint32_t, int, uint32_t) override { return 0; }
  void FadeStop(int) override {}
  uint32_t FadeSlotFlags(int) override { return 0; }
  void LightGroupEnable(uint32_t) override {}
  void LightGroupDisable(uint32_t) override {}
  int LightSetEnv(int, int) override { return 0; }
  void LightUseTable(const uint8_t*, uint32_t) override {}
  void LightTrackApply(const uint8_t*, uint32_t, float) override {}
  void FilterTrackApply(const uint8_t*, uint32_t, float) override {}
  void SysSetDisplayMode(int, int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceEffectPort& SceEffectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceEffectPort& SceEffectPortInstalled();
void SceEffectPortInstall(SceEffectPort* owner);
// A test's form; null: the installed one again.
void SceEffectPortBind(SceEffectPort* port);
