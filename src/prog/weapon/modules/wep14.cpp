// Module wep14: weapon 14 in every variant, the projectile launcher (kind 54), whose owner motions are
// set at the end; the effect data of slot 5 as bank 75; the family PlReady14 of its own. Its epilog
// clears no kind, so kind 54 still builds WepLauncher14 after it has gone.
#include "prog/weapon/launchers/launcher14.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) {
  if (WeaponBase* w = WepCreateMain(player, 54, 5, 75)) w->SetupOwnerMotions();
}
}  // namespace

const WepModule kWep14{"rel\\wep14.rel",
                       Create,
                       PlReady14,
                       {{54, WepConstruct<WepLauncher14>}},
                       {WEP_MODULE_NO_KIND, WEP_MODULE_NO_KIND},
                       nullptr,
                       nullptr,
                       WepModuleEntries<kWep14>()};
