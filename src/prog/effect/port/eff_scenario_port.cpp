// The effects' answers to the scenario engine's effect port, installed at start-up: the effect
// instances and their data banks, the fades, the light manager and the light and filter tracks.
#include "prog/effect/port/eff_scenario_port.h"

#include "prog/effect/data/eff_registry.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/effect/filter/filter_track.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_track.h"
#include "prog/effect/object/eff_object.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/scenario/seam/sce_effect_port.h"

namespace {

// Each override hands its call to the global function of the same name. The leading :: is
// required: inside the class the plain name finds the member first, so without it the override
// would call itself without end.
class EffectPort final : public SceEffectPort {
 public:
  void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                uint32_t effectId, uint32_t group, const void* tag, const void* block) override {
    ::EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block);
  }
  void EffKill(uint32_t effectId, uint32_t group, const void* tag) override { ::EffKill(effectId, group, tag); }
  // The global function takes a fourth argument that the port does not offer; calls through here
  // pass null for it.
  void EffKillParticles(uint32_t effectId, uint32_t group, const void* tag) override {
    ::EffKillParticles(effectId, group, tag, nullptr);
  }
  void EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) override {
    ::EffKillObjects(effectId, group, tag);
  }
  uint32_t EffIdAlloc() override { return ::EffIdAlloc(); }
  void EffKillEventEffects() override { ::EffKillEventEffects(); }
  int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) override {
    return ::EffDataRegister(block, length, bank, mode);
  }
  int EffDataRelease(int bank, int mode) override { return ::EffDataRelease(bank, mode); }
  // The global fade takes a float between the frame count and the mode. The port has no such
  // parameter, so scenario callers get 0.0f there and the mode moves to sixth place.
  int FadeSet(int slot, uint32_t from, uint32_t to, int frames, uint32_t mode) override {
    return ::FadeSet(slot, from, to, frames, 0.0f, mode);
  }
  void FadeStop(int slot) override { ::FadeStop(slot); }
  uint32_t FadeSlotFlags(int slot) override { return ::FadeSlotFlags(slot); }
  void SysSetDisplayMode(int width, int height) override { ::SysSetDisplayMode(width, height); }
  void LightGroupEnable(uint32_t group) override { ::LightGroupEnable(group); }
  void LightGroupDisable(uint32_t group) override { ::LightGroupDisable(group); }
  int LightSetEnv(int environment, int fadeFlags) override { return ::LightSetEnv(environment, fadeFlags); }
  // Table and length travel as one LightTableBlock. Only the pointer goes into it, not the bytes
  // it points to.
  void LightUseTable(const uint8_t* table, uint32_t length) override {
    ::LightUseTable(LightTableBlock{table, length});
  }
  void LightTrackApply(const uint8_t* track, uint32_t length, float frame) override {
    ::LightTrackApply(track, length, frame);
  }
  void FilterTrackApply(const uint8_t* track, uint32_t length, float frame) override {
    ::FilterTrackApply(track, length, frame);
  }
};

}  // namespace

void EffScenarioPortInstall() {
  // A function-local static is built on the first call and lives to the end of the program, so the
  // pointer handed over does not dangle. A second call installs the same object again.
  static EffectPort port;
  SceEffectPortInstall(&port);
}
