// WepLauncher14: the launcher of weapon 14 (kind 54). It fires no traced shot: it launches the object
// enemies' shot unit (Em5f) from the hand along the hand's axis, or, in variant 1, toward what the
// event camera's line of sight meets first; its reload ends by itself.
#pragma once

#include "prog/weapon/launchers/grip_weapon.h"

class WepLauncher14 : public WepGripWeapon {
 public:
  bool Load(PlayerBase* owner) override;
  void SetupOwner(PlayerBase* owner) override;
  void PutAway() override;
  void StateRaise() override;
  void StateFire() override;
  void StateLower() override;
  void StateReload() override;

  // The launch: the unit made at the launch point (500 before a wall between the player's body and
  // it); the launch point and velocity also when none could be made.
  void Launch(Vec4* point, Vec4* velocity);
};

// The launch speed of an ammunition kind (the saved byte: other kinds take kind 0's).
float WepLaunchSpeed(uint8_t ammoKind);
// The refill frame of a reload level (levels past 1 take level 0's, whose motion they play).
float WepLauncher14RefillFrame(int level);
