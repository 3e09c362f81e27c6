// Enemy type 0x31, module "rel\em31.rel": the two-unit boss of room 0x332. Variant 0 is the walker, a
// huge four-legged body with four lidded eyes, two swinging chains and four props at its joints 74 to
// 77; it walks, rears, turns, crosses between the room's two halves, charges, swipes, sweeps and grabs
// the player through its rider. Variant 1 is the rider, glued to the walker's joint 1: it holds the
// pair's hit points (every hit on the walker is taken from it, the walker's copy its own), opens and
// shuts its one weak point (joint 11), cries, lashes, strikes and throws kind-31 objects, the walker
// driving most of its states. The pair never dies by itself: the room watches it through the ten
// operations of slots 9 to 18 and sends it into its stun, its death or a new start.
//
// Its package: 3 the walker's body, 4 its second model, 5 and 6 the markers' model and the textures of
// all (6), 7 the rider's body, 8 the effect data (bank 41), 9 to 116 and 127 to 131 the motions and key
// tables (some played on the player), 117 to 120 the props' model, textures and two motions, 121 to 126
// the thrown object's model, textures and motions, 132 and 133 the object held in the finishing
// sequence.
//
// Files: em31.cpp the body, set-up, step and the room's operations; em31_eyes.cpp the eyes, markers,
// damage intake and hit effects; em31_walk.cpp the walker's movement and decisions; em31_attack.cpp the
// strikes, the charge, swipe and sweep, the props and footfalls; em31_grab.cpp the grabs, the player's
// routines and the two cameras; em31_rider.cpp the rider's states; em31_room.cpp the damage and die
// states.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/chain/chain.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/motion/motion_data.h"

struct ModuleRecord;

enum : uint8_t { EM31_WALKER = 0, EM31_RIDER = 1 };

// Move sub-states (main routine 1): 0 to 16 the walker's, 17 to 34 the rider's.
enum : uint8_t {
  EM31_AWAKEN = 0, EM31_WATCH = 1, EM31_WALK = 2, EM31_HEAVY_WALK = 3, EM31_TURN = 4, EM31_REAR = 5,
  EM31_LOWER = 6, EM31_CROSS = 7, EM31_CHARGE = 8, EM31_SWIPE = 9, EM31_SWEEP = 10, EM31_REACH_LOW = 11,
  EM31_HOLD_LOW = 12, EM31_REACH_HIGH = 13, EM31_HOLD_HIGH = 14, EM31_STRIKE_STANCE = 15,
  EM31_STRIKE_STANCE_NEAR = 16,
  EM31_RIDER_WAIT = 17, EM31_RIDER_IDLE = 18, EM31_RIDER_REAR = 19, EM31_RIDER_LOWER = 20, EM31_RIDER_CHARGE = 21,
  EM31_RIDER_SWIPE = 22, EM31_RIDER_STRIKE = 23, EM31_RIDER_LASH = 24, EM31_RIDER_REACH_LOW = 25,
  EM31_RIDER_HOLD_LOW = 26, EM31_RIDER_REACH_HIGH = 27, EM31_RIDER_HOLD_HIGH = 28, EM31_RIDER_THROW = 29,
  EM31_RIDER_DROP = 30, EM31_RIDER_STUNNED = 31, EM31_RIDER_WRITHE = 32, EM31_RIDER_FINISH = 33, EM31_RIDER_DIE = 34,
  EM31_MOVE_STATES = 35,
};
// Damage sub-states (main routine 2) and the die sub-state (main routine 3).
enum : uint8_t { EM31_FLINCH = 0, EM31_STUNNED = 1, EM31_RECOIL = 2, EM31_FINISH = 3, EM31_DAMAGE_STATES = 4 };
enum : uint8_t { EM31_DIE = 0, EM31_DIE_STATES = 1 };

