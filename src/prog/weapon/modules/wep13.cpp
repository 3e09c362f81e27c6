// Module wep13: weapon 13 in every variant, the single-shot launcher (the factory's built-in kind 35,
// so no constructor); the player's handed-over mark cleared first; the effect data of slot 5 as bank
// 74. Its epilog clears no kind.
#include "prog/player/base/player_base.h"
#include "prog/player/family/family.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
void Create(PlayerBase* player) {
  player->playerFlags &= ~PL_FLAG_HANDED_OVER;
  WepCreateMain(player, 35, 5, 74);
}
}  // namespace

const WepModule kWep13{
    "rel\\wep13.rel",          Create, PlReady13, {}, {WEP_MODULE_NO_KIND, WEP_MODULE_NO_KIND}, nullptr, nullptr,
    WepModuleEntries<kWep13>()};
