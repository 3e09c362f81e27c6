// Enemy type 0x3F, module "rel\em3f.rel": a large two-armed enemy of a two-level arena. It senses the
// player along the routes and by sight from its head, rests and grows an aggression gauge that picks
// its attacks by distance, offers timed prompts in its attacks, grabs the player, fires a ray volley,
// takes damage scaled by the shot's distance with a flinch gauge and a stagger gauge, and dies through a
// handshake with room 0x51d (outside that room it sets its die-go byte itself).
//
// Body (em3f_body.cpp): the class, init, Move, senses, the state table, the rest and aggression, the
// decisions, the damage intake and states, the death. Attacks (em3f_attacks.cpp): the attack states, the
// prompts and the ray. Grabs (em3f_grabs.cpp): the grab states, the prompt callbacks and the routines
// it installs on the player.
//
// Its package: 7 the body's mesh, 4 its textures, 8 to 10 further model data, 3 the effect data (bank
// 52); motion n is entry n; 96 and 97 the knife's textures and mesh.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/chain/chain_presets.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/world/objects/unit_refs.h"

struct ModuleRecord;

enum : int { EM3F_STATES = 38, EM3F_CUES = 8, EM3F_SHAPES = 10 };
enum : uint16_t { EM3F_ROOM = 0x51D };
enum : int { EM3F_BANK = 52, EM3F_SOUND_BANK = 0x3F };

// The states (main routine, sub-state): 0 to 27 move (1, n), 28 to 36 damage (2, n - 28), 37 die (3, 0).
enum : int16_t {
  EM3F_INTRO = 0, EM3F_IDLE = 1, EM3F_REST = 2, EM3F_WALK_SLOW = 3, EM3F_WALK = 4, EM3F_STEP_BACK = 5,
  EM3F_RUSH = 6, EM3F_TURN = 7, EM3F_CLIMB_OVER = 8, EM3F_DROP = 9, EM3F_CLIMB_UP = 10, EM3F_BEAM_SWEEP = 11,
  EM3F_SLAM = 12, EM3F_ARM_BEAM = 13, EM3F_CORRIDOR_UP = 14, EM3F_CORRIDOR_DOWN = 15, EM3F_CATCH = 16,
  EM3F_VOLLEY = 17, EM3F_TURN_STRIKE = 18, EM3F_HOOK = 19, EM3F_GRAB = 20, EM3F_THROW = 21, EM3F_KILL_GRAB = 22,
  EM3F_REACH = 23, EM3F_MASH = 24, EM3F_ESCAPE = 25, EM3F_MASH_KILL = 26, EM3F_RECOIL = 27, EM3F_FLINCH_A = 28,
  EM3F_FLINCH_B = 29, EM3F_FLINCH_C = 30, EM3F_FLINCH_D = 31, EM3F_SHUDDER_A = 32, EM3F_SHUDDER_B = 33,
  EM3F_STAGGER = 34, EM3F_WEAK_HIT = 35, EM3F_COUNTERED = 36, EM3F_DIE = 37,
};
// Em3fSetState's flags: 1 enter even the current state, 2 keep the vulnerable window and the repeat
// count, 4 count a repeat.
enum : int { EM3F_SET_FORCE = 1, EM3F_SET_KEEP = 2, EM3F_SET_REPEAT = 4 };

// The state bits; the per-frame ones are cleared at the start of every frame.
enum : uint32_t {
  EM3F_CLEAR_WAY = 0x1, EM3F_REDUCED_MASK = 0x10, EM3F_TWIST = 0x100, EM3F_BEND = 0x200, EM3F_BEND_HOLD = 0x400,
  EM3F_IN_DAMAGE = 0x1000, EM3F_IMMUNE = 0x10000, EM3F_FRONT = 0x100000, EM3F_SIGHT = 0x800000,
  EM3F_REACH_BLOCKED = 0x8000000, EM3F_ARM_WINDOW = 0x10000000, EM3F_VULNERABLE = 0x20000000,
  EM3F_COUNTER_WINDOW = 0x40000000, EM3F_EXPOSED = 0x80000000,
  EM3F_PER_FRAME = 0x1 | 0x10 | 0x100 | 0x200 | 0x400 | 0x1000 | 0x10000 | 0x100000 | 0x800000 | 0x8000000,
};

