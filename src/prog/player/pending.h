// What the player calls of the weapon half and of the partner classes, which are not built yet. The
// least bodies (pending.cpp) let the player stand, walk and act without a weapon and without a
// partner class: the holder stays empty, the hooks are null, and the partner operations change only
// the routine bytes and the fields the interface itself declares.
#pragma once

#include <cstdint>

class EnemyBase;
class PlayerBase;
class WeaponBase;

// ---- The weapon half -----------------------------------------------------------------------------

// The weapon holder of the player (one per player, a field of PlayerBase).
struct PlWeaponHolder {
  uint32_t holderMark = 0;
  uint8_t pumpCountdown = 0;
  uint8_t reloading = 0;
  uint8_t reloadFlags = 0;
  float aimPitch = 0.0f;
  float aimPitchStep = 0.0f;
  float aimYawPending = 0.0f;
  WeaponBase* mainWeapon = nullptr;
  WeaponBase* subWeapon = nullptr;
  uint8_t lockCountdown = 0;
};

// Weapon ids the player's code names.
enum : uint8_t {
  WEAPON_NONE = 0,
  WEAPON_KNIFE = 16,
  WEAPON_PISTOL_KNIFE = 13,  // variant 2: the knife hand-over
  WEAPON_HAND_28 = 28,
};

// The hook a weapon module's prolog fills with its create routine: builds the weapon objects into the
// holder and fills entries 0 to 94 of the player's motion table.
using PlWeaponCreateFn = void (*)(PlayerBase* player);
extern PlWeaponCreateFn WepCreateHook;
// The weapon-ready hook: the action family of the held weapon, run by normal sub-state 6.
using PlWeaponFamilyFn = void (*)(PlayerBase* player);
extern PlWeaponFamilyFn PlWeaponReadyHook;

void PlSetWeapon(uint8_t id, uint8_t variant);
void PlWeaponCreate(PlayerBase* player);
void PlWeaponUnload(PlayerBase* player);
void PlWeaponsSetShow(PlWeaponHolder* holder, int show, int force);
void PlHolderStep(PlWeaponHolder* holder);
// The knife action family of normal sub-state 11.
void WepFamilyKnife(PlayerBase* player);
// The operations of the held weapon objects.
void WeaponPutAway(WeaponBase* weapon);
void WeaponSetupOwner(WeaponBase* weapon, PlayerBase* owner);
void WeaponSetupOwnerMotions(WeaponBase* weapon);
bool WeaponAmmoQuery(WeaponBase* weapon);
bool WeaponActionAllowed(WeaponBase* weapon);
void WeaponSetShowFlag(WeaponBase* weapon, int permission, int on);
void WeaponEventHold(WeaponBase* weapon);
void WeaponSetMotionSpeed(WeaponBase* weapon, float speed);
void WeaponSetPauseRun(WeaponBase* weapon, int on);
void WeaponSetOpacity(WeaponBase* weapon, float opacity);
void WeaponClearFrameWord(WeaponBase* weapon);
// The one road of every ray or blast shot: the number of characters the target search found.
struct Vec4;
int WepShoot(EnemyBase* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach);
// What the least body of WepShoot saw (the shots counted, the last one's kind and reach), so that the
// callers' shots can be followed until the weapon half is built.
struct PlPendingShots {
  int count = 0;
  int kind = 0;
  float reach = 0.0f;
};
extern PlPendingShots g_PlPendingShots;

// ---- The partner classes -------------------------------------------------------------------------

class PartnerBase;
void PartnerSetMode(PartnerBase* partner, int mode);
void PartnerSense(PartnerBase* partner);

// What the room objects' event models call of the player and partner (declared for them in
// prog/object/common/obj_calls.h): the part set-ups of the player's and partner's models by the event
// model's variant and their steps (least: none), and the partner state byte (least: 0).
class ModelObject;
void PlEventModelPartsInit(ModelObject* model, int variant);
void PlEventModelPartsMove(ModelObject* model, int variant);
uint8_t PartnerStateByte();
