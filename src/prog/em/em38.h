// Enemy type 0x38, module "rel\em38.rel": one very large creature built from five units of the character
// pool, told apart by their variant. Variant 0 is the main body, the head: it leans toward the player,
// bites and swallows him, rears to call its arms, strikes with its head while they are down, and is
// stunned through its eye (joint 58, with a lid layer of its own and a separate eye object). Variants 1
// (mirrored) and 2 are the arms: they sweep, reach low or high, slam and throw the player, offering
// him a counter or a dodge; an arm beaten to 1 HP lies down until the mount revives it. Variant 3 is
// the core on the body's head: its death kills the whole creature. Variant 4 is the mount at the world
// origin: two spinning joint pairs, one per arm, revive beaten arms and can knock an active one out,
// and it sends idle units of type 0x25 into the room. A variant above 4 counts as the body.
//
// The units find each other by themselves (the link scan of every frame) and from then on read and
// drive each other's states. A released partner drops out of the links and the next one of its variant
// is taken.
//
// Its package: 3 to 6 the models of the body, the arms, the core and the mount, 7 the textures of all,
// 8 and 9 the body's second model, 10 the effect data (bank 46), 11 to 79 the motions and key tables
// (69 to 78 played on the player), 80 and 81 the eye object's model and textures.
//
// Files: em38.cpp the set-up, the step, the links, the damage intake, the hit effects and the blended
// motion; em38_body.cpp the body's states, the eye and its lid; em38_arms.cpp the arms' states and the
// prompts; em38_core.cpp the core, the mount's spin records and its command; em38_player.cpp the
// routines run on the player and the close camera.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion_data.h"

class EmSoundHelper;
struct ModuleRecord;

// The units by variant (also the index of each in the links).
enum : uint8_t { EM38_BODY = 0, EM38_ARM_MIRRORED = 1, EM38_ARM = 2, EM38_CORE = 3, EM38_MOUNT = 4, EM38_UNITS = 5 };

// Move sub-states (main routine 1): 0 to 4 the body's, 5 to 13 the arms', 14 and 15 the core's, 16 the
// mount's.
enum : uint8_t {
  EM38_BODY_IDLE = 0, EM38_BODY_ROAR = 1, EM38_BODY_HEAD_STRIKE = 2, EM38_BODY_BITE = 3, EM38_BODY_SWALLOW = 4,
  EM38_ARM_IDLE = 5, EM38_ARM_DOWN = 6, EM38_ARM_REVIVE = 7, EM38_ARM_KNOCKED_OUT = 8, EM38_ARM_SWEEP = 9,
  EM38_ARM_REACH_LOW = 10, EM38_ARM_REACH_HIGH = 11, EM38_ARM_SLAM = 12, EM38_ARM_THROW = 13,
  EM38_CORE_IDLE = 14, EM38_CORE_ALARM = 15, EM38_MOUNT_IDLE = 16, EM38_MOVE_STATES = 17,
};
// Damage sub-states (main routine 2) and die sub-states (main routine 3).
enum : uint8_t { EM38_BODY_STUNNED = 0, EM38_CORE_HURT = 1, EM38_DAMAGE_STATES = 2 };
enum : uint8_t { EM38_BODY_DIE = 0, EM38_CORE_DIE = 1, EM38_DIE_STATES = 2 };

// The own state bits (typeFlags). Every Move clears all but EM38_ARM_UP, EM38_EYE_OPENED and the bits
// above EM38_LID_CLOSED.
enum : uint32_t {
  EM38_BLOCKED = 0x1,                      // the way to the target is blocked
  EM38_PARTNER_TARGET = 0x4,               // the partner is the target (never: the target is the player)
  EM38_DAMAGED = EM_TYPE_STATUS_DAMAGED,   // in the damage or die routine
  EM38_BUSY = 0x10,                        // hits only cost hit points
  EM38_ROARING = 0x20,                     // the body rears in its roar
  EM38_ARM_UP = 0x40,                      // an arm is up and active
  EM38_BITING = 0x80,
  EM38_EYE_OPENED = 0x100,                 // the eye has been opened once
  EM38_LID_CLOSED = 0x200,                 // the lid is in its closed loop: the core takes no hits
  EM38_FRAME_BITS = 0x3FF & ~(EM38_ARM_UP | EM38_EYE_OPENED),
};
// The state bit the body and the core carry while they fight.
enum : uint32_t { EM38_BIT_ACTIVE = 5 };
// The lid layer's states.
enum : uint8_t {
  EM38_LID_START_CLOSED = 0, EM38_LID_CLOSED_LOOP = 1, EM38_LID_START_OPENING = 2, EM38_LID_OPENING = 3,
  EM38_LID_START_OPEN = 4, EM38_LID_OPEN_LOOP = 5, EM38_LID_START_CLOSING = 6, EM38_LID_CLOSING = 7,
  EM38_LID_START_DEAD = 8, EM38_LID_DEAD = 9, EM38_LID_START_FIRST = 10, EM38_LID_OPENING_FIRST = 11,
};
enum : int { EM38_BANK = 46, EM38_ATTACKS = 5 };
enum : int { EM38_ATTACK_SWEEP = 0, EM38_ATTACK_GRAB = 1, EM38_ATTACK_SLAM = 2, EM38_ATTACK_BITE = 3, EM38_ATTACK_HEAD = 4 };
// The joints: the body's eye (its shape stores 59), its face (31) and its crown (4) the core rides on.
enum : int { EM38_EYE_JOINT = 58, EM38_FACE_JOINT = 31, EM38_CROWN_JOINT = 4 };
// The status flags it reads: the eye object's show (also the core's volume) and the player taken.
enum : uint32_t { EM38_STAT_SHOW = 37, EM38_STAT_TAKEN = 48 };
// The units' volume flags: 4 as set up; the core's 0x80 while the show flag is raised.
enum : uint8_t { EM38_VOLUME_PLAIN = 0x4, EM38_VOLUME_SHOWN = 0x80 };
// The most hit shapes of a unit (the body's).
enum : int { EM38_MAX_SHAPES = 27, EM38_SPINS = 2 };
extern const char EM38_MODULE_FILE[];
extern const EmAttackParam Em38Attacks[EM38_ATTACKS];

