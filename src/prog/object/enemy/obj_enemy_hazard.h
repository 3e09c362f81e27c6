// ObjEnemyHazard, room-object kind 31: a large model an enemy sweeps at the player, drives at him or
// drops in front of him, which he can evade by answering an action prompt; every attack tests a
// damage of 1000 against him along the model (a hit leaves a player above 500 hit points at 1 at
// least). As a static model (ObjCreateSimpleModel) it carries a collision box in the shot system.
// Progress flag 54 cancels it.
#pragma once

#include <cstdint>

#include "prog/object/kit/obj_kit.h"

class HitObject;
class EnemyBase;

enum : uint8_t { HAZARD_STATIC = 0, HAZARD_SWEEP = 1, HAZARD_CHARGE = 2, HAZARD_RIDE = 3, HAZARD_DROP = 4 };
enum : uint32_t { HAZARD_STATIC_BIT = 0x1 };

class ObjEnemyHazard : public RoomObject {
 public:
  static constexpr uint8_t kKind = 31;
  void Move() override;

  uint32_t control = 0;
  int32_t timer = 0;
  int32_t promptChoice = 0;
  MotionData sweep{}, start{}, travel{}, ride{}, fall{}, landing{}, evade{};
  MotFrameTable evadeKeys{};
  Vec4 attackPoint{0, 0, 0, 1};
  Vec4 origin{0, 0, 0, 1};
  Vec4 velocity{};
  uint32_t sound = 0;
  HitObject* box = nullptr;
  uint8_t evaded = 0;
  uint8_t soundStarted = 0;
};

ObjEnemyHazard* ObjCreateSimpleModel(const PlacementData& data, const Vec4* position, const Vec4* rotation);
void ObjHazardSetSweepMotion(ModelObject* hazard, const ObjBlock& motion);
bool ObjHazardIsLive(ModelObject* hazard);
void ObjHazardSweep(ModelObject* hazard, const Vec4* point, const ObjBlock& evade, const ObjBlock& evadeKeys);
void ObjHazardCharge(ModelObject* hazard, const ObjBlock& start, const ObjBlock& travel, const ObjBlock& ride,
                     const ObjBlock& evade, const ObjBlock& evadeKeys);
void ObjHazardDrop(ModelObject* hazard, const ObjBlock& fall, const ObjBlock& landing);
// The prompt callbacks (the target the hazard) and the player's routines they hand him.
void ObjHazardJumpStart(void* hazard, int32_t user);
void ObjHazardDodgeStart(void* hazard, int32_t user);
void ObjHazardJumpRoutine(EnemyBase* player);
void ObjHazardDodgeRoutine(EnemyBase* player);
