// The launchers that show their loaded shot (weapon 28 of player kind 4, weapon 48 of player kind 2):
// the launcher (kind 17) shows the shot as one part of its model and launches the object enemies' shot
// unit itself; the next shot waits in the owner's other hand as a plain object (kind 16). The player's
// families show the loaded part again (SetShotVisible) and read Wep50Launcher's unloaded mark.
#pragma once

#include "prog/runtime/memory/vecmath.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/world/motion/mot_work.h"

// The object kept with the launcher: its pointer while the pool's slot still holds it with its serial.
struct WepObjectRef {
  WeaponBase* object = nullptr;
  uint32_t serial = 0;
  void Set(WeaponBase* o);
  WeaponBase* Get() const;
};

class WepShotLauncher : public WeaponBase {
 public:
  void SetShotVisible(int on) override;
  // The launch: the shot unit from the hand along its axis (2000 before a wall between the owner's body
  // and the start, where the launcher then stands); the start point and the vector.
  void LaunchShot(Vec4* start, Vec4* vector);

  WepObjectRef loadedShot;  // the next shot in the other hand

 protected:
  bool LoadLauncher(PlayerBase* owner, const char* file, int ownerPart);
  virtual int ShotPart() const = 0;        // the loaded shot's part of the model
  virtual int ModelKind() const = 0;       // the shot unit's model kind
  virtual bool StartFromHand() const = 0;  // the start is the hand's origin (else a point before it)
  bool MotionEnded() const;
  void Play(uint16_t slot, uint32_t flags);
};

class Wep28Launcher : public WepShotLauncher {
 public:
  bool Load(PlayerBase* owner) override;
  void SetupOwner(PlayerBase* owner) override;
  void SetupOwnerMotions() override;
  void PutAway() override;
  bool ActionAllowed() override;
  void StateRaise() override;
  void StateFire() override;
  void StateLower() override;

 protected:
  int ShotPart() const override { return 4; }
  int ModelKind() const override { return 2; }
  bool StartFromHand() const override { return true; }
};

class Wep50Launcher : public WepShotLauncher {
 public:
  bool Load(PlayerBase* owner) override;
  void SetupOwner(PlayerBase* owner) override;
  void SetupOwnerMotions() override;
  void PutAway() override;
  void StateFire() override;
  void StateLower() override;
  void StateReload() override;

  MotWork aimLayer{};  // the fire motion's aim pose (up or down by the aim value)
  int32_t fireFrames = 0;

 protected:
  int ShotPart() const override { return 3; }
  int ModelKind() const override { return 3; }
  bool StartFromHand() const override { return false; }

 private:
  // The rest motion by the stock: 42 with the part shown and the mark cleared, else 43 hidden, marked.
  void RestByStock();
};

// The next shot in the owner's hand: no states of its own.
class WepLoadedShot : public WeaponBase {
 public:
  bool Load(PlayerBase* owner) override;

 protected:
  virtual const char* File() const = 0;
  virtual Vec4 HandOffset() const = 0;
};
class Wep28LoadedShot : public WepLoadedShot {
 protected:
  const char* File() const override { return "XFile\\Obj\\obm\\obm6800.pmd"; }
  Vec4 HandOffset() const override { return Vec4{-850.0f, 5.0f, 24.0f, 1.0f}; }
};
class Wep50LoadedShot : public WepLoadedShot {
 protected:
  const char* File() const override { return "XFile\\Obj\\obm\\obm9f00.pmd"; }
  Vec4 HandOffset() const override { return Vec4{-385.78f, -35.69f, 8.67f, 1.0f}; }
};

// The create hook of both modules: the launcher loaded and set up in the main slot, the next shot in
// the second slot hidden (show permission 1), the effect data of slot 3 as bank 83.
void WepLoadedShotCreate(PlayerBase* player);
// What wep28's epilog does: the player's extra body node shown again.
void Wep28EpilogBodyNode();
