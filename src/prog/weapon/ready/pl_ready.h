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

// The two families of the weapon modules themselves: the step routine of the step byte, then the
// holder's frame.
void PlReady14(PlayerBase* player);
void PlReady17(PlayerBase* player);
