// Module wep04: weapon 4 (WepGun04, kind 51, effect data of slot 3 as bank 59).
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 51, 3, 59); }
}  // namespace

const WepModule kWep04{"rel\\wep04.rel",
                       Create,
                       PlReady01,
                       {{51, WepConstruct<WepGun04>}},
                       {51, WEP_MODULE_NO_KIND},
                       "Wep04 XD9 epilog Ok\n",
                       nullptr,
                       WepModuleEntries<kWep04>()};
