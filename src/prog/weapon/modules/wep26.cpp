// Module wep26: no weapon row names it; the model in the hand of its own (kind 36) under the knife
// family; the effect data of slot 3 as bank 81. Its epilog clears no kind.
#include "prog/weapon/hold/hold.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 36, 3, 81); }
}  // namespace

const WepModule kWep26{"rel\\wep26.rel",
                       Create,
                       PlReady16,
                       {{36, WepConstruct<Wep26Weapon>}},
                       {WEP_MODULE_NO_KIND, WEP_MODULE_NO_KIND},
                       nullptr,
                       nullptr,
                       WepModuleEntries<kWep26>()};
