// What the module reader asks of the weapons: every weapon module registered with the module registry,
// which the weapon load asks for before it loads one (again after a registry reset). The weapons
// install their form at start-up (WepScenarioPortInstall); tests bind their own. The least form
// registers nothing, so a weapon's module has no code.
#pragma once

class SceWeaponPort {
 public:
  virtual ~SceWeaponPort() = default;
  virtual void WeaponModulesRegister() = 0;
};

class SceWeaponLeast : public SceWeaponPort {
 public:
  void WeaponModulesRegister() override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceWeaponPort& SceWeaponPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceWeaponPort& SceWeaponPortInstalled();
void SceWeaponPortInstall(SceWeaponPort* owner);
// A test's form; null: the installed one again.
void SceWeaponPortBind(SceWeaponPort* port);
