// ObjEnemyMissile, room-object kind 56: a missile (even variants) or a thrown charge (odd variants)
// that an enemy holds on a joint, ignites and launches. It flies straight, 10% faster every frame, and
// explodes where it meets the shot collision after its first 3 frames of flight (300 short of the
// wall); a charge also explodes on the player or when shot (its shootable prop). It ends after 90
// frames of flight without exploding, and at once, without exploding, when its holder dies holding it.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/kit/obj_kit.h"

enum : uint8_t {
  MISSILE_PLAIN = 0,
  MISSILE_HELD = 1,
  MISSILE_IGNITE = 2,
  MISSILE_FLIGHT = 3,
  MISSILE_RELEASE = 4,
};

class ObjEnemyMissile : public RoomObject {
 public:
  static constexpr uint8_t kKind = 56;
  void Move() override;

  int32_t timer = 0;
  int32_t grace = 0;
  UnitRef<EnemyBase> holder;
  int32_t holderJoint = 0;
  int32_t keepOrientation = 0;
  Vec4 target{};
  UnitRef<EnemyBase> shootableProp;
  uint8_t hasTarget = 0;
  Vec4 velocity{};
};

ObjEnemyMissile* ObjCreateEnemyMissile(const PlacementData& data, const Vec4* position, const Vec4* rotation,
                                       int variant);
void ObjEnemyMissileHold(ModelObject* missile, EnemyBase* holder, int joint, int keepOrientation);
void ObjEnemyMissileThrow(ModelObject* missile, const Vec4* target);
// The explosion at the point (an area shot of kind 18, or 19 for a charge).
void ObjEnemyMissileExplode(ModelObject* missile, const Vec4* point);
