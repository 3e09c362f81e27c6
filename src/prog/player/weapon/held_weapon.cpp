/*
 * Lets callers drive the held weapon through a pointer that may be null: actions then do nothing
 * and queries answer false or 0. Most calls pass straight to the weapon's own methods, while
 * state, show bits and the aimed unit are changed here directly. The weapon module's two hooks and
 * the held effect bank are globals beside them.
 */
#include "prog/player/weapon/held_weapon.h"

#include "prog/player/seam/pl_menu_port.h"

PlWeaponCreateFn WepCreateHook = nullptr;
PlWeaponFamilyFn PlWeaponReadyHook = nullptr;
int WepEffectBankHeld = 0;

// Leaves WepEffectBankHeld as it is.
void WepModuleHooksClear() {
  WepCreateHook = nullptr;
  PlWeaponReadyHook = nullptr;
}

// No count is kept here: rounds belong to the menu port, whose least form reports 0, so WepHasShot
// is then false.
int HeldWeapon::ShotsLeft() { return PlMenuPortGet().ItemEquippedShots(); }
void HeldWeapon::UseShot() { PlMenuPortGet().ItemFireOnce(); }

void WepSetState(HeldWeapon* w, uint8_t state) {
  if (!w) return;
  w->state = state;
  // A new state has to begin at its first step.
  w->step = 0;
}

void WepSetShowFlag(HeldWeapon* w, int permission, int on) {
  // The range check keeps the shift below within the three permission bits; permission 2 gives the
  // first bit shifted left twice.
  if (!w || permission < 0 || permission > 2) return;
  const uint8_t bit = static_cast<uint8_t>(WEP_SHOW_PERMISSION_FIRST << permission);
  // Only exactly 1 sets the bit; other values, 2 included, clear it.
  if (on == 1)
    w->showBits |= bit;
  else
    w->showBits &= static_cast<uint8_t>(~bit);
}

bool WepShowFlag(const HeldWeapon* w, int permission) {
  return w && permission >= 0 && permission <= 2 && (w->showBits & (WEP_SHOW_PERMISSION_FIRST << permission));
}

void WepHoldInHand(HeldWeapon* w, int force) {
  if (w) w->HoldInHand(force);
}
void WepHolster(HeldWeapon* w) {
  if (w) w->Holster();
}
void WepIdle(HeldWeapon* w) {
  if (w) w->ReturnToIdle();
}

void WepAimRay(HeldWeapon* w, int drawBeam, int skipTest, int strong) {
  if (!w) return;
  // Set before the call, so AimRay already sees the flag.
  w->showBits |= WEP_SHOW_RAY_DRAWN;
  w->AimRay(drawBeam, skipTest, strong);
}

// Draws the beam without the strong option; keep is passed as skipTest.
void WepSightLine(HeldWeapon* w, int keep) { WepAimRay(w, 1, keep, 0); }

void WepLauncherSetAim(HeldWeapon* w, const Vec4* start, const Vec4* end) {
  if (w && start && end) w->LauncherSetAim(start, end);
}
void Wep28SetShotVisible(HeldWeapon* w, int on) {
  if (w) w->SetShotVisible(on);
}
void Wep50SetShotVisible(HeldWeapon* w, int on) {
  if (w) w->SetShotVisible(on);
}

void WeaponPutAway(HeldWeapon* w) {
  if (w) w->PutAway();
}
void WeaponSetupOwner(HeldWeapon* w, PlayerBase* owner) {
  if (w) w->SetupOwner(owner);
}
void WeaponSetupOwnerMotions(HeldWeapon* w) {
  if (w) w->SetupOwnerMotions();
}
bool WeaponAmmoQuery(HeldWeapon* w) { return w && w->AmmoQuery(); }
bool WeaponActionAllowed(HeldWeapon* w) { return w && w->ActionAllowed(); }
void WeaponEventHold(HeldWeapon* w) {
  if (w) w->EventHold();
}
void WeaponSetMotionSpeed(HeldWeapon* w, float speed) {
  if (w) w->SetMotionSpeed(speed);
}
void WeaponSetPauseRun(HeldWeapon* w, int on) {
  if (w) w->SetPauseRun(on);
}
void WeaponSetOpacity(HeldWeapon* w, float opacity) {
  if (w) w->SetOpacity(opacity);
}
void WeaponClearFrameWord(HeldWeapon* w) {
  if (w) w->aimHitUnit = nullptr;
}

int WepShotsLeft(HeldWeapon* w) { return w ? w->ShotsLeft() : 0; }
bool WepHasShot(HeldWeapon* w) { return WepShotsLeft(w) != 0; }
void WepUseShot(HeldWeapon* w) {
  if (w) w->UseShot();
}
