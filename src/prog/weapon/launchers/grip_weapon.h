// The weapons carried on the owner's joint 9 with a movable grip (their part 1), which goes to the
// owner's hand while aiming, firing and reloading and back onto the weapon's own body otherwise: the
// projectile launcher of weapon 14 and the charge gun of weapon 46.
#pragma once

#include "prog/weapon/base/weapon_base.h"

class WepGripWeapon : public WeaponBase {
 public:
  // The owner's hands and weapon motion set: stock hand 0 left, the set of weapon slot 8 with hold
  // kind 9, then stock hands 1 left and 4 right.
  void SetupOwnerMotions() override;

 protected:
  // The model of two weapon slots with the gun's collision body, hung on the owner's joint 9.
  bool LoadOnJoint9(PlayerBase* owner, uint16_t modelSlot, uint16_t textureSlot, const char* file);
  void GripToHand();
  void GripToBody();
  // A motion of a weapon slot on the weapon (blend frames, play flags).
  void Play(uint16_t slot, uint32_t blend = 0, uint32_t flags = 0);
  bool MotionEnded() const;
};
