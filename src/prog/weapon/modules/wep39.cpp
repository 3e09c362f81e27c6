// Module wep39: weapon 11 of player kind 2 (Wep39MachineGun, kind 45, effect data of slot 3 as bank 72).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 45, 3, 72); }
}  // namespace

const WepModule kWep39{"rel\\wep39.rel",         Create,  PlReady11, {{45, WepConstruct<Wep39MachineGun>}},
                       {45, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep39>()};
