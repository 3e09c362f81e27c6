// WeaponBase: the object a character holds in its hand (every firearm, launcher and throwable of the
// player, and the plain props that enemies and scripts hold), a room object whose root part hangs on a
// joint of its owner. It is the player's HeldWeapon: the owner writes its state byte and the class's
// state routines answer with motions, sounds, effects and casings and end their own states. The base
// owns the visibility rule (three show permissions and the owner's own drawn bit), the return to the
// idle pose, the end of a reload, the aim ray and the attach and detach operations.
#pragma once

#include <cstdint>

#include "prog/object/pool/room_object.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/weapon/held_weapon.h"

class PlayerBase;

// The object flag the constructor sets on every held weapon, and the one the sight rifle sets.
enum : uint32_t { WEP_OBJECT_HELD = 0x2000000, WEP_OBJECT_FIXED_BOUND = UNIT_FIXED_BOUND };
// The drawn bit of the object flags (with the skeleton bit, what the frame draw asks for).
constexpr uint32_t kWepDrawn = UNIT_DATA_BOUND;
// The room-object kind of a held prop (a WeaponBase of no class of its own).
enum : uint8_t { WEP_KIND_HELD_PROP = 11 };

class WeaponBase : public RoomObject, public HeldWeapon {
 public:
  WeaponBase();

  // ---- The room object's operations ----
  // The state routine of the state byte, PerFrame, the visibility, the motion and the aim ray.
  void Move() override;
  void SetPauseRun(int on) override;
  // The matrices (the holder's step).
  void Update() override;

  // ---- The class's operations ----
  virtual void PerFrame() {}
  virtual void StateRaise() {}
  virtual void StateCharge() {}
  virtual void StateFire() {}
  virtual void StateLower() {}
  virtual void StateReload() {}
  virtual void StateExtra() {}
  // False for the classes that hold nothing to draw (the empty hands): never drawn, whatever the
  // permissions.
  virtual bool Drawable() const { return true; }
  // Binds the class's model and motions for the owner; false when the object is left without them
  // (the create hooks then make no weapon of it). The base stores the default aim sway.
  virtual bool Load(PlayerBase* owner);

  // ---- The player's operations (HeldWeapon) ----
  void PutAway() override;
  void FinishReload(int keep) override;
  bool AmmoQuery() override;
  bool ActionAllowed() override;
  void ReturnToIdle() override;
  void AimRay(int drawBeam, int skipTest, int strong) override;
  void SetBodyPush(bool on) override;
  void ReleaseNow() override;
  int ShotsLeft() override;
  void UseShot() override;
  // The owner's body motion speed (slow motion) on the weapon's own motion.
  void SetMotionSpeed(float speed) override;
  // The owner's opacity on the weapon's model data, which the draw multiplies with the two factors.
  void SetOpacity(float opacity) override;

  // The owner when it is the player (null otherwise).
  PlayerBase* OwnerPlayer() const;

  PlPair idleMotion;       // played by ReturnToIdle
  PlPair emptyIdleMotion;  // ... instead while the equipped weapon has no rounds left
  uint8_t aimBytes[4] = {};
  ModelObject* owner = nullptr;
  uint16_t itemId = 0;
  uint32_t stateSound = 0;  // the sound the current state started (the reload's), 0 none
  Vec4 aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
};

// The default aim sway (radians): amplitudes and drift steps in the HeldWeapon order.
constexpr float kWepSwayDefault[4] = {0.1000074f, 0.04991642f, 0.004998623f, 0.004998623f};
constexpr float kWepSwaySteady[4] = {0.02000147f, 0.009983283f, 0.002499311f, 0.002499311f};
void WepSetSway(HeldWeapon* weapon, const float sway[4]);

// The weapon hangs from joint `joint` of the unit at the local position and rotation (w included).
void WepAttach(WeaponBase* weapon, ModelObject* unit, int joint, const Vec4* position, const Vec4* rotation);
// Free of its holder where its joint was, unturned, its root part its own.
void WepDetach(WeaponBase* weapon);
int WepGetState(const WeaponBase* weapon);
// The weapon as a WeaponBase (null for null or a held weapon of another class).
WeaponBase* WepBase(HeldWeapon* weapon);
