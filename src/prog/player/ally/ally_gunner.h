// AllyGunner: the armed companion of player kind 2 (character id 2 in that kind's module table, module
// "rel/pl1a.rel", package "em/pl1a.das"). It fights the enemies it sees, goes to the gathering point
// after 600 frames and fights from there; hits and holds interrupt it.
#pragma once

#include "prog/player/ally/ally_unit.h"
#include "prog/runtime/draw/shadow.h"

// Goals (this class numbers them apart from the armed ally's).
enum : int32_t {
  GUNNER_GOAL_NONE = 0,
  GUNNER_GOAL_FIGHT = 1,
  GUNNER_GOAL_GATHER = 2,
  GUNNER_GOAL_HIT = 3,
  GUNNER_GOAL_HELD = 4,
};
// Actions (routine bytes).
enum : uint8_t {
  GUNNER_ACT_IDLE = 0,
  GUNNER_ACT_HIT = 1,
  GUNNER_ACT_DEATH = 2,
  GUNNER_ACT_EXTERNAL = 4,
  GUNNER_ACT_WALK = 5,
  GUNNER_ACT_RUN = 6,
  GUNNER_ACT_WAIT = 7,
  GUNNER_ACT_DRAW = 8,
  GUNNER_ACT_AIM = 9,
  GUNNER_ACT_FIRE = 10,
  GUNNER_ACT_LOWER = 11,
  GUNNER_ACTIONS = 12,
};

class AllyGunner : public AllyUnit {
 public:
  AllyGunner();
  ~AllyGunner() override;
  void Move() override;
  void RestoreAfterExternal() override;
  int RequestLevel(int type) const override;
  bool ShotTestsDoors() const override { return false; }
  const AllySlots& Slots() const override;

  int32_t countdown = 0;    // 30 after a hold ended while the holder's hit timer ran
  int32_t goalFrames = 0;   // frames since construction
  uint8_t doneDelay = 0;    // the hit reaction's two frames before its done bit
  ShadowCaster shadowCaster{};
};

int AllyGunnerCreate(void* slot);
void AllyGunnerModuleRegister(bool replace = true);
