// Module wep50: weapon 48 of player kind 2, the launcher (kind 17) with the next shot in the other hand (kind 16); the
// effect data of slot 3 as bank 83.
#include "prog/weapon/launchers/loaded_shot.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

const WepModule kWep50{"rel\\wep50.rel", WepLoadedShotCreate,
                       PlReady48,        {{17, WepConstruct<Wep50Launcher>}, {16, WepConstruct<Wep50LoadedShot>}},
                       {16, 17},         nullptr,
                       nullptr,          WepModuleEntries<kWep50>()};
