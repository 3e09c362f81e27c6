// The effects' answers to the sound (the footsteps' water and footprints), to the player (the effects
// on his body and at a point, the effect data and ids, a shot's impact and splash, the water, the
// weather and the light environment) and to the room objects (the same effects and data, the effect
// models' textures, the turret's tracers, the water's ripples and the world frame). One form answers
// every port: an operation two ports share is answered once.
#include "prog/effect/port/eff_ports.h"

#include "prog/effect/area/eff_area.h"
#include "prog/effect/area/eff_hit.h"
#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/object/eff_object.h"
#include "prog/effect/particle/eff_helpers.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/sound/seam/snd_effect_port.h"

namespace {

class EffectPorts final : public SndEffectPort, public PlEffectPort, public ObjEffectPort {
 public:
  // ---- The sound ----
  int EffFootInWater(int foot, const Vec4* position) override { return ::EffFootInWater(foot, position); }
  void EffFootstepSpawn(int foot, int kind, const Vec4* position) override { ::EffFootstepSpawn(foot, kind, position); }
  // ---- The player and the room objects ----
  void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                uint32_t effectId, uint32_t group, const void* tag, const void* block) override {
    ::EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block);
  }
  int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) override {
    return ::EffDataRegister(block, length, bank, mode);
  }
  int EffDataRelease(int bank, int mode) override { return ::EffDataRelease(bank, mode); }
  uint32_t EffIdAlloc() override { return ::EffIdAlloc(); }
  void EffKill(uint32_t effectId, uint32_t group, const void* tag) override { ::EffKill(effectId, group, tag); }
  uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) override {
    return ::EffKillParticles(effectId, group, tag, owner);
  }
  uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) override {
    return ::EffKillObjects(effectId, group, tag);
  }
  int EffHitSurface(const Vec4* point, const Vec4* normal, int row, int kind) override {
    return ::EffHitSurface(point, normal, row, kind);
  }
  void EffSpawnShotSplash(const Vec4* position) override { ::EffSpawnShotSplash(position); }
  bool EffWaterHeight(const Vec4* point, float* height) override { return ::EffWaterHeight(point, height); }
  int EffWeatherExposed(const Vec4* point) override { return ::EffWeatherExposed(point); }
  int LightSetEnv(int environment, int fadeFlags) override { return ::LightSetEnv(environment, fadeFlags); }
  // ---- The room objects ----
  int EffModelGet(int slot, const uint8_t** textures, uint32_t* length) override {
    return ::EffModelGet(slot, textures, length);
  }
  int EffIdFree(uint32_t number) override { return ::EffIdFree(number); }
  int EffTracerSpawn(int bank, int number, const Vec4* from, const Vec4* to, float speed, int flag) override {
    return ::EffTracerSpawn(bank, number, from, to, speed, flag);
  }
  void EffWaterRipple(const Vec4* position, float strength) override { ::EffWaterRipple(position, strength); }
  FrameObject* EffWorldFrame() override { return ::EffWorldFrame(); }
};

}  // namespace

void EffPortsInstall() {
  static EffectPorts ports;
  SndEffectPortInstall(&ports);
  PlEffectPortInstall(&ports);
  ObjEffectPortInstall(&ports);
}