struct Em3fCue {
  uint32_t motion = 0;  // the slot playing when it was added
  uint8_t sound = 0, flags = 0, done = 0, slot = 0;
  float frame = 0.0f;
};

class Em3f : public EmType {
 public:
  static constexpr uint8_t kType = 0x3F;
  void Move() override;
  ~Em3f() override;

  uint32_t bits = 0;
  Vec4 moveTarget{};
  float targetYaw = 0.0f, targetYawAbs = 0.0f, routeDist = 0.0f, distance = 0.0f, heightDiff = 0.0f;
  float headYaw = 0.0f, headYawAbs = 0.0f, twist = 0.0f, bend = 0.0f, aim = 0.0f;
  float windowStart = 0.0f, windowEnd = 0.0f;
  UnitRef<ModelObject> arms[2];
  Vec4 turnTarget{};
  float turnRate = 0.0f, turnFrames = 0.0f;
  float counter = 0.0f, aggression = 0.0f, rest = 0.0f, rayDelay = 0.0f, staggerGauge = 0.0f, flinchGauge = 0.0f;
  float hpRatio = 1.0f, speed = 0.0f, countdown = 0.0f;
  int16_t state = -1, previous = -2, before = -3;
  int16_t distanceClass = 4, routeClass = 4, rayCounter = 0, volley = 0;
  uint8_t promptSide = 0, style = 1, effectBank = EM3F_BANK, effectId = 0, trailParity = 0;
  uint8_t overlay = 0;  // the second layer's flinch: 0 off, 1 fading in, 2 fading out
  uint8_t promptTaken = 0, beamArm = 0, fromRush = 0, swipeHit = 0;
  uint8_t ended = 0;  // the motion started last has reached its end
  int32_t repeatCount = 0;
  uint8_t repeats = 0, rayHit = 0, moviePlayed = 0;
  uint8_t dying = 0, dieGo = 0, deathDone = 0;
  uint8_t dropCounter = 0, dropTarget = 0;
  Em3fCue cues[EM3F_CUES];
  uint8_t cueCount = 0;
  uint8_t exposed = 0;
  Vec4 aimOffset{};
  uint32_t loopSound = 0;
  int32_t bgmChannel = -1;
  void* keyWork = nullptr;
  ChainDesc chains[2];  // the two swinging joint chains: 6 joints, then 10
  HitShape shapes[EM3F_SHAPES];
  EmLimbOwner limbBytes;  // the bytes the limbs read and write
  // The second motion layer: the aimed motions' poses and the walks' flinch overlays, with its motion.
  MotWork second{};
  MotionData secondData{};
};

// ---- The body (em3f_body.cpp) ----
// 1 when the state was entered; a state outside 0..37 is refused (0).
int Em3fSetState(Em3f* unit, int state, int flags);
// The state table: the routine bytes of a state; false outside it.
bool Em3fStateRoutine(int state, uint8_t* main, uint8_t* sub);
// The distance and route classes.
int16_t Em3fDistanceClass(float distance);
int16_t Em3fRouteClass(float routeDistance);
// The rest after a chosen attack; one frame of the rest step and of the aggression step (with the
// player aiming at it or not).
float Em3fRestReset(int rank);
void Em3fRestStep(Em3f* unit, bool aimedAt);
void Em3fAggressionStep(Em3f* unit, bool aimedAt);
// The approach style of a random nibble at the hit-point ratio.
uint8_t Em3fApproachStyle(float hpRatio, uint8_t nibble);
// The damage of a hit after the distance scaling (the weak points unscaled).
int Em3fScaledDamage(int damage, float distance, bool weakPoint);
// The flinch state of a struck shape (joint + 1) from the front or behind.
int Em3fFlinchState(int shape, bool front);
// Same level of type 0 to 4.
bool Em3fSameLevel(float ownHeight, float playerHeight, int type);
void Em3fCueClear(Em3f* unit);
bool Em3fCueAdd(Em3f* unit, int sound, float frame, int flags, int slot = 0);
// Motion n of the package on the unit (blend, flags), its cues cleared.
void Em3fPlay(Em3f* unit, uint32_t motion, uint32_t blend = 5, uint32_t flags = 5, int start = 0);
// An aimed motion: motion n (blend, flags) and, from its frame on the second layer, the first pose while
// the player is higher than the source (the aim value below 0), else the second, at the weight |aim| /
// 256; Em3fAimLayer keeps the weight on the aim value each frame.
void Em3fPlayAimed(Em3f* unit, uint32_t motion, uint32_t poseUp, uint32_t poseDown, uint32_t blend = 5,
                   uint32_t flags = 5);
