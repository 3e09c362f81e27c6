// Enemy type 0x2B, module "rel\em2b.rel": a giant whose body takes no damage but through one weak
// point, a prop on its joint 62 shown while it flinches. It walks toward the player (only the nearest
// of several giants pursues), stomps, kicks, sweeps, charges, pounds and smashes the room's breakable
// points (which raise global flags the room scripts read), picks up poles and props and swings or
// throws them, grabs and squeezes the player or carries the partner off, and opens its weak point to a
// climbing counter-attack. In room 0x224 it stands in the arena and falls there.
//
// Its package: 3 the effect data (bank 35), 4 to 15 the bodies and second models of variants 0 to 3,
// 16 to 19 the swinging objects, 20 and 21 the carried prop, 22 and 23 the knife the player takes,
// 24 to 233 the motions and key tables (slot n), 213 and 214 the weak-point prop, 223 and 224 the body
// props.
//
// The type's Parts are one file each: the body, senses and intake here (em2b.cpp), the decisions and
// movement (em2b_decide.cpp), the attacks, poles, props and breakable points (em2b_attack.cpp), the
// grabs with the player's and the partner's routines (em2b_grab.cpp), and the weak point, counter-attack,
// death and arena (em2b_weak.cpp).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/chain/chain.h"
#include "prog/world/motion/mot_work.h"

struct ModuleRecord;
class EmSharedHelper;

// Move sub-states (main routine 1).
enum : uint8_t {
  EM2B_STAND = 0, EM2B_ROAR = 1, EM2B_WALK = 2, EM2B_TURN = 3, EM2B_RECOVER = 4, EM2B_STOMP = 5, EM2B_HAND_BLOW = 6,
  EM2B_HAND_SWEEP = 7, EM2B_BACK_SWEEP = 8, EM2B_KICK = 9, EM2B_CHARGE = 10, EM2B_POUND = 11, EM2B_SMASH = 12,
  EM2B_POLE_PICKUP = 13, EM2B_POLE_SWING = 14, EM2B_PICKUP = 15, EM2B_THROW = 16, EM2B_GRAB = 17, EM2B_SQUEEZE = 18,
  EM2B_CARRY = 19, EM2B_POSE = 20, EM2B_LEDGE = 21, EM2B_ARENA = 22, EM2B_WAIT = 23, EM2B_MOVE_STATES = 24,
};
// Damage sub-states (main routine 2) and die sub-states (main routine 3).
enum : uint8_t {
  EM2B_FLINCH = 0, EM2B_FLINCH_POLE = 1, EM2B_COUNTER = 2, EM2B_BURST = 3, EM2B_SHORT_FLINCH = 4, EM2B_KNOCK_A = 5,
  EM2B_KNOCK_B = 6, EM2B_DAMAGE_STATES = 7,
};
enum : uint8_t { EM2B_FALL = 0, EM2B_FADE = 1, EM2B_END_POSE = 2, EM2B_ARENA_FALL = 3, EM2B_DIE_STATES = 4 };

// typeFlags. The frame bits are cleared at the start of every Move; the others stay.
enum : uint32_t {
  EM2B_OPEN = 0x4,          // lies open to the 0x21 ally's lunge
  EM2B_LOCKED = EM_TYPE_STATUS_DAMAGED,  // the damage and die routines' reaction lock
  EM2B_HEAD_TURN = 0x10,
  EM2B_LONG_POUND_DONE = 0x20,
  EM2B_HUNTING = 0x80,      // a 0x21 unit is the target
  EM2B_CHARGING = 0x100,
  EM2B_POLE_BROKEN = 0x200,
  EM2B_KNOCKED = 0x400,     // damage sub-state 5 or 6
  EM2B_PROP_SHOWN = 0x1000, // the weak-point prop was shown once
  EM2B_WEAK_OPEN = 0x2000,
  EM2B_STAGGERED = 0x4000,
  EM2B_FRAME_BITS = 0x1 | 0x2 | 0x8 | 0x10 | 0x40 | 0x100 | 0x400 | 0x800 | 0x2000 | 0x4000,
};
// The status word (the placement's flags): the release of the wait, the attack window, a state that
// must not be interrupted, carrying (the three cleared every frame), and the aim beside the player.
enum : uint32_t {
  EM2B_PLACE_RELEASE = 0x1, EM2B_PLACE_ATTACK = 0x4, EM2B_PLACE_HOLD = 0x8, EM2B_PLACE_CARRY = 0x10,
  EM2B_PLACE_BESIDE = 0x80000000u,
};
// State bits: an active giant, the death's two marks.
enum : uint32_t { EM2B_BIT_ACTIVE = 5, EM2B_BIT_DEAD = 8, EM2B_BIT_BUILT = 9 };

