// EmCarriedProp (id 0x5A): a prop a character or a room script holds at a joint and then drops or
// throws. In flight it falls under gravity, tumbles along its path, meets the level with a sphere of its
// radius, can hurt the player through an attack record and plays its sounds and effects. It takes no
// damage, keeps no record word and gets no room tint. The same class runs three room sequences (the
// rolling chase, the falling trap and the dodge trap: em_carried_sequence.h).
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/objem/frame/objem_records.h"
#include "prog/world/motion/motion_data.h"

class HitObject;
struct MotFrameTable;

enum : uint8_t {
  CARRIED_REST = 0,
  CARRIED_REMOVAL = 1,
  CARRIED_HELD = 2,
  CARRIED_DROPPED = 3,
  CARRIED_THROWN = 4,
  CARRIED_BURST = 5,
  CARRIED_CHASE = 6,
  CARRIED_FALL_TRAP = 7,
  CARRIED_DODGE_TRAP = 8,
};
enum : uint32_t { CARRIED_KEEP_SCALE = 0x1, CARRIED_HIDDEN = 0x2 };
// The room's trigger: bit 0 of the placement flags word.
enum : uint32_t { CARRIED_TRIGGER = 0x1 };
// Kinds (the variant byte): 1 the rolling prop (scale 4.2), 3 the large trap prop.
enum : uint8_t { CARRIED_KIND_ROLLING = 1, CARRIED_KIND_TRAP = 3 };
constexpr float CARRIED_RADIUS = 600.0f, CARRIED_TRAP_RADIUS = 2000.0f, CARRIED_ROLLING_SCALE = 4.2f;
constexpr float CARRIED_GRAVITY = 20.0f, CARRIED_BOUNCE = 0.99f, CARRIED_WALL_NORMAL_Y = 0.5f;
enum : int { CARRIED_DROP_LIFE = 60, CARRIED_BURST_LIFE = 180, CARRIED_REMOVAL_FRAMES = 30 };

// The chase's sixteen motion words: the player's approach with its key table, his run with the key
// tables of speed levels 0 to 7, his dodge, a spare word, three enemy motions.
struct CarriedChaseMotions {
  const MotionData* approach = nullptr;
  const MotFrameTable* approachTable = nullptr;
  const MotionData* run = nullptr;
  const MotFrameTable* runTables[8] = {};
  const MotionData* dodge = nullptr;
  const void* spare = nullptr;
  const MotionData* enemy[3] = {};
};
static_assert(sizeof(CarriedChaseMotions) == 16 * sizeof(void*));

class EmCarriedProp : public EnemyBase {
 public:
  void Move() override;

  uint32_t holdFlags = 0;
  int32_t startDelay = 0;
  UnitRef<EnemyBase> holder;
  UnitRef<EnemyBase> lastHolder;
  int32_t joint = 0;
  uint32_t flightHandle = 0;
  int32_t flightCounter = 0, lifetime = 0;
  float radius = CARRIED_RADIUS;
  float gravity = CARRIED_GRAVITY;
  Vec4 velocity{};
  ObjemSoundRecord bounceSound, hitSound, flightSound;
  uint8_t flightInterval = 4;
  ObjemEffectPair landingEffect, hitEffect;
  uint8_t effectGroup = 78;
  // The sequences (em_carried_sequence.h).
  uint8_t triggered = 0, dodged = 0, speedUp = 0, promptVariant = 0;
  uint8_t reported = 0;  // the room's missing course named once
  int32_t countdown = 0;
  int32_t point = -1;  // the EMI point steered toward
  uint32_t rollingHandle = 0;
  const MotionData* idleMotion = nullptr;
  const MotionData* trapMotion = nullptr;
  const MotionData* playerKillMotion = nullptr;
  const MotionData* partnerKillMotion = nullptr;
  const MotionData* playerDodgeMotion = nullptr;
  const MotionData* playerStartMotion = nullptr;
  CarriedChaseMotions chase;
  // The dodge trap's seven motions as a room hands them over in blocks (EmCarriedPropSetMotions).
  MotionData dodgeTrapBlocks[7] = {};
  HitObject* colliders[2] = {};
  EmAttackParam* attack = nullptr;
};
static_assert(sizeof(EmCarriedProp) <= 7680);

// The record a prop released without one deals (9999); its reach is the last releasing prop's radius.
extern EmAttackParam EmCarriedPropDefaultAttack;

EnemyBase* EmCarriedPropCreate(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation,
                               int kind, int modelIndex);
int EmCarriedPropAttach(EnemyBase* prop, ModelObject* holder, int joint, int keepScale);
// The seven motion blocks a room hands the dodge-trap prop, in the order of EmCarriedPropStartDodgeTrap
// (the prop's trap motion, the player's kill, dodge and start motions, the three enemy motions): each
// is bound into the prop (a block absent or not a motion leaves its slot empty) and the dodge trap
// starts.
void EmCarriedPropSetMotions(EnemyBase* prop, const EmBlock blocks[7]);
void EmCarriedPropDrop(EnemyBase* prop, EmAttackParam* attack);
void EmCarriedPropThrow(EnemyBase* prop, const Vec4* velocity, EmAttackParam* attack);
void EmCarriedPropThrowBurst(EnemyBase* prop, const Vec4* velocity, EmAttackParam* attack);
void EmCarriedPropBreak(EnemyBase* prop);
void EmCarriedPropShow(EnemyBase* prop, int on);
void EmCarriedPropSpawnEffect(EnemyBase* prop, int bank, int number);
void EmCarriedPropSetBounceSound(EnemyBase* prop, int category, int index, int subBank);
void EmCarriedPropSetHitSound(EnemyBase* prop, int category, int index, int subBank);
void EmCarriedPropSetFlightSound(EnemyBase* prop, int category, int index, int subBank, int interval);
void EmCarriedPropSetLandingEffect(EnemyBase* prop, int bank, int number);
void EmCarriedPropSetHitEffect(EnemyBase* prop, int bank, int number);
void EmCarriedPropSetScale(EnemyBase* prop, float scale);
void EmCarriedPropSetGravity(EnemyBase* prop, float gravity);
// Its first hit shape (offset default (0, 0, 0)), and the box form (offset default (0, -400, 0)); 1 hit
// point.
void EmCarriedPropSetHitShape(EnemyBase* prop, float radius, float length, const Vec4* offset);
void EmCarriedPropSetHitShapeEx(EnemyBase* prop, float radius, float length, float second, const Vec4* offset);
// The last holder while the prop is thrown to bounce, else null.
EnemyBase* EmCarriedPropGetThrower(EnemyBase* prop);
// The attack record tested against the player with the prop's radius as its reach (a copy: the record
// keeps its own); the hit's pad, sound, shake, reaction (when react) and effect. 1 when it hit.
int EmCarriedPropHitPlayer(EmAttackParam* attack, EmCarriedProp* prop, int react);
// The carried prop of a live unit, or null.
EmCarriedProp* EmCarriedPropOf(ModelObject* unit);
