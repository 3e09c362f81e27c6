// Module wep09: weapon 9 in every variant (WepGun09, kind 40, effect data of slot 7 as bank 64).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 40, 7, 64); }
}  // namespace

const WepModule kWep09{"rel\\wep09.rel",         Create,  PlReady09, {{40, WepConstruct<WepGun09>}},
                       {40, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep09>()};
