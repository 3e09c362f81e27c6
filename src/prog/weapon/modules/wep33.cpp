// Module wep33: weapon 33 of player kinds 0 and 1 (Wep33Shotgun, kind 43, effect data of slot 3 as bank 62).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 43, 3, 62); }
}  // namespace

const WepModule kWep33{"rel\\wep33.rel",         Create,  PlReady07, {{43, WepConstruct<Wep33Shotgun>}},
                       {43, WEP_MODULE_NO_KIND}, nullptr, nullptr,   WepModuleEntries<kWep33>()};
