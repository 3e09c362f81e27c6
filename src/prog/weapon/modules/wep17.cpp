// Module wep17: weapon 17 (WepGun17, kind 52) and, for every other weapon number it serves, WepGun03
// (kind 39), whose weapon-work entries 0 to 16 it binds again to this package's slots; the effect
// data of slot 3 as bank 78; the family PlReady17 of its own.
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"

namespace {
// This package's slots for entries 0 to 16 (WepGun17's binding of them).
constexpr WepEntryBind kRebind[] = {{0, 9},   {1, WEP_BIND_CLEAR},
                                    {2, 12},  {3, 28},
                                    {6, 14},  {7, 30},
                                    {8, 13},  {9, 29},
                                    {11, 15}, {12, 31},
                                    {13, 10}, {14, 26},
                                    {15, 11}, {16, 27}};
void Create(PlayerBase* player) {
  const uint8_t weapon = g_SystemWork->game.weaponId;
  if (!WepCreateMain(player, weapon == 17 ? 52 : 39, 3, 78)) return;
  if (weapon == 3) WepBindEntries(player, kRebind);
}
}  // namespace

const WepModule kWep17{
    "rel\\wep17.rel", Create,  PlReady17, {{39, WepConstruct<WepGun03>}, {52, WepConstruct<WepGun17>}},
    {39, 52},         nullptr, nullptr,   WepModuleEntries<kWep17>()};
