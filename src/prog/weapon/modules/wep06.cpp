// Module wep06: weapon 6 (WepGun06, kind 49, effect data of slot 3 as bank 61).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 49, 3, 61); }
}  // namespace

const WepModule kWep06{"rel\\wep06.rel",         Create,  PlReady01, {{49, WepConstruct<WepGun06>}},
                       {49, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep06>()};
