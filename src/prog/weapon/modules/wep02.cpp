// Module wep02: weapons 2 and 3 (rows 2, 3 and 18): weapon 3 builds WepGun03 (kind 39), weapon 2
// WepGun02 (kind 33); the effect data of slot 3 as bank 57.
#include "prog/runtime/memory/work.h"
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, g_SystemWork->game.weaponId == 3 ? 39 : 33, 3, 57); }
}  // namespace

const WepModule kWep02{
    "rel\\wep02.rel", Create,  PlReady01, {{33, WepConstruct<WepGun02>}, {39, WepConstruct<WepGun03>}},
    {33, 39},         nullptr, nullptr,   WepModuleEntries<kWep02>()};
