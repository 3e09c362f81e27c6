// The weapon objects' answers to the player: a thrown object launched.
#include "prog/weapon/port/weapon_ports.h"

#include "prog/player/seam/pl_weapon_port.h"
#include "prog/weapon/throwables/thrown_object.h"

namespace {

class WeaponPorts final : public PlWeaponPort {
 public:
  void ThrownObjectLaunch(ModelObject* object, const Vec4* rotation, float pitch) override {
    ::ThrownObjectLaunch(object, rotation, pitch);
  }
};

}  // namespace

void WeaponPortsInstall() {
  static WeaponPorts ports;
  PlWeaponPortInstall(&ports);
}
