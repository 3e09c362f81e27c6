// Enemy type 0x24, module "rel\em24.rel": a small creature that dies from one damaging hit. It lies in
// ambush and leaps at the player once its placement flag is set, or wanders on the ground or the water
// surface tilted to the slope under it; when it dies it leaves its carried pickup as a held object
// bound to an item area.
//
// Its package: 3 the effect data (bank 28), 4 and 5 the body, motions 6 to 9, 13, 14, 16 to 18, 20 and
// 22, 23 the leap's key table, 24 the pickup's model data and 25 to 27 its textures for items 8, 9 and
// 10. Its move table holds the two states the unit reaches (0 and 2).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/lib/em_damage.h"

struct ModuleRecord;

enum : uint8_t { EM24_AMBUSH = 0, EM24_WANDER = 2, EM24_MOVE_STATES = 3 };
// typeFlags: in the ambush (no floor snapping), gone (no collision), on the water surface this frame.
enum : uint32_t { EM24_AMBUSHING = 0x4, EM24_GONE = 0x10, EM24_ON_WATER = 0x20 };
enum : uint32_t { EM24_PLACE_LEAP = 0x1 };
extern const char EM24_MODULE_FILE[];
// Its one blow: reach 500, damage 100, leaving the player 1 hit point.
extern const EmAttackParam EM24_ATTACK;

class Em24 : public EmType {
 public:
  static constexpr uint8_t kType = 0x24;
  void Move() override;

  Vec4 leapVelocity{};
  uint8_t landed = 0, attackLanded = 0;
  float heading = 0.0f;
  int16_t headingTimer = 0, stuckCount = 0, rippleTimer = 2;
  float pitch = 0.0f;
  int16_t timerA = 0, timerB = 0;
  uint8_t deathOnWater = 0;
  HitShape shapes[5];
};

// Whether a hit of the kind is ignored (it neither hurts nor kills).
bool Em24IgnoresKind(uint8_t kind);
// The pickup a nibble draws: item 8 (0 to 11), 9 (12 to 14) or 10 (15).
int Em24PickupItem(uint32_t nibble);

Em24* Em24Construct(void* slot);
int Em24Create(void* slot);
int Em24Prolog(int argument, ModuleRecord* record);
void Em24Register();
