// The character of module "rel\em09.rel": a large, slow melee enemy with one class. No module data row
// names it; it runs when a row is given to it. It idles, walks toward the player, strikes with a
// three-blow combo or a side blow when the player is near, and reels from hits; a hit of kind 2 costs
// little and causes no reaction.
//
// Its data package (slots): 4 and 5 the body; motions 6 idle, 9 to 12 the turns (left, ahead, back,
// right), 13 run, 14 run stop, 15 to 18 look-around and turns, 20 to 25 the attacks with their key
// tables at 31 to 36, 27 the second layer, 28 death, 29 damage, 30 walk; 26 the attack table (four
// 16-byte rows: f32 reach, u32, u16 damage, u16 flags, u32). Every entry is read through the checked
// accessor; without the body or with a short attack table the character is refused with one line.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/motion/motion_data.h"

struct ModuleRecord;

enum : uint32_t {
  EM09_SLOT_BODY = 4, EM09_SLOT_TEXTURE = 5, EM09_SLOT_IDLE = 6, EM09_SLOT_TURN_LEFT = 9, EM09_SLOT_TURN_AHEAD = 10,
  EM09_SLOT_TURN_BACK = 11, EM09_SLOT_TURN_RIGHT = 12, EM09_SLOT_RUN = 13, EM09_SLOT_RUN_STOP = 14,
  EM09_SLOT_LOOK_FIRST = 15, EM09_SLOT_ATTACK_FIRST = 20, EM09_SLOT_ATTACKS = 26, EM09_SLOT_LAYER = 27,
  EM09_SLOT_DEATH = 28, EM09_SLOT_DAMAGE = 29, EM09_SLOT_WALK = 30, EM09_SLOT_KEYS_FIRST = 31, EM09_SLOTS = 37,
};
enum : uint32_t { EM09_ATTACK_ROWS = 4, EM09_ATTACK_ROW_SIZE = 16 };
// The behaviour bits: bit 0 the player can be reached directly; bits 0 to 2 cleared every Move.
enum : uint32_t { EM09_REACHABLE = 0x1, EM09_FRAME_BITS = 0x7 };
extern const char EM09_MODULE_FILE[];

class Em09 : public EnemyBase {
 public:
  Em09() = default;
  void Move() override;

  uint32_t behaviourBits = 0;
  float yawToTarget = 0.0f, absYawToTarget = 0.0f;
  Vec4 moveTarget{};
  float turnRemaining = 0.0f;
  uint8_t hitDone = 0;
  uint8_t blow = 0;  // the combo's blow, 0 to 2
  uint8_t lastBlowHit = 0;
  int32_t runLoops = 0;
  MotWork secondLayer{};
  float fade = 1.0f;
  MotionData motions[EM09_SLOTS] = {};
  MotFrameTable keys[EM09_SLOTS] = {};
  EmAttackParam attacks[EM09_ATTACK_ROWS] = {};
  HitShape shapes[5];
};
static_assert(sizeof(Em09) <= ENEMY_UNIT_SIZE);

// The attack table from its block; false when the block is short (a row past its end).
bool Em09ReadAttacks(const uint8_t* block, uint32_t length, EmAttackParam out[EM09_ATTACK_ROWS]);
// The routines of the main routines and the attack check of a row (1 when the player was hit).
void Em09Init(Em09* unit);
int Em09AttackCheck(Em09* unit, uint32_t row);
// The damage of a hit of the kind (five times with the record's state bit 1).
int Em09HitDamage(uint8_t kind, uint8_t state);

Em09* Em09Construct(void* slot);
int Em09Create(void* slot);
int Em09Prolog(int argument, ModuleRecord* record);
void Em09Register();
