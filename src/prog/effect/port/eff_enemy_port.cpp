// The effects' answers to the enemy code's effect port, installed at start-up: the ray and the end of
// every effect of the room. The screen fill is the least form's own (the world's).
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_helpers.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/services/svc_effect.h"

namespace {

class EffectPort final : public EmEffectLeast {
 public:
  void EffSpawnRay(const Vec4* origin, const Vec4* direction) override { ::EffSpawnRay(origin, direction); }
  void EffKillAllRoom() override { EffKillEverything(); }
};

}  // namespace

void EffEnemyPortInstall() {
  static EffectPort port;
  EmEffectPortInstall(&port);
}