// One of the mount's two spin records (record 0 for the mirrored arm, 1 for the other).
enum : uint8_t {
  EM38_SPIN_START_WAIT = 0, EM38_SPIN_WAIT = 1, EM38_SPIN_START_WIND = 2, EM38_SPIN_WIND = 3,
  EM38_SPIN_START_COAST = 4, EM38_SPIN_COAST = 5, EM38_SPIN_START_UNWIND = 6, EM38_SPIN_UNWIND = 7,
};
struct Em38Spin {
  uint8_t state = EM38_SPIN_START_COAST;
  uint8_t jointA = 0, jointB = 0;
  uint16_t waitTimer = 600, stepTimer = 0;
  int16_t stepCount = 0;  // 0 to 359
  int16_t hitPoints = 200;
  uint16_t effectTimer = 0;
  float wobble = 0.0f, angle = 0.0f, speed = 0.0f;
};

class Em38 : public EmType {
 public:
  static constexpr uint8_t kType = 0x38;
  void Move() override;
  // 1 for a body in its stun (damage routine 2, sub-state 0).
  virtual int IsBodyStunned();

  // The partners by variant (the unit's own entry stays empty).
  UnitRef<Em38> links[EM38_UNITS];
  // The targeting: the next route point toward the player and the yaw step to it.
  Vec4 routePoint{};
  float targetYaw = 0.0f, targetYawAbs = 0.0f;
  int32_t attackPause = 270, mountTimer = 240, eyeDamage = 0;
  EmSoundHelper* voice = nullptr;
  int32_t voicePause = 0;
  uint16_t firstVoiceDelay = 10, ambientTimer = 0;
  float eyePitch = 0.0f, eyeYaw = 0.0f;
  UnitRef<ModelObject> eyeObject;
  uint8_t lidState = EM38_LID_START_CLOSING;
  int32_t lidOpenTime = 0;
  uint8_t attackLanded = 0, counterTaken = 0;
  uint8_t effectGroupArm = 0, effectGroupBody = 0;
  // The blended motion: the base on the main motion, the side (right while the weight is above 0, else
  // left) on the second, whose layer weight is |blendWeight| / 256.
  float blendWeight = 0.0f;
  int32_t blendFrames = 0, blendFrame = 0;
  uint32_t blendFlags = 0;
  MotionData blendRight{}, blendLeft{};
  MotWork motion2{};
  // The lid layer (body).
  MotWork lidMotion{};
  MotionData lidData{};
  int32_t counter = 0, timer = 0, coin = 0;
  Em38Spin spins[EM38_SPINS];
  // The dodge's close camera, and the counts of the routine this unit runs on the player.
  CamBlock camera{};
  int32_t holdFrames = 0, turnActive = 0, closeCamera = 0;
  HitShape shapes[EM38_MAX_SHAPES - 1] = {};
};

// ---- The body of the module (em38.cpp) -----------------------------------------------------------------

