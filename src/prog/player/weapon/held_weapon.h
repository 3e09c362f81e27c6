// The held weapon as the player sees it: what the player's holder, aim and action families call of a
// weapon object, and what a weapon module hands the player. The weapon objects live in their own
// folder above the player and implement HeldWeapon (their WeaponBase derives from the room object and
// from it); the player includes none of them. The operations below that only read or write the
// fields are done here; the rest are the weapon class's virtual operations, reached through null-safe
// calls so that the player's code never tests for a weapon itself.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;
class PlayerBase;

// The state byte the owner writes (the step byte goes back to 0 with every change).
enum : uint8_t {
  WEP_STATE_IDLE = 0,
  WEP_STATE_RAISE = 1,
  WEP_STATE_CHARGE = 2,
  WEP_STATE_FIRE = 3,
  WEP_STATE_LOWER = 4,
  WEP_STATE_RELOAD = 5,
  WEP_STATE_EXTRA = 6,  // the launcher's hand-over
};

// showBits: the aim ray's two marks and the three show permissions (drawn only with all three).
enum : uint8_t {
  WEP_SHOW_RAY_NEXT = 0x1,   // the weapon draws its own aim ray in its next move
  WEP_SHOW_RAY_DRAWN = 0x2,  // an aim ray was drawn since the last move
  WEP_SHOW_PERMISSION_FIRST = 0x4,  // permission n is this bit << n, n 0 to 2
  WEP_SHOW_PERMISSIONS = 0x1C,
};

// classCounter: the flags the player's routines keep in the weapon's class byte.
enum : uint8_t {
  WEP_MARK_UNLOADED = 0x1,  // the bolt-action launcher: a shot fired, the bolt not cycled yet
  WEP_MARK_AIMING = 0x2,    // weapon 2's aiming mark
  WEP_CHARGE_CHARGING = 0x2,
  WEP_CHARGE_CHARGED = 0x4,
  WEP_CHARGE_VIEW = 0x8,  // the charged view taken
  WEP_CHARGE_READY = 0x10,  // recovered from the last shot: a charge may start
};

// The four aim-sway floats of a weapon, by their index in aimSway.
enum : uint32_t {
  WEP_SWAY_HORIZONTAL = 0,  // the kick's yaw amplitude
  WEP_SWAY_VERTICAL = 1,    // the kick's pitch amplitude
  WEP_SWAY_DRIFT_HORIZONTAL = 2,  // the sway's yaw step at rest
  WEP_SWAY_DRIFT_VERTICAL = 3,    // the sway's pitch step at rest
};

class HeldWeapon {
 public:
  virtual ~HeldWeapon() = default;

  // ---- The weapon class's operations ----
  // The weapon's matrices (the holder's step, every frame of the player).
  virtual void Update() {}
  virtual void SetPauseRun(int) {}
  // Binds the weapon to the owner (its motion-table entries and motions).
  virtual void SetupOwner(PlayerBase*) {}
  virtual void SetupOwnerMotions() {}
  virtual void PutAway() {}
  virtual void FinishReload(int) {}
  // True when a reload can start; true when the weapon may act now.
  virtual bool AmmoQuery() { return false; }
  virtual bool ActionAllowed() { return false; }
  // The shot of a weapon that makes it itself (the charge gun).
  virtual void Fire() {}
  // The equipped weapon's loaded shots (rounds, or the throwables carried), and one used up: the
  // inventory's, which the weapon answers for.
  virtual int ShotsLeft();
  virtual void UseShot();
  // The event hold (a cut-scene takes the owner).
  virtual void EventHold() {}
  // Weapon 13's knife hand-over in variant 2.
  virtual void KnifeSwitch() {}
  // The launchers' loaded shot shown (1) or hidden: their load and cycle steps.
  virtual void SetShotVisible(int) {}
  // The owner's motion speed and opacity, handed on every frame the owner sets its own.
  virtual void SetMotionSpeed(float) {}
  virtual void SetOpacity(float) {}
  // Parented to the owner's right hand with the hold motion (variant 2 or force 1), else holstered.
  virtual void HoldInHand(int) {}
  // Parented to the owner's part 2 with the carry motion.
  virtual void Holster() {}
  // The rest motion, the state's sound stopped, state and step 0, motion speed 1.0.
  virtual void ReturnToIdle() { state = step = 0; }
  // The aim ray: recomputed from the muzzle (skip test 0) or carried on, drawn as a beam when asked.
  virtual void AimRay(int, int, int) {}
  // The launcher's aim segment (the camera's eye and look point).
  virtual void LauncherSetAim(const Vec4*, const Vec4*) {}
  // The collision body's unit-push bit.
  virtual void SetBodyPush(bool) {}
  // The two timers with their limits that the HUD's timer gauge shows: none first (0 of 0), then the
  // charge counter; a weapon that recovers between shots gives its recovery first.
  virtual void GaugeTimers(int32_t timer[2], int32_t limit[2]) const {
    timer[0] = limit[0] = 0;
    timer[1] = chargeCounter, limit[1] = chargeLimit;
  }
  // Out of its pool at once (the weapon unload), not deferred.
  virtual void ReleaseNow() {}

