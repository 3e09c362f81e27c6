// Module wep38: weapon 1 of player kind 2 (Wep38Handgun, kind 33, effect data of slot 3 as bank 56).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 33, 3, 56); }
}  // namespace

const WepModule kWep38{"rel\\wep38.rel",         Create,  PlReady01, {{33, WepConstruct<Wep38Handgun>}},
                       {33, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep38>()};
