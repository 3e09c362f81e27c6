// Module wep16: weapon 16, the model in the hand (kind 36) that the knife family drives; the effect
// data of slot 3 as bank 77. Its epilog clears no kind.
#include "prog/weapon/hold/hold.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 36, 3, 77); }
}  // namespace

const WepModule kWep16{"rel\\wep16.rel",
                       Create,
                       PlReady16,
                       {{36, WepConstruct<WepHeld16>}},
                       {WEP_MODULE_NO_KIND, WEP_MODULE_NO_KIND},
                       nullptr,
                       nullptr,
                       WepModuleEntries<kWep16>()};