  // ---- Fields the player reads and writes ----
  uint8_t state = WEP_STATE_IDLE;
  uint8_t step = 0;
  uint8_t showBits = WEP_SHOW_PERMISSIONS;
  uint8_t classCounter = 0;
  int8_t classTally = 0;  // weapon 12's reload count under costume setting 2
  float aimSway[4] = {};
  int32_t chargeCounter = 0;
  int32_t chargeLimit = 0;
  int32_t streamHandle = -1;  // weapon 12's reload voice: its music channel (-1 none)
  int32_t streamNumber = -1;  // and the voice stream it asked for (-1 none)
  ModelObject* aimHitUnit = nullptr;
  Vec4 muzzle{0.0f, 0.0f, 0.0f, 1.0f};
};

// ---- What the player does on a weapon (null: nothing, or false) --------------------------------

void WepSetState(HeldWeapon* weapon, uint8_t state);
// Permission 0, 1 or 2 set (on 1) or cleared (any other value); another number changes nothing.
void WepSetShowFlag(HeldWeapon* weapon, int permission, int on);
bool WepShowFlag(const HeldWeapon* weapon, int permission);
void WepHoldInHand(HeldWeapon* weapon, int force);
void WepHolster(HeldWeapon* weapon);
void WepIdle(HeldWeapon* weapon);
// The aim ray with the player's own arguments: the drawn mark set, then the ray.
void WepAimRay(HeldWeapon* weapon, int drawBeam, int skipTest, int strong);
// The sight line the rapid-fire family updates: recomputed (keep 0) or carried on (keep 1).
void WepSightLine(HeldWeapon* weapon, int keep);
void WepLauncherSetAim(HeldWeapon* weapon, const Vec4* start, const Vec4* end);
void Wep28SetShotVisible(HeldWeapon* weapon, int on);
void Wep50SetShotVisible(HeldWeapon* weapon, int on);
void WeaponPutAway(HeldWeapon* weapon);
void WeaponSetupOwner(HeldWeapon* weapon, PlayerBase* owner);
void WeaponSetupOwnerMotions(HeldWeapon* weapon);
bool WeaponAmmoQuery(HeldWeapon* weapon);
bool WeaponActionAllowed(HeldWeapon* weapon);
void WeaponEventHold(HeldWeapon* weapon);
void WeaponSetMotionSpeed(HeldWeapon* weapon, float speed);
void WeaponSetPauseRun(HeldWeapon* weapon, int on);
void WeaponSetOpacity(HeldWeapon* weapon, float opacity);
// The per-frame word the owner clears at the top of its frame: the unit the aim ray met.
void WeaponClearFrameWord(HeldWeapon* weapon);
// Whether the weapon has loaded shots, and one of them used up.
bool WepHasShot(HeldWeapon* weapon);
void WepUseShot(HeldWeapon* weapon);
int WepShotsLeft(HeldWeapon* weapon);

// ---- What a weapon module hands the player ------------------------------------------------------

// The create hook a weapon module's prolog fills: builds the weapon objects into the player's holder
// and fills entries 0 to 94 of its motion table.
using PlWeaponCreateFn = void (*)(PlayerBase* player);
extern PlWeaponCreateFn WepCreateHook;
// The weapon-ready hook: the action family of the held weapon, run by normal sub-state 6.
using PlWeaponFamilyFn = void (*)(PlayerBase* player);
extern PlWeaponFamilyFn PlWeaponReadyHook;
// What every weapon module's epilog calls: both hooks cleared, so that a freed module leaves neither
// a weapon to create nor a family to run.
void WepModuleHooksClear();
// The effect bank the create hook registered for the weapon (0 none): the weapon unload gives back
// that use and no other.
extern int WepEffectBankHeld;
