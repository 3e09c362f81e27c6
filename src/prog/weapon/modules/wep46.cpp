// Module wep46: no weapon row names it; the single-shot launcher of kind 35 like wep13, without
// clearing the handed-over mark; the effect data of slot 5 as bank 74.
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) { WepCreateMain(player, 35, 5, 74); }
}  // namespace

const WepModule kWep46{
    "rel\\wep46.rel",          Create, PlReady13, {}, {WEP_MODULE_NO_KIND, WEP_MODULE_NO_KIND}, nullptr, nullptr,
    WepModuleEntries<kWep46>()};
