// Module wep49: weapon 12 of player kind 2 (Wep49AutoGun, kind 37, effect data of slot 3 as bank 73).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 37, 3, 73); }
}  // namespace

const WepModule kWep49{"rel\\wep49.rel",         Create,  PlReady11, {{37, WepConstruct<Wep49AutoGun>}},
                       {37, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep49>()};
