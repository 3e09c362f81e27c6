/*
 * Connects the runtime's effect port to the effect functions by handing it one object whose
 * overrides forward their arguments unchanged and return the result as is.
 */
#include "prog/effect/port/eff_runtime_port.h"

#include "prog/effect/fade/fade.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_select.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/runtime/seam/rt_effect_port.h"

namespace {

class RuntimeForm final : public RtEffectLeast {
 public:
  // The leading :: here and in the other overrides is needed: a plain FadeSet would find this
  // member first and call itself without end.
  int FadeSet(int slot, uint32_t from, uint32_t to, int frames, float unused, uint32_t mode) override {
    return ::FadeSet(slot, from, to, frames, unused, mode);
  }
  uint32_t FadeSlotFlags(int slot) override { return ::FadeSlotFlags(slot); }
  int LightVectorToWorld(const RoomLight* light, const Vec4* vector, Vec4* out) override {
    return ::LightVectorToWorld(light, vector, out);
  }
  const uint8_t* LightGetEnv() override { return ::LightGetEnv(); }
  const ShadowLight* LightShadowList(uint32_t* count) override { return ::LightShadowList(count); }
  int EffShadowTextureReady() override { return ::EffShadowTextureReady(); }
  int EffSpriteQuadAdd(const Vec4 corners[4], uint32_t argb, uint32_t textureParam, float blend) override {
    return ::EffSpriteQuadAdd(corners, argb, textureParam, blend);
  }
};

}  // namespace

void EffRuntimePortInstall() {
  // Static because the port is given the object's address, which must stay valid after this
  // function returns.
  static RuntimeForm form;
  RtEffectPortInstall(&form);
}
