// Module wep47: weapon 10 of player kind 5 (Wep47Rifle, kind 48, effect data of slot 7 as bank 71).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 48, 7, 71); }
}  // namespace

const WepModule kWep47{"rel\\wep47.rel",         Create,  PlReady09, {{48, WepConstruct<Wep47Rifle>}},
                       {48, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep47>()};
