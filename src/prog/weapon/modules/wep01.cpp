// Module wep01: weapon 1 (WepGun01, kind 50, effect data of slot 3 as bank 56).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 50, 3, 56); }
}  // namespace

const WepModule kWep01{"rel\\wep01.rel",         Create,  PlReady01, {{50, WepConstruct<WepGun01>}},
                       {50, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep01>()};
