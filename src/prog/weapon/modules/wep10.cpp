// Module wep10: weapon 10 in every variant (WepGun10, kind 48, effect data of slot 7 as bank 71).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 48, 7, 71); }
}  // namespace

const WepModule kWep10{"rel\\wep10.rel",         Create,  PlReady09, {{48, WepConstruct<WepGun10>}},
                       {48, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep10>()};
