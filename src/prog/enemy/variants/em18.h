// The character of module 0x18 ("rel\em18.rel"): a stationary shop keeper with a class of its own. It
// stands in its idle motion with its head toward the player, offers an action prompt when the player
// stands before it facing it, greets the player once with a motion while the player's input is locked,
// then opens the shop. It dies from the first qualifying hit.
//
// Its data package (slots): 3 effect data (bank 21); 4 and 5 the body; 6 and 7 the em1801 part; 10 and
// 11 the two looks of the swappable part (texture 14); 12 (texture 5) the em1803 part; 13 and 14 the
// em1804 part; 17 and 18 the hands (texture 5); motions 19 idle, 20 greeting (its keys at 21), 22
// farewell, 23 death.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/chain/chain.h"
#include "prog/world/motion/motion_data.h"

class ModelData;
struct ModuleRecord;

// The flag word: the low five bits are cleared at the start of every Move.
enum : uint32_t {
  EM18_IN_REACTION = 0x08,  // routines 2 and 3
  EM18_HEAD_TRACK = 0x10,
  EM18_GREETED = 0x20,      // kept
  EM18_FRAME_BITS = 0x1F,
};
enum : uint32_t { EM18_PART_SHOWN = 0x20 };  // the node flag of the parts shown over the body
enum : uint8_t { EM18_ID = 0x18 };

class Em18 : public EnemyBase {
 public:
  Em18() = default;
  ~Em18() override;
  void Move() override;

  uint32_t flagWord = 0;
  float headYaw = 0.0f;
  ChainDesc chain{};
  ModelData* handRight = nullptr;
  ModelData* handLeft = nullptr;
  ModelData* swappable = nullptr;
  ModelData* part1803 = nullptr;
  uint32_t lastSound = 0;
  const char* swappableFile = nullptr;  // the look last given
  MotionData idle{}, greeting{}, farewell{}, death{};
  MotFrameTable greetingKeys{};
  HitShape shapes[9];
};
static_assert(sizeof(Em18) <= ENEMY_UNIT_SIZE);

void Em18Init(EnemyBase* unit);
void Em18Idle(EnemyBase* unit);
void Em18Talk(EnemyBase* unit);
void Em18React(EnemyBase* unit);
void Em18Die(EnemyBase* unit);
// Hits and alert events: the first that counts kills it.
void Em18DamageCheck(Em18* unit);
void Em18HitBlood(Em18* unit);
void Em18HeadTrack(Em18* unit);
void Em18PromptCheck(Em18* unit);
// The prompt's callback: the first use greets (variant 1 and later uses open the shop at once).
void Em18PromptUse(void* target, int32_t user);

Em18* Em18Construct(void* slot);
int Em18Create(void* slot);
int Em18Prolog(int argument, ModuleRecord* record);
void Em18Register();
