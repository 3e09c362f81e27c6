// The weapons' answer to the module reader's weapon port, installed at start-up: every weapon module
// registered with the module registry.
#include "prog/weapon/modules/wep_scenario_port.h"

#include "prog/scenario/seam/sce_weapon_port.h"
#include "prog/weapon/modules/wep_modules.h"

namespace {

class WeaponPort final : public SceWeaponPort {
 public:
  void WeaponModulesRegister() override { ::WeaponModulesRegister(); }
};

}  // namespace

void WepScenarioPortInstall() {
  static WeaponPort port;
  SceWeaponPortInstall(&port);
}
