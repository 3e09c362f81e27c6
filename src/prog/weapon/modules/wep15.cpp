// Module wep15: weapon 15 (WepGun15, kind 44, effect data of slot 3 as bank 76).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 44, 3, 76); }
}  // namespace

const WepModule kWep15{"rel\\wep15.rel",         Create,  PlReady01, {{44, WepConstruct<WepGun15>}},
                       {44, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep15>()};