// The flag word (typeFlags). The frame bits are cleared at the start of every Move (the weak-point
// bit 0x100 before the intake); the others stay.
enum : uint32_t {
  EM31_DETOUR = 0x1,                        // the route to the player needs a detour
  EM31_DAMAGED = EM_TYPE_STATUS_DAMAGED,    // in a damage or die routine
  EM31_BUSY = 0x10,                         // no stagger from eye hits
  EM31_NEAR_PROPS = 0x20,                   // the player near the props
  EM31_REARED = 0x40,
  EM31_HOLDING = 0x80,                      // holding or charging: no stagger either
  EM31_WEAK_HIT = 0x100,                    // rider: its weak point was hit this frame
  EM31_CHAIN_B_STILL = 0x200,
  EM31_HIT_PLAYER = 0x400,                  // an attack of this frame hit the player
  EM31_DYING = 0x800,                       // the death with its effects
  EM31_STUNNED_BEFORE = 0x1000,             // later staggering hits stun at once
  EM31_WEAK_HIT_SINCE = 0x2000,             // rider: its weak point was hit since the last stagger
  EM31_STAGGER_HIT = 0x4000,                // a staggering hit since the last stun began (slot 9)
  EM31_HEAVY_STEPS = 0x8000,
  EM31_FRAME_BITS = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x80 | 0x200 | 0x400 | 0x8000,
};
// The placement flag word's start signal, and the state bits the type sets.
enum : uint32_t { EM31_PLACE_START = 0x1 };
enum : uint32_t { EM31_BIT_ACTIVE = 5, EM31_BIT_DEAD = 8 };
// The motion's event bits.
enum : uint8_t {
  EM31_EV1 = 0x1, EM31_EV2 = 0x2, EM31_EV4 = 0x4, EM31_EV_FOOT_A = 0x10, EM31_EV_FOOT_B = 0x20, EM31_EV_FOOT_C = 0x40,
  EM31_EV_FOOT_D = 0x80,
};
enum : int { EM31_BANK = 41, EM31_EYES = 4, EM31_PROPS = 4, EM31_ATTACKS = 8, EM31_WALKER_SHAPES = 30, EM31_RIDER_SHAPES = 27 };
enum : uint16_t { EM31_ROOM = 0x332 };
// The status flags it reads and raises: the markers' show and the player held.
enum : uint32_t { EM31_STAT_MARKERS = 37, EM31_STAT_HELD = 48 };
// The room's two halves: the line between them and their floors.
constexpr float EM31_HALF_LINE = -44000.0f, EM31_WEST_FLOOR = 17361.0f, EM31_EAST_FLOOR = 15861.0f;
// The play flag of the motions that drive the event camera (the motion service does not read it; the
// camera record is filled from the motion's channels either way), with root motion.
enum : uint16_t { EM31_PLAY_CAMERA_BIT = 0x200, EM31_PLAY_CAMERA = EM31_PLAY_CAMERA_BIT | MOT_PLAY_ROOT_MOTION };
extern const char EM31_MODULE_FILE[];
extern const EmAttackParam Em31Attacks[EM31_ATTACKS];
enum : int { EM31_MIRROR_ENTRIES = 120 };
extern const EmMirrorTable<EM31_MIRROR_ENTRIES> Em31WalkerMirror, Em31RiderMirror;

// One of the walker's four eyes.
enum : uint8_t {
  EM31_EYE_OPENING = 0, EM31_EYE_OPEN = 1, EM31_EYE_SHUTTING = 2, EM31_EYE_SHUT = 3, EM31_EYE_DESTROYED = 4,
  EM31_EYE_WITHERED = 5,
};
struct Em31Eye {
  uint8_t state = EM31_EYE_OPEN;
  uint8_t shut = 0;      // 1 while the lid covers the eye
  uint8_t lidJoint = 0;
  uint8_t eyeJoint = 0;  // the joint of the eye's hit shape
  int32_t timer = 0;
  float lidAngle = 0.0f, openDepth = 0.0f, shutDepth = 0.0f;
  int32_t hitsLeft = 0;
  UnitRef<ModelObject> marker;
  // The lid's eased rotation, the eyeball's eased depth and scale, and its look (yaw, pitch).
  float lid = 0.0f, depth = 0.0f, scale = 1.0f, yaw = 0.0f, pitch = 0.0f;
  HitShape* shape = nullptr;  // the walker's shape on the eyeball
};

class Em31 : public EmType {
 public:
  static constexpr uint8_t kType = 0x31;
  void Move() override;

  // The room's operations (slots 9 to 18).
  virtual int WasEyeHit();
  virtual int Stagger();
  virtual int StaggerAfterCut();
  virtual int Recoil(const Vec4* point);
  virtual int Die();
  virtual int DieAtStep2();
  virtual int DieAtStep4();
  virtual void Restart();
  virtual int IsRiderBelowHalf();
  virtual int PlaceAtEntry(int which);