// Rooms with rules of their own.
enum : uint16_t { EM2B_ROOM_ARENA_A = 0x119, EM2B_ROOM_WALLS = 0x11E, EM2B_ROOM_WALLS_B = 0x50A, EM2B_ROOM_ARENA = 0x224 };
// The object enemies it uses: the pole and the carried prop.
enum : uint8_t { EM2B_POLE_ID = 0x59, EM2B_PROP_ID = 0x5A, EM2B_ALLY_ID = 0x21 };
// The EMI point kinds and the breakable points' states.
enum : uint8_t { EM2B_EMI_BREAKABLE = 3, EM2B_EMI_PICKUP = 4, EM2B_EMI_PLACEMENT = 13 };
enum : uint8_t { EM2B_POINT_INTACT = 0, EM2B_POINT_DAMAGED = 1, EM2B_POINT_DESTROYED = 3 };
enum : int { EM2B_BANK = 35, EM2B_ARENA_BANK = 1, EM2B_NO_POINT = -1 };
enum : uint32_t { EM2B_BODY_PROPS = 10, EM2B_SWINGS = 3, EM2B_SHAPES = 10, EM2B_PROP_MOTIONS = 11, EM2B_FIRST_PROP_MOTION = 215 };
// The status flags of the world pause the squeeze and the counter-attack hold.
enum : uint32_t { EM2B_STAT_PAUSE = 35, EM2B_STAT_PAUSE_B = 70, EM2B_STAT_PLAYER_HELD = 48, EM2B_STAT_PARTNER_HELD = 66 };
extern const char EM2B_MODULE_FILE[];
constexpr float EM2B_ARENA_X = -4390.0f, EM2B_ARENA_Z = -480.0f;

// A model the giant drives with motions of its package (the player, the partner, a pole): its own ring,
// so that no two of them share a bound motion.
struct Em2bDriven {
  MotionData motions[EM_TYPE_RING] = {};
  MotFrameTable keys[EM_TYPE_RING] = {};
  uint8_t next = 0, missing = 0;
};
// A motion bound once for a prop to play.
struct Em2bPropMotion {
  MotionData data{};
  uint8_t bound = 0;
};

class Em2b : public EmType {
 public:
  static constexpr uint8_t kType = 0x2B;
  ~Em2b() override;
  void Move() override;
  void SetPauseRun(int on) override;
  // The operations rooms call (slots 9 to 13).
  virtual void PlaceAndWalk(const Vec4* point, float yaw);
  virtual void ForceDown();
  virtual bool HasWeakPointProp();
  virtual bool ArenaCheck();
  virtual bool IsStaggered();

  int32_t stateTimer = 0, stateTimer2 = 0, pressCount = 0;
  float headTurn = 0.0f;
  ChainDesc chain{};
  Vec4 goal{};
  float turnToGoal = 0.0f, absTurnToGoal = 0.0f;
  Vec4 focus{};
  UnitRef<ModelObject> focusUnit;
  float turnToFocus = 0.0f, absTurnToFocus = 0.0f, focusDist2 = 0.0f;
  UnitRef<EnemyBase> lookTarget;
  float walkTurn = 0.0f;
  int32_t blendFrames = 0, walkFrame = 0;
  MotWork motion2{};
  MotionData walkMain{}, walkSide{};
  MotFrameTable walkMainKeys{}, walkSideKeys{};
  uint8_t walkBound = 0, walkSideBound = 0;  // 0 not yet bound this cycle, 1 bound, 2 absent
  uint8_t walkMainKeysSet = 0, walkSideKeysSet = 0, walkClass = 0, walkFirst = 0;
  UnitRef<ModelObject> swingObjects[EM2B_SWINGS];
  ObjSwingChain swingChains[EM2B_SWINGS]{};
  UnitRef<ModelObject> weakPointProp;
  UnitRef<ModelObject> bodyProps[EM2B_BODY_PROPS];
  UnitRef<ModelObject> ledgeObject;
  UnitRef<EnemyBase> heldPole, thrownPole, poleTarget, carriedProp;
  int32_t playerPoint = EM2B_NO_POINT, pickupPoint = EM2B_NO_POINT;  // EMI point numbers
  Vec4 grabOffset{};        // the pole pick-up's remaining offset to the grab point
  CamBlock camera{};
  int32_t flinchDamage = 0, pickupCooldown = 0, attackCooldown = 0, chargeCooldown = 0, midRangeWindow = 0;
  int32_t swingPoleTimer = 0;  // frames until the swung pole bursts
  uint8_t poleLetGo = 0;       // the swung pole stands where it was let go
  int32_t thrownPoleTimer = 0, partnerCooldown = 0, carryHp = 0, weakPointDamage = 0;
  uint32_t stuck = 0;
  int32_t huntTime = 0, huntCooldown = 0, carryTimer = 0;
  float fadeScale = 1.0f;
  uint8_t dustId = 0, bodyId = 0;
  uint8_t hitDone = 0, stride = 0, counterKey = 0;
  uint8_t effectBank = EM2B_BANK;
  uint8_t arenaMaterial[8] = {};  // room 0x224: the texture swap record (count, then index and slot)
  uint8_t arenaMaterialSet = 0;
  uint8_t pauseHeld = 0;  // this giant holds the world pause
  EmSharedHelper* shared = nullptr;
  Em2bPropMotion propMotions[EM2B_PROP_MOTIONS];  // slots 215 to 225
  Em2bDriven playerMotions, partnerMotions, poleMotions, playerLayerMotions;
  MotWork playerLayer{};  // the squeeze's second motion of the player
  // The routines the giant gives the player and the partner keep their counters here.
  int32_t playerCounter[2] = {}, partnerCounter = 0;
  uint8_t playerStepSeen = 0;
  uint32_t keptSound = 0, partnerSound = 0;
  float playerWeight = 0.0f;
  int32_t stabCounter = 0, stabLevel = 0;
  float stabFrame = -1.0f;
  Vec4 playerKeep{};      // the held player's place and yaw before the hand took him
  float playerKeepYaw = 0.0f;
  HitShape shapes[EM2B_SHAPES];
};

