// The effects' answers to the sound: the footsteps' water and footprints.
#include "prog/effect/port/eff_ports.h"

#include "prog/effect/particle/eff_helpers.h"
#include "prog/sound/seam/snd_effect_port.h"

namespace {

class EffectPorts final : public SndEffectPort {
 public:
  int EffFootInWater(int foot, const Vec4* position) override { return ::EffFootInWater(foot, position); }
  void EffFootstepSpawn(int foot, int kind, const Vec4* position) override { ::EffFootstepSpawn(foot, kind, position); }
};

}  // namespace

void EffPortsInstall() {
  static EffectPorts ports;
  SndEffectPortInstall(&ports);
}
