// EmHeldObject (id 0x52): what an enemy carries on a joint, throws, drops or leaves lying. It lives
// in the character pool so it outlives its holder while it tumbles or lies; it can be shot, splashes
// into water and fades out once at rest. The tumble is three particles held at rigid distances; the
// missile and charge states (5 to 12) and their launchers are em_held_missile.h's.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/objem/frame/objem_records.h"
#include "prog/objem/frame/objem_tumble.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/chain/chain.h"

struct MotionData;
struct MotFrameTable;

enum : uint8_t {
  HELD_PLACED = 0,
  HELD_RESTING = 1,
  HELD_VANISHING = 2,
  HELD_HELD = 3,
  HELD_TUMBLING = 4,
  HELD_ARC = 5,
  HELD_STRAIGHT = 6,
  HELD_STICKY = 7,
  HELD_ROCKET = 8,
  HELD_FUSE_BOMB = 9,
  HELD_BLADE = 10,
  HELD_FLASH = 11,
  HELD_DYNAMITE = 12,
};
enum : uint32_t { HELD_KEEP_SCALE = 0x1, HELD_HIDDEN = 0x2, HELD_CHAIN = 0x4 };
constexpr float HELD_GRAVITY = 20.0f;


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
  ObjemSoundRecord tumbleSound, strikeSound, hitSound, flightSound, landSound, loopSound;
  uint32_t flightHandle = 0;
  uint8_t tumblePlayed = 0;
  uint8_t flightInterval = 4;
  uint8_t loopCountdown = 0, loopInterval = 0;
  ObjemEffectPair tumbleEffect, strikeEffect, hitEffect, splashEffect, loopEffect;
  Vec4 loopOffset{};
  uint8_t loopJoint = 255;
  uint16_t loopEffectInterval = 0, loopEffectCountdown = 0;
  float gravity = HELD_GRAVITY;
  ObjemTumble tumble;
  uint8_t tumbleShape = 0;
  uint8_t effectGroup = 50;
  uint8_t inWater = 0;
  // The missiles and charges (em_held_missile.h): the flight velocity, the fuse, the first bounce of a
  // bouncing charge, the dynamite's answered prompt and the player's dodge motions, the attack dealt.
  Vec4 flightVelocity{};
  int32_t fuse = 0;
  uint8_t firstBounce = 0;
  uint8_t dodgeTaken = 0;
  const MotionData* dodgeBack = nullptr;
  const MotFrameTable* dodgeBackTable = nullptr;
  const MotionData* dodgeFront = nullptr;
  const MotionData* dodgeSide = nullptr;
  const EmAttackParam* attack = nullptr;
  ChainDesc chain{};
  uint8_t chainJoints[10] = {}, chainParents[10] = {}, chainTips[10] = {};
  float chainFactors[10] = {};
};
static_assert(sizeof(EmHeldObject) <= 7680);

// EmHeldObjectCreate, Attach, Show, Chain, SetFlags, EffectLoop, SoundRecord, Remove, Effect,
// SetStateEffect, the sound and effect records and the throw are declared at the end of this header
// (the enemy code reaches them through EmObjemPort).
void EmHeldObjectFollowJoint(EmHeldObject* object, bool placementOnly);
// One frame held (sub-state 3): at the holder's joint, and the drop timer of an object stuck in a
// character run down (at 0 it falls).
void EmHeldObjectHeldStep(EmHeldObject* object);
void EmHeldObjectDropStuck(EnemyBase* object);
void EmHeldObjectSetHitShape(ModelObject* object, float radius, float length, const Vec4* offset);
void EmHeldObjectSetArea(ModelObject* object, int area);
// Every held object whose holder is the unit is removed with it: not drawn, no hit points, gone at its
// next step.
void EmHeldObjectsDropHolder(const BaseObject* holder);

// Made from a model and its textures at a position and rotation with a variant and a kind (its drawing
// model; null when the pool is full or the model is refused), attached to a joint of its holder
// (keeping the joint's scale), shown or hidden, hung on a swinging chain
// (gravity, damping, length) that collides with the anchor, its hold flags, a repeating effect and a
// repeating sound (category, index, the owner's id as sub-bank, the interval); removed (drawing off,
// hit points 0, released in its vanishing state); an effect on it now, and the one it shows when it
// tumbles.
ModelObject* EmHeldObjectCreate(const EmBlock& model, const EmBlock& companion, const Vec4* position,
                                const Vec4* rotation, int variant, int kind);
void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int joint, int keepScale);
void EmHeldObjectShow(ModelObject* object, int show);
void EmHeldObjectChain(ModelObject* object, ModelObject* anchor, float gravity, float damping, int length);
void EmHeldObjectSetFlags(ModelObject* object, uint32_t flags);
void EmHeldObjectEffectLoop(ModelObject* object, int bank, int number);
// Its trail: the effect repeated every `interval` frames at the offset point of one of its joints
// while it is drawn.
void EmHeldObjectSetTrail(ModelObject* object, int bank, int number, int joint, const Vec4& offset, int interval);
void EmHeldObjectSoundRecord(ModelObject* object, int category, int number, ModelObject* owner, int interval);
void EmHeldObjectRemove(ModelObject* object);
void EmHeldObjectEffect(ModelObject* object, int bank, int number);
void EmHeldObjectSetStateEffect(ModelObject* object, int bank, int number);
// Its sound and effect records (category, index, sub-bank; bank, number; 255 none): shot, tumbling to
// the floor, a missile meeting the background, its flight (repeated every `interval` frames), and its
// throw as a tumble (shape 0 to 3, a velocity or null, the gravity).
void EmHeldObjectSetHitSound(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetTumbleSound(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetLandSound(ModelObject* object, int category, int sound, int subBank);
void EmHeldObjectSetFlightSound(ModelObject* object, int category, int sound, int subBank, int interval);
void EmHeldObjectSetHitEffect(ModelObject* object, int bank, int number);
void EmHeldObjectSetTumbleEffect(ModelObject* object, int bank, int number);
void EmHeldObjectSetSplashEffect(ModelObject* object, int bank, int number);
void EmHeldObjectThrow(ModelObject* object, int shape, const Vec4* velocity, float gravity);

// A held object enemy placed again at its holder's joint (anything else is ignored).
void EmHeldObjectFollowHolder(ModelObject* object);

// What the missile states share with the object: a sound triple and an effect pair at the object (255
// none), its own effects ended, and the splash on entering water (its effect, room sound 23, the
// in-water flag; true on that frame).
void EmHeldObjectPlay(EmHeldObject* object, const ObjemSoundRecord& sound);
void EmHeldObjectSpawn(EmHeldObject* object, const ObjemEffectPair& effect, const Vec4* at = nullptr);
void EmHeldObjectKillEffects(EmHeldObject* object);
bool EmHeldObjectSplash(EmHeldObject* object);
// The held object of a live unit, or null.
EmHeldObject* EmHeldObjectOf(ModelObject* object);