static_assert(sizeof(Em2b) <= ENEMY_UNIT_SIZE, "the giant fits the pool's slot");

// ---- The body, senses and intake (em2b.cpp) ---------------------------------------------------------

// The damage of a hit of the kind (before the weak point's doubling): 10 for kinds above 48, the table's
// otherwise, x 1.5 on the head, and a quarter + 1 for variants 1 and 3.
int Em2bDamageOf(const Em2b* unit, uint8_t kind, bool near, bool head);
// The hit effect numbers of a kind by where it struck (-1: none); `second` the one after it (-1 none).
struct Em2bHitEffects {
  int first = -1, second = -1;
  bool jitter = false;
};
Em2bHitEffects Em2bHitEffectOf(uint8_t kind, bool weakPoint, bool near);
// The pending hit taken (the intake of the per-frame move).
void Em2bDamageCheck(Em2b* unit);
// Every other live 0x2B unit with hit points and state bit 5.
bool Em2bCounts(const EnemyBase* other, const Em2b* self);
bool Em2bOtherActive(const Em2b* unit);
// Moves the giant 3000 from every other active giant nearer than that (the facing when both stand at
// one point).
void Em2bSeparate(Em2b* unit);
// The screen shake of a footfall or a blow at a point, by the camera's distance.
void Em2bShake(const Vec4& at);
// The target and focus of this frame.
void Em2bSelectTarget(Em2b* unit);
// Routine (1, sub-state, 0, 0).
void Em2bTo(Em2b* unit, uint8_t sub, uint8_t subStep = 0);
// Whether the playing motion plays mirrored; the play flags by the stride (the first when it is 1).
bool Em2bMirrored(const Em2b* unit);
uint32_t Em2bByStride(const Em2b* unit, uint32_t first, uint32_t other);
// Effect n of the type's bank on the giant (with an id and a group).
void Em2bEffect(Em2b* unit, int number, uint32_t effectId = 0, uint32_t group = 0);
void Em2bEffectAt(Em2b* unit, int number, const Vec4& at);
// The world place of a joint (the unit's own place without one), and the previous frame's.
Vec4 Em2bPartAt(Em2b* unit, int joint);
Vec4 Em2bPartPrev(Em2b* unit, int joint);
// The world place of a joint of any model (its own place without the joint).
Vec4 Em2bJointAt(ModelObject* model, int joint);
// A motion played by a prop or driven model from the giant's package (a missing one: one line, and
// the driven model's step reports the end).
const MotionData* Em2bPropMotionOf(Em2b* unit, uint32_t slot);
void Em2bPropPlay(Em2b* unit, ModelObject* prop, uint32_t slot, uint32_t flags, int start = 0);
// A motion of the package bound into the ring (null when absent: one line; the ring marks it missing),
// with its key table when asked (null keys: none wanted).
const MotionData* Em2bBind(Em2b* unit, Em2bDriven& ring, uint32_t motion, uint32_t keys, const MotFrameTable** keysOut);
void Em2bPlayOn(Em2b* unit, ModelObject* model, Em2bDriven& ring, uint32_t motion, uint32_t keys, uint32_t blend,
                uint32_t flags, int start = 0);
uint16_t Em2bStepOn(ModelObject* model, const Em2bDriven& ring);
// The weak-point prop removed with its effects, and made again playing motion 217 from a frame; the
// body props removed, and made again.
void Em2bRemoveWeakPoint(Em2b* unit);
void Em2bMakeWeakPoint(Em2b* unit, int start);
void Em2bSetBodyProps(Em2b* unit, bool make);
// The player unit and whether he is free to be hit (hit points, no pending hit or no-hit time).
EnemyBase* Em2bPlayer();
bool Em2bPlayerFree();
// Whether the player is held, hit or down (what makes the giant wait).
bool Em2bPlayerBusy();
// The world pause of the squeeze and the counter-attack (status flags 35 and 70, the player and the
// giant running through it) on or off; off is safe to call at any time.
void Em2bWorldPause(Em2b* unit, bool on);
// The kill's bookkeeping: hit points 0, the kill recorded, the drop registered and counted, state
// bit 5 cleared; background collision off when asked; routine (3, die, 0, 0).
void Em2bDie(Em2b* unit, uint8_t die, bool collisionOff);

Em2b* Em2bConstruct(void* slot);
int Em2bCreate(void* slot);
int Em2bProlog(int argument, ModuleRecord* record);
void Em2bRegister();
