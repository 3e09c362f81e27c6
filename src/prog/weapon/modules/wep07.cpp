// Module wep07: weapon 7 (WepGun07, kind 43, effect data of slot 3 as bank 62).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 43, 3, 62); }
}  // namespace

const WepModule kWep07{"rel\\wep07.rel",         Create,  PlReady07, {{43, WepConstruct<WepGun07>}},
                       {43, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep07>()};