  float targetYaw = 0.0f, targetYawAbs = 0.0f, turnYaw = 0.0f, turnYawAbs = 0.0f;
  Vec4 routePoint{}, moveTarget{};
  UnitRef<Em31> walker;  // rider: the walker it found
  UnitRef<Em31> rider;   // walker: the rider that found it
  UnitRef<ModelObject> props[EM31_PROPS];
  UnitRef<ModelObject> carriedObject;  // rider: the kind-31 object it is about to throw
  UnitRef<ModelObject> riderMarker;    // rider: its weak point's marker
  UnitRef<ModelObject> finishObject;   // walker: the object of the finishing sequence
  ChainDesc chainA{}, chainB{};
  uint8_t chainsReady = 0;
  CamBlock camera{};
  Vec4 chargeTarget{}, chargeRun{};
  uint8_t effectId = 0;
  int32_t attackCooldown = 0, raiseCooldown = 0, stunTimer = 0, decisionCooldown = 0, weakPointDamage = 0;
  int32_t stateCount = 0;   // the states' own counts (the wait, the strides, the hold's and the death's frames)
  int32_t playerCount = 0;  // the dodge's count on the player
  uint32_t loopSound = 0, breathSound = 0;
  int16_t breathTimer = 0, propSoundTimer = 0, flashTimer = 0;
  Em31Eye eyes[EM31_EYES];
  uint8_t attackLanded = 0, dodgeUsed = 0, riderActive = 0, crossCount = 0, riderBlend = 0, staggerEye = 0;
  uint8_t crossSide = 0;     // the side of the crossing's walk
  uint8_t idleMotion = 0;    // rider: the idle's look (0 plain, 1 reared, 2 eyeless)
  uint8_t finishReported = 0;
  MotCameraRecord* motionCamera = nullptr;  // the motion work's camera record (none when memory ran out)
  MotionData propMotions[2] = {};  // the props' motions 119 and 120
  HitShape shapes[EM31_WALKER_SHAPES - 1] = {};
};

// ---- The body (em31.cpp) ----------------------------------------------------------------------------

EnemyBase* Em31Player();
bool Em31Coin10(int below);  // a random byte mod 10 below the value
uint8_t Em31Rank();
// The rider's state set from outside: only its states 17 to 34, and only on a live rider.
void Em31RiderTo(Em31* rider, uint8_t sub, uint8_t argument = 0, uint8_t step = 0);
// The walker's command to its rider (nothing without one).
void Em31Command(Em31* walker, uint8_t sub, uint8_t argument = 0);
Em31* Em31RiderOf(const Em31* walker);
Em31* Em31WalkerOf(const Em31* rider);
// The world position of a joint (the unit's position without it), and a point in the joint's frame.
inline Vec4 Em31Joint(Em31* unit, int joint) { return EmTypeJoint(unit, joint); }
inline Vec4 Em31JointPoint(Em31* unit, int joint, float x, float y, float z) {
  return EmTypeJointPoint(unit, joint, x, y, z);
}
// Effect (41, n) on the unit (id 1 and its group with `grouped`), in the world at a point.
void Em31Effect(Em31* unit, int number, ModelObject* on = nullptr, bool grouped = false);
void Em31EffectAt(Em31* unit, int number, const Vec4& at);
// Every effect of the unit's id 1 in its group ended (instances, particles, effect objects).
void Em31KillEffects(Em31* unit);
bool Em31Mirrored(const Em31* unit);
// The rider's weak point open (joint-11 shape on, joint-12 shape off) or closed.
void Em31WeakPoint(Em31* rider, bool open);
bool Em31WeakPointOpen(const Em31* rider);
// Every part's scale back to 1.
void Em31ResetScales(Em31* unit);
// The model put at a point with a yaw (its parts with it, the previous position the same point).
void Em31PlaceAt(Em31* unit, const Vec4& at, float yaw);
// The attack cooldown of the rank: 60, 90 below rank 4, 120 below 2, 30 above 6, 0 above 9.
void Em31AttackCooldownByRank(Em31* walker);
int32_t Em31WatchWaitByRank(bool redraw);

// ---- Eyes, markers and the damage intake (em31_eyes.cpp) --------------------------------------------------

void Em31EyeSetup(Em31* walker);
void Em31EyeStep(Em31* walker);
bool Em31EyeTakeHit(Em31* walker, bool consume);
// The eye whose eyeball shape took the last hit (-1 none: no shape or a foreign one).
int Em31HitEye(const Em31* walker);
void Em31MarkerSetup(Em31* unit);
void Em31MarkerStep(Em31* unit);
int Em31HitDamage(Em31* unit);
void Em31WalkerTakeHits(Em31* walker);
void Em31RiderTakeHits(Em31* rider);
// The eye timer's open phase by rank (state 0's draw).
int32_t Em31EyeOpenTime(uint8_t rank, uint32_t r);

