// The records the enemy ports pass: a block of a data package, a swinging object's chain record and
// the mounted gun's operations.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EnemyBase;
class ModelObject;

// A block of a data package with the bytes from it to the package's end.
struct EmBlock {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  uint16_t entry = 0;  // the byte offset of its offset word in the package
  explicit operator bool() const { return data != nullptr; }
};

// The chain record a swinging object hangs by (the object's own chain format): per joint its index,
// parent and child (255 none), optional weights and flags.
struct ObjSwingChain {
  uint32_t count = 0;
  const uint8_t* joints = nullptr;
  const uint8_t* parents = nullptr;
  const uint8_t* children = nullptr;
  const float* weights = nullptr;
  const uint8_t* flags = nullptr;
  uint32_t flagCount = 0;
  float lengthScale = 0.0f;
  float coefficientA = 0.0f;
  float coefficientB = 0.0f;
  ModelObject* owner = nullptr;  // the record's back pointer
};

// The mounted gun's operations are the gun's slots 5 to 16.
struct MountedGun {
  virtual ~MountedGun() = default;
  virtual void Pivot(Vec4* out) = 0;                    // 5
  virtual void Matrix(Mtx44* out, int mountFrame) = 0;  // 6: 1 the mount frame, 0 the barrel frame
  virtual float Yaw() = 0;                              // 7
  virtual float SweepBase() = 0;                        // 8
  virtual void AimLateral(float input) = 0;             // 9
  virtual void AimVertical(float input) = 0;            // 10
  virtual void Turn(float yawStep) = 0;                 // 11
  virtual void Sweep(float angle) = 0;                  // 12
  virtual void Hold() = 0;                              // 13
  virtual void Start() = 0;                             // 14
  virtual bool Hits(const Vec4* point) = 0;             // 15
  virtual bool FiresNow() = 0;                          // 16
};

// The kind-22 prop's motions (1 to 11).
enum : uint32_t { OBJ_ENEMY_PROP_MOTIONS = 11 };
// Doors (id 0x51): the states EmDoorGetState answers and the strike modes.
enum : int { EM_DOOR_FREE = 0, EM_DOOR_GONE = 1, EM_DOOR_PROPPED = 2, EM_DOOR_LOCKED = 3 };
enum : int { EM_DOOR_STRIKE_BLOW = 0, EM_DOOR_STRIKE_KICK = 1, EM_DOOR_STRIKE_SHAKE = 2 };
// The sub-screen request of the shop (the menus' SS_REQUEST_SHOP).
enum : uint32_t { EM_SS_REQUEST_SHOP = 0x10 };
// The shot's flags.
enum : int { WEP_SHOT_NO_IMPACT = 0x1, WEP_SHOT_NOT_COUNTED = 0x2, WEP_SHOT_SPREAD = 0x4 };

// The bytes of the limbs' owner (enemy type 0x3F) that the limbs read and write, with its effect bank
// and group and its model package. Least: a record per character slot, zero until the owner fills it.
struct EmLimbOwner {
  uint8_t seizeReady = 0, seized = 0, phase = 0, hitReaction = 0;
  uint8_t effectBank = 0, effectGroup = 0;
  uint8_t soundBank = 0;
};
// The owner's own bytes: the enemy type that owns limbs sets the finder at start-up; it answers null for
// a unit not of its class.
class EnemyBase;
using EmLimbOwnerFinder = EmLimbOwner* (*)(const EnemyBase* owner);
void EmLimbOwnerFinderSet(EmLimbOwnerFinder finder);
EmLimbOwner* EmLimbOwnerFind(const EnemyBase* owner);
