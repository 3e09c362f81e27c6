// Module wep05: weapon 5 (WepGun05, kind 46, effect data of slot 3 as bank 60).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 46, 3, 60); }
}  // namespace

const WepModule kWep05{"rel\\wep05.rel",         Create,  PlReady01, {{46, WepConstruct<WepGun05>}},
                       {46, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep05>()};
