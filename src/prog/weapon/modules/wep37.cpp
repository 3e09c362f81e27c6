// Module wep37: weapon 0 of player kind 5, the default hold (kind 61, no model and no effect data).
#include "prog/weapon/hold/hold.h"
#include "prog/weapon/modules/wep_module_files.h"

const WepModule kWep37{"rel\\wep37.rel",
                       WepDefaultHoldCreate,
                       nullptr,
                       {{61, WepConstruct<WepDefaultHold>}},
                       {61, WEP_MODULE_NO_KIND},
                       nullptr,
                       nullptr,
                       WepModuleEntries<kWep37>()};
