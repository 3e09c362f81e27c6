// The weapon-ready routine families as the weapon modules name them. Ten are the player's own families
// (prog/player/family), named here once more under the modules' names with no second body; PlReady14
// (the launcher of weapon 14) and PlReady17 (weapon 17, and weapon 3 when wep17 serves it) are kept
// with the weapons.
#pragma once

#include "prog/player/family/bolt.h"
#include "prog/player/family/charge.h"
#include "prog/player/family/hand_reload.h"
#include "prog/player/family/knife.h"
#include "prog/player/family/launcher.h"
#include "prog/player/family/rapid.h"
#include "prog/player/family/scope.h"
#include "prog/player/family/single.h"
#include "prog/player/family/spread.h"
#include "prog/player/family/throw.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/player/weapon/wep_data.h"

inline constexpr PlWeaponFamilyFn PlReady01 = WepFamilySingle;
inline constexpr PlWeaponFamilyFn PlReady07 = WepFamilySpread;
inline constexpr PlWeaponFamilyFn PlReady09 = WepFamilyScope;
inline constexpr PlWeaponFamilyFn PlReady11 = WepFamilyRapid;
inline constexpr PlWeaponFamilyFn PlReady13 = WepFamilyLauncher;
inline constexpr PlWeaponFamilyFn PlReady16 = WepFamilyKnife;
inline constexpr PlWeaponFamilyFn PlReady19 = WepFamilyThrow;
inline constexpr PlWeaponFamilyFn PlReady28 = WepFamilyHandReload;
inline constexpr PlWeaponFamilyFn PlReady46 = WepFamilyCharge;
inline constexpr PlWeaponFamilyFn PlReady48 = WepFamilyBoltAction;

// The slots of the package the two families of the weapon modules play: their own poses (17 to 26,
// the fire poses by weapon) and, from slots their weapons leave free, the hold's side steps and the
// reloads. Weapon 14's launcher binds 10 to 16, 27, 28 and 37 to 51 (the common side steps 46 and 47
// among them, its head look's pair) and plays or sets 8 and 29 to 36; at reload level 2 it plays level
// 0's reload. Module wep17's guns, WepGun17 and WepGun03 (weapon 3), bind 9 to 15, 24 to 31 (26 and 27
// the key tables of weapon 17's turns), 47, 48 and 64 to 71 and play or set 4 to 9, 36, 37, 39, 40,
// 42, 43 and 49 to 67.
inline constexpr WepFamilySlots kWepSlotsReady14{
    WEP_SLOT_AIM_IN_KEYS, WEP_SLOT_AIM_IN, kWepHold, kWepFire, WEP_SLOT_LOWER,
    {WEP_SLOT_RELOAD, WEP_SLOT_RELOAD_1, WEP_SLOT_RELOAD}, {52, 53}};
inline constexpr WepFamilySlots kWepSlotsReady17{
    WEP_SLOT_AIM_IN_KEYS, WEP_SLOT_AIM_IN, WepPoseSet{WEP_SLOT_AIM_IN, 22, 24}, kWepFire, WEP_SLOT_LOWER,
    {WEP_SLOT_RELOAD, 35, 38}, {44, 45}};

// The two families of the weapon modules themselves: the step routine of the step byte, then the
// holder's frame.
void PlReady14(PlayerBase* player);
void PlReady17(PlayerBase* player);