// ---- Movement and decisions (em31_walk.cpp) --------------------------------------------------------------

bool Em31PlayerAcross(const Vec4& walker, const Vec4& player, bool strict = false);
bool Em31PlayerOnPerch(const Vec4& player);
// The floor place and yaw before a grab or the finishing sequence.
void Em31SnapToFloor(Em31* unit, bool facePlayer);
bool Em31ChooseAttack(Em31* walker);
bool Em31ChargeCheck(Em31* walker);
bool Em31LeapCheck(Em31* walker);
bool Em31ObjectAhead(Em31* walker);
int Em31ObjectBeside(Em31* walker);
bool Em31RearTest(const Em31* walker);
// The decision states' tail: charge, leap or the crossing.
void Em31DecisionTail(Em31* walker);
void Em31Awaken(Em31* walker);
void Em31Watch(Em31* walker);
void Em31Walk(Em31* walker);
void Em31HeavyWalk(Em31* walker);
void Em31Turn(Em31* walker);
void Em31Rear(Em31* walker);
void Em31Lower(Em31* walker);
void Em31Cross(Em31* walker);
void Em31StrikeStance(Em31* walker);
void Em31StrikeStanceNear(Em31* walker);

// ---- Attacks, props and footfalls (em31_attack.cpp) -----------------------------------------------------

// One test of attack record `kind` against the player (the partner left out) with the leave-1 rule.
bool Em31Lands(int kind, const Vec4& point, const Vec4& origin);
int Em31StrikePlayer(Em31* unit, const Vec4& point, const Vec4& origin, int kind);
void Em31KnockObjects(Em31* unit, const Vec4& point);
void Em31Decapitate(Em31* unit);
void Em31ShakeAndRumble();
void Em31Charge(Em31* walker);
void Em31Swipe(Em31* walker);
void Em31Sweep(Em31* walker);
void Em31PropsCreate(Em31* walker);
void Em31PropsNear(Em31* walker);
void Em31PropsStep(Em31* walker);
void Em31PropsDetach(Em31* walker);
void Em31Footfalls(Em31* unit);
// The footfall strikes of the walks (events 1 and 2 at the feet of joints 7 and 13).
void Em31FootStrikes(Em31* walker);

// ---- Grabs, the player's routines and the cameras (em31_grab.cpp) --------------------------------------

void Em31CatchCheckLow(Em31* walker);
void Em31CatchCheckHigh(Em31* walker);
void Em31ReachLow(Em31* walker);
void Em31ReachHigh(Em31* walker);
void Em31HoldLow(Em31* walker);
void Em31HoldHigh(Em31* walker);
void Em31PlayerHeldLow(EnemyBase* player);
void Em31PlayerHeldHigh(EnemyBase* player);
void Em31PlayerKnockdown(EnemyBase* player);
void Em31PlayerDodge(EnemyBase* player);
void Em31PlayerFinish(EnemyBase* player);
void Em31DodgePrompt(void* walker, int32_t value);
void Em31FinishPrompt(void* walker, int32_t value);
// The player handed a routine of the unit with the argument byte.
void Em31HandPlayer(Em31* unit, EmRoutine routine, uint8_t argument = 0);
// The finishing sequence's object released (when there is one).
void Em31ReleaseFinishObject(Em31* walker);

// ---- The rider (em31_rider.cpp) ---------------------------------------------------------------------------

void Em31FindWalker(Em31* rider);
void Em31RiderAttach(Em31* rider);
void Em31RiderCry(Em31* rider, int index, int16_t delay);
void Em31RiderBreath(Em31* rider);
void Em31RiderCryCut(Em31* rider);
// The carried object dropped (slots 124 and 126).
void Em31RiderDropCarried(Em31* rider);
void Em31RiderState(Em31* rider);

// ---- Damage and death (em31_room.cpp) -------------------------------------------------------------------

void Em31RunDamage(Em31* walker);
void Em31RunDie(Em31* walker);
// The crossing or the walk after a damage state.
void Em31AfterDamage(Em31* walker);

// ---- The move table (em31.cpp) -------------------------------------------------------------------------

void Em31RunMove(Em31* unit);

Em31* Em31Construct(void* slot);
int Em31Create(void* slot);
int Em31Prolog(int argument, ModuleRecord* record);
void Em31Register();
