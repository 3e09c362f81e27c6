// Module wep28: weapon 28 of player kind 4, the launcher (kind 17) with the next shot in the other hand (kind 16); the
// effect data of slot 3 as bank 83.
#include "prog/weapon/launchers/loaded_shot.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

const WepModule kWep28{"rel\\wep28.rel",
                       WepLoadedShotCreate,
                       PlReady28,
                       {{17, WepConstruct<Wep28Launcher>}, {16, WepConstruct<Wep28LoadedShot>}},
                       {16, 17},
                       nullptr,
                       Wep28EpilogBodyNode,
                       WepModuleEntries<kWep28>()};
