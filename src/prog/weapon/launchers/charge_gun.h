// WepChargeGun46: the charge gun of weapon 46 (kind 66), which uses no ammunition. The player's charge
// family sets the charging and charged flags while the trigger is held; a release fires three blast
// spheres along the barrel, or five parallel beams reaching 50000 with a full charge. After each shot
// the gun recovers for 60 frames before a charge may start (its ready flag).
#pragma once

#include "prog/weapon/launchers/grip_weapon.h"

class WepChargeGun46 : public WepGripWeapon {
 public:
  bool Load(PlayerBase* owner) override;
  void SetupOwner(PlayerBase* owner) override;
  void PutAway() override;
  void PerFrame() override;
  void StateRaise() override;
  void StateCharge() override;
  void StateFire() override;
  void StateLower() override;
  // The recovery after a shot, then the charge.
  void GaugeTimers(int32_t timer[2], int32_t limit[2]) const override;

  // The shot of a release: the spheres, or with a full charge the beams; the hits summed.
  int Shot(bool charged);

  uint32_t chargeSound = 0;
  int32_t recovery = 0;
  int32_t recoveryLimit = 0;

 private:
  void KillChargeEffects();
  void StopChargeSound();
  void BeamDraw(const Vec4* start, const Vec4* end, const uint8_t rgba[4]);
};

constexpr uint8_t WEP_CHARGE_FLAGS = WEP_CHARGE_CHARGING | WEP_CHARGE_CHARGED | WEP_CHARGE_VIEW;