void Em3fAimLayer(Em3f* unit);
// The walks' flinch overlay: motion n on the second layer from the main motion's frame, fading in at 0.5
// a frame, then out at 0.1; one frame of its fade.
void Em3fOverlayStart(Em3f* unit, uint32_t motion);
void Em3fOverlayFade(Em3f* unit);
// Limb k's action for the state with motion entry m.
void Em3fArm(Em3f* unit, int k, uint32_t motion, int sound = 1);
void Em3fEffect(Em3f* unit, int number);
// The end of an attack: state 2 when a limb hit him and a draw is at most the hit-point ratio, else 1.
void Em3fEndAttack(Em3f* unit);
void Em3fChainAttack(Em3f* unit);
void Em3fTurnStep(Em3f* unit);
void Em3fTimedTurn(Em3f* unit, const Vec4& target, float rate, float frames);
bool Em3fPlayerIdle();
// A state's first frame (its step 0): the step becomes 1 and the state frame counter 0; true once.
bool Em3fEntry(Em3f* unit);
// The state frame counter within [a, b].
inline bool Em3fWithin(const Em3f* unit, float a, float b) { return unit->counter >= a && unit->counter <= b; }
int Em3fRank();
// The room 0x51d's handshake bytes.
uint8_t* Em3fDying(Em3f* unit);
uint8_t* Em3fDieGo(Em3f* unit);
uint8_t* Em3fDeathDone(Em3f* unit);

// ---- The attacks and prompts (em3f_attacks.cpp) ----
void Em3fPromptSetup(Em3f* unit, int mode, float start, float end, bool shorten);
float Em3fWindowEnd(const Em3f* unit, float a);
bool Em3fPromptOpen(Em3f* unit);
// The aim value of the player from the unit (limit 50 degrees in state 11, else 60).
float Em3fAimValue(Em3f* unit);
void Em3fRayFire(Em3f* unit);
void Em3fAttackState(Em3f* unit);
// The checks of states 11 and 23 (the arm shot off).
void Em3fArmShotCheck(Em3f* unit);

// ---- The grabs and the player's routines (em3f_grabs.cpp) ----
void Em3fGrabState(Em3f* unit);
void Em3fGrabCheck(Em3f* unit);
void Em3fReachCheck(Em3f* unit);
// The kneel count by rank, the mash threshold by rank.
int Em3fKneelCount(int rank);
int Em3fMashThreshold(int rank);
void Em3fPromptDodgeA(void* target, int32_t user);
void Em3fPromptDodgeB(void* target, int32_t user);
void Em3fPromptDodgeC(void* target, int32_t user);
void Em3fPromptDodgeD(void* target, int32_t user);
void Em3fPromptCounter(void* target, int32_t user);
// The routines it installs on the player.
void Em3fPlayerDodgeA(EnemyBase* player);
void Em3fPlayerDodgeB(EnemyBase* player);
void Em3fPlayerDodgeC(EnemyBase* player);
void Em3fPlayerDodgeD(EnemyBase* player);
void Em3fPlayerCounter(EnemyBase* player);
void Em3fPlayerThrown(EnemyBase* player);
void Em3fPlayerKilled(EnemyBase* player);
void Em3fPlayerCaught(EnemyBase* player);
void Em3fPlayerMashHeld(EnemyBase* player);
void Em3fPlayerMashEscape(EnemyBase* player);
void Em3fPlayerMashKilled(EnemyBase* player);
// The dodge prompt of a callback while open (bucket 11, kind 3 + side).
void Em3fOfferPrompt(Em3f* unit, void (*callback)(void*, int32_t));

Em3f* Em3fConstruct(void* slot);
int Em3fCreate(void* slot);
int Em3fProlog(int argument, ModuleRecord* record);
void Em3fRegister();
