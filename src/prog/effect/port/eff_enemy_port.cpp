// The effects' answers to the enemy code's effect port, installed at start-up: the ray, the end of
// every effect of the room, the enemies' own effects, the water and the weather. The screen fill is
// the least form's own (the world's).
#include "prog/effect/port/eff_enemy_port.h"

#include "prog/effect/area/eff_area.h"
#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/object/eff_object.h"
#include "prog/effect/particle/eff_helpers.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/effect/port/eff_enemy_port.h"

namespace {

class EffectPort final : public EmEffectLeast {
 public:
  void EffSpawnRay(const Vec4* origin, const Vec4* direction) override { ::EffSpawnRay(origin, direction); }
  void EffKillAllRoom() override { EffKillEverything(); }
  // ---- The enemies' own effects, the water and the weather ----
  void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                uint32_t effectId, uint32_t group, const void* tag, const void* block) override {
    ::EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block);
  }
  int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) override {
    return ::EffDataRegister(block, length, bank, mode);
  }
  void EffKill(uint32_t effectId, uint32_t group, const void* tag) override { ::EffKill(effectId, group, tag); }
  uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner) override {
    return ::EffKillParticles(effectId, group, tag, owner);
  }
  uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) override {
    return ::EffKillObjects(effectId, group, tag);
  }
  bool EffWaterHeight(const Vec4* point, float* height) override { return ::EffWaterHeight(point, height); }
  int EffWeatherExposed(const Vec4* point) override { return ::EffWeatherExposed(point); }
  // ---- Type 0x2F ----
  const uint8_t* EffDataFind(int bank, int number, const uint8_t** end) override {
    return ::EffDataFind(bank, number, end);
  }
  uint32_t EffIdAlloc() override { return ::EffIdAlloc(); }
  // ---- Type 0x2D ----
  void EffSetupMirrorTexture(ModelObject* model) override { EffCloakAttach(model); }
  int EffParticlesAt(int bank, int number, const Vec4* point) override {
    enum : int { kElements = 32 };
    int started = 0;
    for (int i = 0; i < kElements; ++i) started += EffParticleAtPoint(bank, number, i, point, 1.0f, 0);
    return started;
  }
  void EffWaterRipple(const Vec4* point, float strength) override { ::EffWaterRipple(point, strength); }
};

}  // namespace

void EffEnemyPortInstall() {
  static EffectPort port;
  EmEffectPortInstall(&port);
}
