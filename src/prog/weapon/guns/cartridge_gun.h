// The cartridge guns: one class for every firearm of the player whose shot is traced by the player's
// routines (the handguns, shotguns, rifles and machine guns of every player kind). The player's family
// writes state 3 (fire) and 5 (reload); the gun answers with its fire motion, sounds, shot-noise flag,
// muzzle effect, casing and pad vibration, and refills the magazine at the reload motion's refill frame
// of the equipped weapon's reload level. What differs between the guns is data: each class gives its
// definition for the current variant, costume and player kind, and overrides only what the data cannot
// say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/base/weapon_data.h"

// Where a sound is asked for: at the object's own position or at its first part's world position.
enum : uint8_t { GUN_AT_OBJECT = 0, GUN_AT_PART = 1 };
struct GunSound {
  int16_t index = -1;  // -1 none
  uint8_t at = GUN_AT_OBJECT;
};
enum : uint32_t { GUN_FIRE_SOUNDS = 7, GUN_LEVELS = 3, GUN_RELOAD_EXTRAS = 3 };
enum : uint16_t { GUN_NO_MOTION = 0 };  // the fire state clears the gun's motion

// A sound the reload asks for when its motion passes a frame of the level.
struct GunReloadCue {
  float frame[GUN_LEVELS] = {-1.0f, -1.0f, -1.0f};  // -1 none
  int16_t sound[GUN_LEVELS] = {-1, -1, -1};
  bool keep = false;  // the handle becomes the state's sound
};

struct GunDef {
  // Load.
  uint16_t modelSlot = 5, textureSlot = 4;
  const char* file = nullptr;
  bool body = false;                          // the collision body on (0, 100, 0)
  float bodyPush = 100.0f;                    // its push radius and value
  Vec4 attachOffset{0.0f, 0.0f, 0.0f, 1.0f};  // on the owner's joint 10
  uint8_t volumePart = 1;
  float volumeSize = 500.0f;
  uint16_t idle = 0, emptyIdle = 0;  // 0 none
  const float* sway = kWepSwayDefault;
  uint8_t aimBytes[3] = {};
  bool setsAimBytes = false;
  int32_t itemId = -1;  // -1 not set
  bool releaseOnFail = false;
  // The owner.
  const WepEntryBind* binds = nullptr;  // bound in order, then the second list
  size_t bindCount = 0;
  const WepEntryBind* binds2 = nullptr;
  size_t bindCount2 = 0;
  int32_t motionSet = WEP_NO_MOTION_SET;
  int32_t holdKind = 1;
  int left = 1, right = 4;
  bool handsInSetupOwner = false;  // SetupOwnerMotions stays empty
  // Fire: the motion with shots left and with none.
  uint16_t fireMotion = GUN_NO_MOTION, fireEmptyMotion = GUN_NO_MOTION;
  GunSound fireSounds[GUN_FIRE_SOUNDS];
  bool noise = true;
  int16_t muzzleBank = -1, muzzleNumber = 0;  // bank -1: none
  uint32_t muzzleGroup = WEP_EFFECT_GROUP;
  bool muzzleTagged = false;
  int16_t vibration = -1;    // -1 none
  int16_t casingFrame = -1;  // -1 none, 0 on the first frame, else when the motion passes it
  GunSound casingSound;      // with a later casing
  WepCasing casing;
  bool fireEnds = true;  // the state ends with its motion
  // Reload: the motion with shots left and with none, by level.
  uint16_t reloadMotion[GUN_LEVELS] = {}, reloadEmptyMotion[GUN_LEVELS] = {};
  uint32_t reloadFlags = 1;
  int16_t reloadSound[GUN_LEVELS] = {-1, -1, -1};
  uint8_t reloadSoundAt = GUN_AT_PART;
  float refill[GUN_LEVELS] = {};
  bool refillSound = false;  // sound 4 at the first part just before the refill
  GunReloadCue cues[GUN_RELOAD_EXTRAS];
  bool reloadEnds = false;
};

class CartridgeGun : public WeaponBase {
 public:
  bool Load(PlayerBase* owner) override;
  void SetupOwner(PlayerBase* owner) override;
  void SetupOwnerMotions() override;
  void StateFire() override;
  void StateReload() override;

  // The definition for the current variant, costume and player kind.
  virtual GunDef Def() const = 0;

 protected:
  // The reload motion's frame passed (false on the frame it started).
  bool Passed(float frame) const;
  // A state of one motion: the slot started on its first frame, the state over at its end.
  void MotionState(uint16_t slot);
  // A frame of the state at the given level (the refill frame and the cues).
  virtual void ReloadFrame(const GunDef& def, int level);
  // After the fire state's first frame.
  virtual void FireStarted() {}
  void Hands(const GunDef& def);
  void Casing(const GunDef& def);

  int reloadLevel_ = 0;  // the level the reload started at
};

// The variant, player kind and costume the definitions read.
uint8_t GunVariant();
uint8_t GunPlayerKind();
uint8_t GunCostume();
bool GunCostumeSettingSpecial();  // costume setting 2 with player kind 0
// Definition builders shared by the classes: the binding list, the fire sounds, a casing from the right hand
// (its texture in the slot after the model's).
template <size_t N>
void GunBinds(GunDef& def, const WepEntryBind (&binds)[N]) {
  def.binds = binds;
  def.bindCount = N;
}
void GunSounds(GunDef& def, std::initializer_list<GunSound> sounds);
WepCasing GunHandCasing(Vec4 point, uint16_t modelSlot, int32_t lifetime, int modelChoice);
constexpr Vec4 kGunEjectHandgun{-109.0f, -22.0f, 90.0f, 1.0f};
constexpr Vec4 kGunEjectShotgun{-201.0f, -6.9f, 1.8f, 1.0f};
constexpr Vec4 kGunEjectSide{-163.0f, -163.0f, 100.0f, 1.0f};
constexpr Vec4 kGunEjectAuto{-216.0f, -24.0f, 105.9f, 1.0f};

// A level-indexed value of three.
template <class T>
void GunLevels(T (&out)[GUN_LEVELS], T a, T b, T c) {
  out[0] = a, out[1] = b, out[2] = c;
}