// The unit's part in the creature (its variant; above 4 the body).
uint8_t Em38Role(const Em38* unit);
Em38* Em38Link(const Em38* unit, uint8_t role);
// The link scan: every other live unit of the type fills the empty link of its variant.
void Em38LinkScan(Em38* unit);
uint8_t Em38Rank();
bool Em38Coin10(int below);  // a random byte mod 10 below the value
// Voice n of the room's enemy sound object on the unit (nothing without one).
void Em38Voice(Em38* unit, int index);
// Voice n on the core when it is linked (the pause starts at 180).
void Em38CoreVoice(Em38* unit, int index);
// Enemy sound n at the unit's joint (the unit's position without it).
void Em38SoundAt(Em38* unit, int index, int joint);
// Effect (46, n) on the unit grouped with id 1 and the group; or plain on a model (null: no owner and no
// position, tagged by the unit).
void Em38Effect(Em38* unit, int number, uint8_t group);
void Em38EffectPlain(Em38* unit, int number, ModelObject* on);
void Em38KillEffects(Em38* unit, uint8_t group);
// The attack of record n from a joint (its position now and in the previous frame), the partner left
// out: bit 0 the player was hit.
bool Em38Strike(Em38* unit, int record, int joint);
void Em38ShakeAndRumble();
// The joints first to last tested in turn with record n until one lands on the player (every hit shakes
// the screen and rumbles the pad); true when one did.
bool Em38StrikeJoints(Em38* unit, int record, int first, int last);
// A blow that knocks the player down: landed, his face, and the knock-down run on him under the unit.
void Em38KnockDown(Em38* unit);
// The world position of a joint.
inline Vec4 Em38Joint(Em38* unit, int joint) { return EmTypeJoint(unit, joint); }
// The yaw step from a joint to the player (limit pi): 0 without a player.
float Em38YawToPlayer(Em38* unit, int joint);
// The lean target: the step clamped to +-40 degrees, scaled to +-255.
float Em38LeanTarget(float step);

// The blended motion: its base (and key table), right and left side motions started with the blend
// frames and flags at frame 0; each frame both restart at the frame, then the motion steps (MotUpdate).
// The step's status; the end of the base motion (or of a loop) also when the frame wraps.
void Em38BlendStart(Em38* unit, uint32_t base, uint32_t keys, uint32_t left, uint32_t right, uint32_t flags,
                    int32_t blendFrames);
bool Em38Blended(Em38* unit);
// The arms' play flags: the mirror bit for the mirrored arm.
uint32_t Em38ArmFlags(const Em38* arm, uint32_t flags);

// The damage intake (before the routine while the main routine is not 0) and the hit effects.
void Em38TakeHit(Em38* unit);

// ---- The body (em38_body.cpp) -----------------------------------------------------------------------------

void Em38BodyIdle(Em38* body);
void Em38BodyRoar(Em38* body);
void Em38BodyHeadStrike(Em38* body);
void Em38BodyBiteCheck(Em38* body);
void Em38BodyBite(Em38* body);
void Em38BodySwallow(Em38* body);
void Em38BodyStunned(Em38* body);
void Em38BodyDie(Em38* body);
void Em38EyeTrack(Em38* body);
void Em38EyeLid(Em38* body);
void Em38EyeObjectSetup(Em38* body);
void Em38EyeObjectShow(Em38* body);

// ---- The arms (em38_arms.cpp) -----------------------------------------------------------------------------

void Em38ArmIdle(Em38* arm);
void Em38ArmDown(Em38* arm);
void Em38ArmRevive(Em38* arm);
void Em38ArmKnockedOut(Em38* arm);
void Em38ArmSweep(Em38* arm);
void Em38ArmGrabCheck(Em38* arm);
void Em38ArmReachLow(Em38* arm);
void Em38ArmReachHigh(Em38* arm);
void Em38ArmSlam(Em38* arm);
void Em38ArmThrow(Em38* arm);
// 270 frames before the next attack, 330 below rank 3, 210 above rank 7.
void Em38SetAttackPause(Em38* arm);
// The prompt offers of an attack by rank (0 the sweep, 1 the low reach, 2 the high reach).
int32_t Em38PromptOffers(int attack);
void Em38PromptCounterA(void* arm, int32_t value);
void Em38PromptCounterB(void* arm, int32_t value);
void Em38PromptDodge(void* arm, int32_t value);

// ---- The core and the mount (em38_core.cpp) ------------------------------------------------------------

void Em38CoreIdle(Em38* core);
void Em38CoreAlarm(Em38* core);
void Em38CoreHurt(Em38* core);
void Em38CoreDie(Em38* core);
void Em38MountIdle(Em38* mount);
void Em38MountInit(Em38* mount);
void Em38MountSpin(Em38* mount);
void Em38MountCommand(Em38* mount);
// The arm of a spin record (0 the mirrored one), null for none.
Em38* Em38SpinArm(Em38* mount, int record);

// ---- The player's routines (em38_player.cpp) -----------------------------------------------------------

void Em38PlSwallowed(EnemyBase* player);
void Em38PlThrown(EnemyBase* player);
void Em38PlKnockedDown(EnemyBase* player);
void Em38PlCounterA(EnemyBase* player);
void Em38PlCounterB(EnemyBase* player);
void Em38PlDodge(EnemyBase* player);
// The player handed a routine of the unit.
void Em38HandPlayer(Em38* unit, EmRoutine routine);

Em38* Em38Construct(void* slot);
int Em38Create(void* slot);
int Em38Prolog(int argument, ModuleRecord* record);
void Em38Register();
