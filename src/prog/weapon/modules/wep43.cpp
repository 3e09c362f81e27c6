// Module wep43: weapon 2 of player kind 5 (WepGun02, kind 33, effect data of slot 3 as bank 57).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 33, 3, 57); }
}  // namespace

const WepModule kWep43{"rel\\wep43.rel",         Create,  PlReady01, {{33, WepConstruct<WepGun02>}},
                       {33, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep43>()};
