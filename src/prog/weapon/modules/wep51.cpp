// Module wep51: weapon 46 in both variants (rows 46 and 47), the charge gun (kind 66), whose owner
// motions are set at the end; the effect data of slot 5 as bank 87. Its epilog clears no kind.
#include "prog/weapon/launchers/charge_gun.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) {
  if (WeaponBase* w = WepCreateMain(player, 66, 5, 87)) w->SetupOwnerMotions();
}
}  // namespace

const WepModule kWep51{"rel\\wep51.rel",
                       Create,
                       PlReady46,
                       {{66, WepConstruct<WepChargeGun46>}},
                       {WEP_MODULE_NO_KIND, WEP_MODULE_NO_KIND},
                       nullptr,
                       nullptr,
                       WepModuleEntries<kWep51>()};
