// ObjMountedGun, room-object kind 21: a swivelling multi-barrel gun manned by an enemy. It turns toward
// its target inside an arc, spins its barrels up for 30 frames, then fires every third frame while it
// has rounds (40 a burst, 10 once it hit the player), hits the player through an attack record and the
// characters on its ray through the shot, and can be destroyed. It carries a wall of the second
// collision system with it. Hits reach it through three invisible companions (left, right, body).
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/kit/obj_kit.h"

class HitObject;

enum : uint8_t { GUN_INTACT = 0, GUN_BROKEN = 1 };
enum : uint8_t { GUN_IDLE = 0, GUN_BURST = 1, GUN_BURST_END = 2, GUN_COOLDOWN = 3 };
enum : int { GUN_COMPANIONS = 3, GUN_ROUNDS = 40, GUN_ROUNDS_AFTER_HIT = 10 };

class ObjMountedGun : public RoomObject {
 public:
  static constexpr uint8_t kKind = 21;
  void Move() override;

  int32_t postBurstTimer = 0;
  int16_t burstCounter = 0;
  uint8_t fireRequest = 0;
  uint8_t firing = 0;  // the spare byte: the burst runs while it is set
  uint8_t rounds = GUN_ROUNDS;
  uint8_t unbreakable = 0;
  float homeYaw = 0.0f;
  float arc = 3.1415927f;  // half width; pi: unlimited
  int32_t targetHold = 0;
  uint8_t loopSoundOn = 0;
  uint32_t loopSound = 0;
  HitObject* wall = nullptr;
  UnitRef<EnemyBase> companions[GUN_COMPANIONS];
  UnitRef<EnemyBase> gunner;
  UnitRef<ModelObject> target;  // the player while none is set
};

ObjMountedGun* ObjCreateMountedGun(const PlacementData& data, const Vec4* position, const Vec4* rotation);
// A collision object of the second system from the mesh table's entry, at the gun's place, that
// follows the gun while it is shown; false (named) when the mesh is refused.
bool ObjGunAddWall(ModelObject* gun, const uint8_t* meshTable, uint32_t length, uint32_t entry);
void ObjGunSetGunner(ModelObject* gun, EnemyBase* gunner);
void ObjGunSetArc(ModelObject* gun, float halfWidth);
void ObjGunSetUnbreakable(ModelObject* gun, int flag);
void ObjGunRequestFire(ModelObject* gun);
// Stops the burst (the spare byte).
void ObjGunClearSpare(ModelObject* gun);
bool ObjGunIsEmpty(ModelObject* gun);
void ObjGunReload(ModelObject* gun);
bool ObjGunIsBroken(ModelObject* gun);
void ObjGunDestroy(ModelObject* gun);
