// WepThrowable: the throwing weapons as the player holds them (kind 60): a spare on the body (the
// holder's main slot, joint 17) and the one in the hand (the second slot, joint 10), shown by the
// stock (both with two or more, the hand's alone with one, neither with none). The throw itself is the
// player's throwing family's; the class has no states. Each player kind's module (wep19, wep30, wep41,
// wep42, wep45) has its own places on the body and in the hand and its own bindings.
#pragma once

#include "prog/weapon/base/weapon_base.h"

class WepThrowable : public WeaponBase {
 public:
  bool Load(PlayerBase* owner) override;
  void SetupOwner(PlayerBase* owner) override;
  void SetupOwnerMotions() override;
  bool ActionAllowed() override;
};

// The create hook of the five modules: both objects, or none.
void WepThrowableCreate(PlayerBase* player);

// A throwable's row by weapon number (any other number takes 19's): its item, the player package's
// mesh and texture slots, its drawing model, and whether it is shown at half size.
struct WepThrowableRow {
  uint8_t weapon;
  uint16_t item, mesh, texture;
  const char* file;
  bool half;
};
const WepThrowableRow& WepThrowableRowOf(uint8_t weaponNumber);
