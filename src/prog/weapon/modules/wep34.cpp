// Module wep34: weapon 0 of player kind 2, the default hold (kind 61, no model and no effect data).
#include "prog/weapon/hold/hold.h"
#include "prog/weapon/modules/wep_module_files.h"

const WepModule kWep34{"rel\\wep34.rel",
                       WepDefaultHoldCreate,
                       nullptr,
                       {{61, WepConstruct<WepDefaultHold>}},
                       {61, WEP_MODULE_NO_KIND},
                       nullptr,
                       nullptr,
                       WepModuleEntries<kWep34>()};
