// Em61 (id 0x61): a long, low trap. It goes off when a unit comes near any of three points along it:
// it blasts the player (close, with a clear line) and every other unit within reach, shows its break
// effect and stays spent on later visits; a shot sets it off too. While it is armed the player may step
// over it through a prompt, with a motion of the trap's, unhurt.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/world/motion/motion_data.h"

enum : uint8_t { EM61_ARMED = 0, EM61_SPENT = 1 };
inline constexpr char kEm61ActionMotion[] = "pl00591.fcv";

class Em61 : public EnemyBase {
 public:
  void Move() override;

  float width = 3500.0f, height = 400.0f, depth = 10.0f;
  uint8_t effectBank = 255;
  uint8_t steppedOver = 0;
  uint8_t record = 255;
  MotionData actionMotion{};
  int32_t counter = 0;
};
static_assert(sizeof(Em61) <= 7680);

Em61* Em61Of(EnemyBase* unit);

// Made at the position and rotation with its record index; null when no slot is free or the model data
// is refused.
EnemyBase* Em61Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int record);
void Em61SetEffectBank(EnemyBase* trap, int bank);
// The player's motion of the step-over (a motion block; a missing or refused one: the step-over gives
// the player back at once).
void Em61SetActionMotion(EnemyBase* trap, const uint8_t* motion, uint32_t length);
// Set off as a shot does, while it has hit points; spent at once without effects.
void Em61Break(EnemyBase* trap);
void Em61SetSpent(EnemyBase* trap);
