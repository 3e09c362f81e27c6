// ArmedAlly: the companion that fights beside the player in a few scripted places (character id 4,
// module "rel/pl14.rel", package "em/pl14.das"): it keeps to the player, shoots the enemies it can
// see, talks, throws supplies to the player and reacts when the player points a weapon at it. Its
// body (the action table of its routine byte) and its brain (senses, goals, tasks) are this file's; the
// controller, the talk, the aim and the shot are AllyUnit's.
#pragma once

#include "prog/player/ally/ally_unit.h"

// Goals.
enum : int32_t {
  ALLY_GOAL_NONE = 0,
  ALLY_GOAL_COMBAT = 1,
  ALLY_GOAL_FOLLOW = 2,
  ALLY_GOAL_ESCORT = 3,
  ALLY_GOAL_DOWN = 4,
  ALLY_GOAL_HIT = 5,
  ALLY_GOAL_EXTERNAL = 6,
  ALLY_GOAL_SUPPLY = 7,
  ALLY_GOAL_AIMED_AT = 8,
  ALLY_GOAL_AIM_LIFTED = 9,
  ALLY_GOAL_EXPLOSIVE = 10,
  ALLY_GOAL_LOOK_AROUND = 11,
  ALLY_GOAL_PROP_ZONE = 12,
};

// Actions (routine bytes).
enum : uint8_t {
  ALLY_ACT_IDLE = 0,
  ALLY_ACT_HIT = 1,
  ALLY_ACT_DEATH = 2,
  ALLY_ACT_EXTERNAL = 4,
  ALLY_ACT_WALK = 5,
  ALLY_ACT_RUN = 6,
  ALLY_ACT_WAIT = 7,
  ALLY_ACT_GESTURE_A = 8,
  ALLY_ACT_DRAW = 9,
  ALLY_ACT_AIM = 10,
  ALLY_ACT_ATTACK = 11,
  ALLY_ACT_LOWER = 12,
  ALLY_ACT_THROW = 13,
  ALLY_ACT_GESTURE_B = 14,
  ALLY_ACT_CLEAR_WAY = 15,
  ALLY_ACT_GESTURE_C = 16,
  ALLY_ACT_GESTURE_D = 17,
  ALLY_ACTIONS = 18,
};

class ArmedAlly : public AllyUnit {
 public:
  ArmedAlly();
  ~ArmedAlly() override;
  void Move() override;
  void RestoreAfterExternal() override;
  int RequestLevel(int type) const override;
  bool ShotTestsDoors() const override { return true; }
  const AllySlots& Slots() const override;

  int32_t remarkCountdown = 0;
  uint16_t trackedPlayerHp = 0;
  uint8_t hitsLeft = 5;
  uint8_t hpRemarkCountdown = 0;
  UnitRef<EnemyBase> toppler[3];
  HitShape hitShapes[10];  // the damage capsules after the first
};

// The thrown supply (room-object kind 30): its work record in the module object.
struct AllyThrownItem {
  uint8_t flightState = 0;  // 0 flying, 1 landed
  Vec4 velocity{};
  Vec4 acceleration{};
  int32_t frameCounter = 0;
};
enum : int { ALLY_THROWN_KIND = 30 };

void AllyLoadBody(ArmedAlly* ally);
void AllyInit(ArmedAlly* ally);
int ArmedAllyCreate(void* slot);
void AllyHitCheck(ArmedAlly* ally);
void AllySensesUpdate(ArmedAlly* ally);
void AllyChooseGoal(ArmedAlly* ally);
void AllyRunTask(ArmedAlly* ally);
// The supply thrown from a hand point with a yaw (null when the pool gives no object).
ModelObject* AllyThrownItemCreate(const Vec4* hand, float yaw);
void AllyThrownItemStep(ModelObject* object, void* work);
// The item a landed supply leaves: by the two drop scores and a random d of 0 to 99.
int AllySupplyItem(int scoreFirst, int scoreSecond, int d);
// The zones of room 0x11C.
bool AllyZoneTest(const ModelObject* unit);
bool AllyFollowZone(const ArmedAlly* ally);
bool AllyTopplerZone(ArmedAlly* ally);
int AllyExplosiveNear(const ArmedAlly* ally);
// Registers the module with the module registry.
void ArmedAllyModuleRegister(bool replace = true);
