// The weapon objects that hold no firearm: the empty hands of weapon number 0 (the main player's and
// the other kinds' default hold), which have no model and bind only the player's motions, and the
// held objects of weapon 16 and of module wep26, which play a motion of the player's package in his
// right hand while the knife family drives them.
#pragma once

#include "prog/weapon/base/weapon_base.h"

// Weapon 0 of player kinds 0 and 1: the weapon action only under the unlimited-throw flag.
class WepHands00 : public WeaponBase {
 public:
  void SetupOwner(PlayerBase* owner) override;
  void SetupOwnerMotions() override;
  bool ActionAllowed() override;
  bool Drawable() const override { return false; }
};
// True while the unlimited-throw flag (status flag 104) is set and the ready button is held.
bool WepEmptyActionAllowed();
enum : uint32_t { WEP_STAT_UNLIMITED_THROW = 104, WEP_STAT_KEEP_HANDS = 42 };

// Weapon 0 of player kinds 2 to 5: the binding of the kind's module (wep34 to wep37).
class WepDefaultHold : public WeaponBase {
 public:
  void SetupOwner(PlayerBase* owner) override;
  void SetupOwnerMotions() override;
  bool Drawable() const override { return false; }
};
// The create hook of the four default-hold modules: the kind-61 object, the kind's motion set and
// hands, then the main slot and SetupOwner.
void WepDefaultHoldCreate(PlayerBase* player);

// The model in the right hand with the player's motion 26: weapon 16's (wep16) and wep26's.
class WepHeldModel : public WeaponBase {
 public:
  bool Load(PlayerBase* owner) override;
  void SetupOwnerMotions() override;

 protected:
  virtual const char* File() const = 0;
  virtual uint8_t VolumePart() const = 0;
};
class WepHeld16 : public WepHeldModel {
 public:
  void SetupOwner(PlayerBase* owner) override;

 protected:
  const char* File() const override { return "XFile\\Em\\wep\\wep1600.pmd"; }
  uint8_t VolumePart() const override { return 1; }
};
class Wep26Weapon : public WepHeldModel {
 public:
  void SetupOwner(PlayerBase* owner) override;
  void SetupOwnerMotions() override;

 protected:
  const char* File() const override { return "XFile\\Em\\wep\\wep2600.pmd"; }
  uint8_t VolumePart() const override { return 0; }
};
