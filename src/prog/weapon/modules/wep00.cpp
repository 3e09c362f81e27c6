// Module wep00: weapon 0 of player kinds 0 and 1, the empty hands (kind 61, no model and no effect
// data): the player's package set 17 with hold kind 0 before the hands are stored.
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/hold/hold.h"
#include "prog/weapon/modules/wep_module_files.h"

namespace {
void MotionSet(PlayerBase* player, WeaponBase*) { WepOwnerMotionSet(player, WepPlayerSlot(17), 0); }
void Create(PlayerBase* player) { WepCreateMain(player, 61, 0, 0, MotionSet); }
}  // namespace

const WepModule kWep00{"rel\\wep00.rel",         Create,  nullptr, {{61, WepConstruct<WepHands00>}},
                       {61, WEP_MODULE_NO_KIND}, nullptr, nullptr, WepModuleEntries<kWep00>()};
