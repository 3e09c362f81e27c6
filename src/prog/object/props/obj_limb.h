// ObjLimb, room-object kind 65: a separately animated limb of one large enemy type (0x3F), whose module
// creates, drives and releases it. A limb plays the attack motions the enemy gives it, tests its joints
// against the player inside each attack's frame window, damages and may seize him, shows attack
// effects and trails, and in its first form carries five target units on its joints that forward
// their hits to the enemy. Form 0 follows the enemy's joint 36; form 1 follows the enemy's frame and
// is drawn only in attacks 24 to 26. Beside it: a sound-cue list stepped on the player's motion frame
// and the player's routine while a limb holds him.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/kit/obj_kit.h"

enum : uint8_t { LIMB_IDLE = 0, LIMB_ATTACK = 1 };
enum : int { LIMB_TARGETS = 5, LIMB_CUES = 8 };

struct ObjLimbCue {
  const MotionData* motion = nullptr;
  uint8_t sound = 0;
  float frame = 0.0f;
  uint8_t done = 0;
  uint8_t atLimb = 0;
};

class ObjLimb : public RoomObject {
 public:
  static constexpr uint8_t kKind = 65;
  void Move() override;

  uint8_t form = 0;
  UnitRef<EnemyBase> owner;
  int32_t joint = 36;
  int32_t attackKind = 1;
  float frameCounter = 0.0f;
  float windowStart = 0.0f, windowEnd = 0.0f;
  int32_t damageRow = 0;
  Vec4 tip{0, 0, 0, 1};
  UnitRef<EnemyBase> targets[LIMB_TARGETS];
  uint8_t skipFirst = 0, trail = 0;
  ObjLimbCue cues[LIMB_CUES];
  uint16_t cueCount = 0;
  MotionData entryMotion{};
};

ObjLimb* ObjCreateLimb(EnemyBase* owner, int form);
// The attack of the owner's attack number on the limb with its motion (null: none) and trail flag.
void ObjLimbStartAttack(ModelObject* limb, int kind, const MotionData* motion, int trail);
bool ObjLimbNearPlayer(ModelObject* limb);
// The cue list (a u16 count, then {u16 frame, u16 category, u16 index} entries) of `length` bytes:
// the next entry plays at the player once his motion frame reaches it; true when one played. Entries
// past the list's length are not read.
void ObjLimbCueReset();
bool ObjLimbCueStep(const uint8_t* list, uint32_t length);
// The player's routine while a limb's owner holds him (the owner is his linked unit).
void ObjLimbSeizedRoutine(EnemyBase* player);
