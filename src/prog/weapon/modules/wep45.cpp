// Module wep45: the throwing weapons of player kind 5: the spare and the one in the hand (kind 60); the effect data of
// slot 3 as bank 80.
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"
#include "prog/weapon/throwables/throwable.h"

const WepModule kWep45{"rel\\wep45.rel",
                       WepThrowableCreate,
                       PlReady19,
                       {{60, WepConstruct<WepThrowable>}},
                       {60, WEP_MODULE_NO_KIND},
                       nullptr,
                       nullptr,
                       WepModuleEntries<kWep45>()};
