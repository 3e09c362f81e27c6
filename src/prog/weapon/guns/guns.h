// The cartridge gun classes by weapon: the main player's (weapons 1 to 12, 15 and 17) and the other
// player kinds' firearms. Each gives its definition (cartridge_gun.h); a few add a state of their own.
#pragma once

#include "prog/weapon/guns/cartridge_gun.h"

// ---- The main player's -------------------------------------------------------------------------------

class WepGun01 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
// Weapon 3: its raise and lower motions, and its magazine dropped during the reload.
class WepGun03 : public CartridgeGun {
 public:
  GunDef Def() const override;
  void StateRaise() override;
  void StateLower() override;

 protected:
  void ReloadFrame(const GunDef& def, int level) override;
};
class WepGun05 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class WepGun10 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class WepGun11 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class WepGun02 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class WepGun04 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class WepGun06 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class WepGun15 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class WepGun07 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class WepGun08 : public CartridgeGun {
 public:
  GunDef Def() const override;
};
// Weapon 9: aimed through its sight; its casing leaves its own body.
class WepGun09 : public CartridgeGun {
 public:
  GunDef Def() const override;
  bool Load(PlayerBase* owner) override;

 protected:
  void FireStarted() override;
  void ReloadFrame(const GunDef& def, int level) override;
};
// Weapon 12: under costume setting 2 with player kind 0 its reload is the player's (a voiced reload
// with a music channel kept in streamHandle).
class WepGun12 : public CartridgeGun {
 public:
  GunDef Def() const override;
  bool Load(PlayerBase* owner) override;
  void StateReload() override;
  void PutAway() override;
};
class WepGun17 : public CartridgeGun {
 public:
  GunDef Def() const override;
  void StateRaise() override;
};

// ---- The other player kinds' -------------------------------------------------------------------------

class Wep38Handgun : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class Wep54Handgun : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class Wep44Handgun : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class Wep33Shotgun : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class Wep48Shotgun : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class Wep40Rifle : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class Wep47Rifle : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class Wep39MachineGun : public CartridgeGun {
 public:
  GunDef Def() const override;
};
class Wep27MachineGun : public CartridgeGun {
 public:
  GunDef Def() const override;
};
// Never asks for a reload.
class Wep49AutoGun : public CartridgeGun {
 public:
  GunDef Def() const override;
  bool AmmoQuery() override { return false; }
};
