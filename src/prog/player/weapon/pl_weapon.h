// The player's weapons: the holder of the weapon objects, the load and unload of the current weapon's
// module and objects, their show permissions, the weapons' grip classes and effect banks, and the
// equipped weapon's levels as the action families read them.
#pragma once

#include <cstdint>

#include "prog/player/weapon/held_weapon.h"

class PlayerBase;

// The weapon holder of the player (one per player, a field of PlayerBase).
struct PlWeaponHolder {
  uint32_t holderMark = 0;
  uint8_t pumpCountdown = 0;  // counted down by the spread family
  uint8_t reloading = 0;      // 1 while a reload motion runs
  uint8_t reloadFlags = 0;    // PL_RELOAD_*
  uint8_t walkDirection = 1;  // the knife's walk and the throw's arc: 0 forward, 1 none, 2 back
  float aimPitch = 0.0f;      // the aim pitch of the stance, and the recoil's steady pitch
  float aimPitchStep = 0.0f;  // the recoil's steady yaw offset
  float aimYawPending = 0.0f;  // yaw left to turn toward the aim direction
  HeldWeapon* mainWeapon = nullptr;
  HeldWeapon* subWeapon = nullptr;  // off-hand or holstered
  uint8_t lockCountdown = 0;
};
enum : uint8_t { PL_RELOAD_REQUESTED = 0x1 };

// Weapon ids the player's code names.
enum : uint8_t {
  WEAPON_NONE = 0,
  WEAPON_HANDGUN_2 = 2,
  WEAPON_HANDGUN_4 = 4,
  WEAPON_SHOTGUN_8 = 8,
  WEAPON_RIFLE_9 = 9,
  WEAPON_RIFLE_10 = 10,
  WEAPON_AUTO_11 = 11,
  WEAPON_AUTO_12 = 12,
  WEAPON_PISTOL_KNIFE = 13,  // variant 2: the knife hand-over
  WEAPON_LAUNCHER_14 = 14,
  WEAPON_KNIFE = 16,
  WEAPON_THROWN_19 = 19,
  WEAPON_HAND_28 = 28,
  WEAPON_AUTO_29 = 29,
  WEAPON_CHARGE_46 = 46,
  WEAPON_TABLE_ROWS = 49,  // the per-weapon tables hold ids 0 to 48
};

// The module of the weapon id and variant (stored in SystemWork) loaded.
void PlSetWeapon(uint8_t id, uint8_t variant);
// The weapon-mode word (1 while the held weapon object is in its alternative mode).
uint32_t PlWeaponMode();
// The motion table's weapon entries cleared and filled by the module's create hook (none without
// one); then idle unless status flag 42 holds or the player stands in sub-state 17 outside step 20.
void PlWeaponCreate(PlayerBase* player);
void PlWeaponUnload(PlayerBase* player);
void PlWeaponsSetShow(PlWeaponHolder* holder, int show, int force);
void PlHolderStep(PlWeaponHolder* holder);
// The held weapon shown again or put away and hidden while the knife (or kind 4's attack) is out: the
// second slot's for the throwables, nothing for weapon 13.
void PlKnifeWeaponShow(PlayerBase* player, bool show);

// Weapon 12's reload voice stream stopped (when one plays) and forgotten.
void PlReloadVoiceStop(HeldWeapon* weapon);

// The grip class of a weapon id: 0, 1, 2, or 3 for none.
int WepGetGripType(uint32_t id);
// Whether the weapon id keeps its objects in the holder's second slot (the throwables).
bool WepIsThrowable(uint32_t id);

// The equipped weapon's levels as the tables read them (saved bytes, held to their ranges) and the
// current weapon id as a table row (an id past the tables reads row 0).
int PlFirepowerLevel();
int PlFireRateLevel();
int PlReloadLevel();
uint32_t PlWeaponRow();
enum : int { PL_FIREPOWER_LEVELS = 7, PL_FIRE_RATE_LEVELS = 5, PL_RELOAD_LEVELS = 3 };
