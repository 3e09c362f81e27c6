/*
 * Gives the world code its way into the effects without including their headers: a single
 * stateless object passes every port call to the global function of the same name, arguments and
 * result unchanged. The :: on those calls picks the global function; the bare name would find the
 * member and recurse. EffWorldPortInstall has to run before the world's calls can reach this
 * object.
 */
#include "prog/effect/port/eff_world_port.h"

#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/filter/filter_passes.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_select.h"
#include "prog/world/seam/world_effect_port.h"

namespace {

class WorldForm final : public WorldEffectLeast {
 public:
  void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                uint32_t effectId, uint32_t group, const void* tag, const void* block) override {
    ::EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block);
  }
  uint32_t EffIdAlloc() override { return ::EffIdAlloc(); }
  void EffKill(uint32_t effectId, uint32_t group, const void* tag) override { ::EffKill(effectId, group, tag); }
  bool EffWaterHeight(const Vec4* point, float* height) override { return ::EffWaterHeight(point, height); }
  int LightSetEnv(int environment, int fadeFlags) override { return ::LightSetEnv(environment, fadeFlags); }
  int LightEnvClassByte(int lightClass) override { return ::LightEnvClassByte(lightClass); }
  const RoomLight* LightLiveNode(const RoomLight* light) override { return ::LightLiveNode(light); }
  void LightningSet(int value, float level, int count, int state) override {
    ::LightningSet(value, level, count, state);
  }
  DwrSprite* Sprite2DFullScreen(uint32_t colour) override { return ::Sprite2DFullScreen(colour); }
};

}  // namespace

void EffWorldPortInstall() {
  // Static, since the port is given only its address: the object must outlive this function.
  static WorldForm form;
  WorldEffectPortInstall(&form);
}
