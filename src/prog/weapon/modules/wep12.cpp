// Module wep12: weapon 12 (also under costume setting 2) (WepGun12, kind 37, effect data of slot 3 as bank 73).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 37, 3, 73); }
}  // namespace

const WepModule kWep12{"rel\\wep12.rel",         Create,  PlReady11, {{37, WepConstruct<WepGun12>}},
                       {37, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep12>()};
