// Module wep08: weapon 8 (WepGun08, kind 47, effect data of slot 3 as bank 63).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 47, 3, 63); }
}  // namespace

const WepModule kWep08{"rel\\wep08.rel",         Create,  PlReady07, {{47, WepConstruct<WepGun08>}},
                       {47, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep08>()};
