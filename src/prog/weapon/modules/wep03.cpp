// Module wep03: no weapon row names it; it builds nothing and leaves WepGun03's constructor (kind 39)
// in place when it goes.
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"

const WepModule kWep03{"rel\\wep03.rel",
                       nullptr,
                       nullptr,
                       {{39, WepConstruct<WepGun03>}},
                       {WEP_MODULE_NO_KIND, WEP_MODULE_NO_KIND},
                       nullptr,
                       nullptr,
                       WepModuleEntries<kWep03>()};
