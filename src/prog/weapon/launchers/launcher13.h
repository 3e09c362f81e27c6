// WepLauncher13: the single-shot launcher of weapon 13 (the factory's built-in kind 35). It carries its
// loaded shot (ObjLauncherShot, kind 34) on the muzzle and releases it into flight along the aim
// segment the launcher family hands it; the empty launcher is then dropped to the floor as a copy of
// its own. Variant 1 first tries to lock on to the player's target; variant 2 stays in the hand and is
// loaded again at once. It rides on the player's back (joint 2) between uses.
#pragma once

#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/launchers/loaded_shot.h"

class ObjLauncherShot;

class WepLauncher13 : public WeaponBase {
 public:
  ~WepLauncher13() override;
  void SetPauseRun(int on) override;
  bool Load(PlayerBase* owner) override;
  void SetupOwner(PlayerBase* owner) override;
  void SetupOwnerMotions() override;
  void PutAway() override;
  bool ActionAllowed() override;
  void StateFire() override;
  void StateExtra() override;
  void LauncherSetAim(const Vec4* start, const Vec4* end) override;
  void HoldInHand(int force) override;
  void Holster() override;

  // The loaded shot while it is still there, and one loaded when none is.
  ObjLauncherShot* Shot() const;
  void LoadShot();
  // The empty launcher dropped as a copy on the floor under it (with sound 3 when asked); this one
  // hidden.
  void Drop(bool sound);

  uint32_t launcherFlags = 0;  // WEP_LAUNCHER_FIRED
  Vec4 aimStart{0.0f, 0.0f, 0.0f, 1.0f}, aimEnd{0.0f, 0.0f, 0.0f, 1.0f};
  ObjLauncherShot* loaded = nullptr;
  uint32_t loadedSerial = 0;

 private:
  // Variant 1's lock: the target within 30 degrees of the player's facing; true when it locked.
  bool LockOn();
  void Hang(int joint, uint16_t motionSlot);
};

enum : uint32_t { WEP_LAUNCHER_FIRED = 0x1 };
// The system flag and pad lock of variant 1's lock.
enum : uint32_t { WEP_SYS_FLAG_LAUNCHER_LOCK = 21 };
