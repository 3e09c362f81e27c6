// EmHeldObject (id 0x52): what an enemy carries on a joint, throws, drops or leaves lying. It lives
// in the character pool so it outlives its holder while it tumbles or lies; it can be shot, splashes
// into water and fades out once at rest. The tumble is three particles held at rigid distances.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/services/em_services.h"
#include "prog/world/chain/chain.h"

enum : uint8_t {
  HELD_PLACED = 0,
  HELD_RESTING = 1,
  HELD_VANISHING = 2,
  HELD_HELD = 3,
  HELD_TUMBLING = 4,
};
enum : uint32_t { HELD_KEEP_SCALE = 0x1, HELD_HIDDEN = 0x2, HELD_CHAIN = 0x4 };
constexpr float HELD_GRAVITY = 20.0f;

// A sound triple and an effect pair (255: none).
struct HeldSound {
  uint8_t category = 255, index = 255, subBank = 0;
};
struct HeldEffect {
  uint8_t bank = 255, number = 255;
};

class EmHeldObject : public EnemyBase {
 public:
  void Move() override;
  // An event system's or a script's let-go: a free object of variant 0 goes back to the pool.
  void Reserved1(uintptr_t) override;

  uint32_t holdFlags = 0;
  int32_t counterA = 0, counterB = 0, counterC = 0;
  int32_t dropTimer = 0;
  UnitRef<EnemyBase> holder;
  UnitRef<EnemyBase> thrower;
  int32_t holderJoint = 0;
  int32_t linkedArea = -1;
  float opacity = 1.0f;
  HeldSound tumbleSound, strikeSound, hitSound, flightSound, landSound, loopSound;
  uint8_t tumblePlayed = 0;
  uint8_t flightInterval = 4;
  uint8_t loopCountdown = 0, loopInterval = 0;
  HeldEffect tumbleEffect, strikeEffect, hitEffect, splashEffect, loopEffect;
  Vec4 loopOffset{};
  uint8_t loopJoint = 255;
  uint16_t loopEffectInterval = 0, loopEffectCountdown = 0;
  float gravity = HELD_GRAVITY;
  Vec4 particles[3]{};
  Vec4 previous[3]{};
  Vec4 velocities[3]{};
  float restLength[3] = {};
  uint8_t tumbleShape = 0;
  uint8_t effectGroup = 50;
  uint8_t inWater = 0;
  ChainDesc chain{};
  uint8_t chainJoints[10] = {}, chainParents[10] = {}, chainTips[10] = {};
  float chainFactors[10] = {};
};
static_assert(sizeof(EmHeldObject) <= 7680);

// EmHeldObjectCreate, Attach, Show, Chain, SetFlags, EffectLoop, SoundRecord, Remove, Effect and
// SetStateEffect are declared with the enemy framework's calls (prog/enemy/services/em_services.h),
// the sound and effect records and the throw in prog/enemy/pending.h.
void EmHeldObjectFollowJoint(EmHeldObject* object, bool placementOnly);
void EmHeldObjectDropStuck(EnemyBase* object);
void EmHeldObjectSetHitShape(ModelObject* object, float radius, float length, const Vec4* offset);
void EmHeldObjectSetArea(ModelObject* object, int area);
// Every held object whose holder is the unit is removed with it: not drawn, no hit points, gone at its
// next step.
void EmHeldObjectsDropHolder(const BaseObject* holder);
