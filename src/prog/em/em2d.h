// Enemy type 0x2D, module "rel\em2d.rel": a large clawed creature drawn through the screen-mirror
// material, nearly invisible while it lurks. It walks on the floor, leaps onto walls and ceilings and
// crawls over them with its body turned to the surface, drops onto the player, swipes, spits, grabs him
// (a biting grab and a button-mash grab) and can finish him outright. Placed by its placement byte
// (`startKind`): 0 waiting, 1 floating free, 2 hanging in wait, 3 alerted, 4 on the wall ahead, 5
// clinging and idle.
//
// The module's files: em2d.cpp the body, the set-up and the per-frame step; em2d_senses the targeting,
// the alert and pack rules, the probes and the surface alignment; em2d_floor the floor and float states;
// em2d_surface the wall and ceiling states; em2d_grab the attacks, grabs and the routines it runs on the
// player; em2d_damage the damage intake, the reactions and the deaths.
//
// Its package: 3 the effect data (bank 37); 4/5, 6/7, 8/9, 10/11, 12/13 the model data and textures of
// variants 0 (and any not listed), 1, 2, 3 and 4; 14 to 121 motions and key tables (each state names
// its own); 108 and 109 the player's head-off model and texture; 94 to 99 and 101 the player's motions of
// the grabs and the counter.
//
// The room scripts reach it through its slots (the actor layer's script operations): 9 IsAlerted
// (ScriptQueryDone), 10 IsGone (ScriptQueryState) and 11 Restart (ScriptHoldTest).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/work.h"

struct ModuleRecord;
class EmSoundHelper;
class EmSharedHelper;

// ---- Routine bytes ---------------------------------------------------------------------------------------

// Move sub-states (main routine 1).
enum : uint8_t {
  EM2D_HANG = 0, EM2D_WAIT = 1, EM2D_APPROACH = 2, EM2D_TURN_AROUND = 3, EM2D_LEAP_TO_WALL = 4, EM2D_HOLD = 5,
  EM2D_SWIPE = 6, EM2D_SPIT = 7, EM2D_FINISHER = 8, EM2D_ROAR = 9, EM2D_LUNGE = 10, EM2D_GRAB_MASH = 11,
  EM2D_GRAB_BITE = 12, EM2D_THROWN_OFF = 13, EM2D_PAUSE = 14, EM2D_RECOVER = 15, EM2D_JUMP_TO_CEILING = 16,
  EM2D_JUMP_TO_CEILING_SIDE = 17, EM2D_VAULT = 18, EM2D_CLIMB_WALL = 19, EM2D_CEILING_WAIT = 20, EM2D_CRAWL = 21,
  EM2D_SURFACE_SWIPE = 22, EM2D_CEILING_SPIT = 23, EM2D_SURFACE_SHIFT = 24, EM2D_DROP = 25, EM2D_REAR_UP = 26,
  EM2D_DIVE = 27, EM2D_FLOAT = 28, EM2D_GLIDE = 29, EM2D_GLIDE_B = 30, EM2D_GLIDE_C = 31, EM2D_RISE = 32,
  EM2D_SINK = 33, EM2D_GLIDE_TURN = 34, EM2D_GLIDE_SWIPE = 35, EM2D_GLIDE_CHARGE = 36, EM2D_LATCH_BITE = 37,
  EM2D_LATCH_MASH = 38, EM2D_HANG_WAIT = 39, EM2D_DROP_FROM_HANG = 40, EM2D_SURFACE_IDLE = 41,
  EM2D_MOVE_STATES = 42,
};
// Damage sub-states (main routine 2) and deaths (main routine 3).
enum : uint8_t {
  EM2D_FLINCH = 0, EM2D_STAGGER = 1, EM2D_RECOIL = 2, EM2D_KNOCKED_DOWN = 3, EM2D_SHOT_OFF_SURFACE = 4,
  EM2D_FLOAT_HIT = 5, EM2D_SHOT_OFF_HANG = 6, EM2D_DAMAGE_STATES = 7,
};
enum : uint8_t {
  EM2D_DISSOLVE = 0, EM2D_FALL_DEAD = 1, EM2D_COLLAPSE = 2, EM2D_DIE_FROM_SURFACE = 3, EM2D_DIE_FLOATING = 4,
  EM2D_DIE_FROM_HANG = 5, EM2D_DIE_STATES = 6,
};

// ---- Bits and values -------------------------------------------------------------------------------------

// The status word (typeFlags); bit 3 is the dispatchers' EM_TYPE_STATUS_DAMAGED.
enum : uint32_t {
  EM2D_SEES_PLAYER = 0x1, EM2D_IN_DAMAGE = EM_TYPE_STATUS_DAMAGED, EM2D_REARING = 0x10, EM2D_ON_SURFACE = 0x20,
  EM2D_AIRBORNE = 0x40, EM2D_HANGING = 0x80, EM2D_VISIBLE = 0x100, EM2D_ALERTED = 0x200, EM2D_BRACED = 0x400,
  EM2D_FLOATING = 0x800, EM2D_DROPPING = 0x1000, EM2D_CRAWLED_OUT = 0x2000, EM2D_HURT = 0x4000,
  EM2D_RETURNING = 0x8000, EM2D_ATTACKING = 0x10000, EM2D_PAUSING = 0x20000, EM2D_MAY_CALL = 0x40000,
  EM2D_IN_WATER = 0x80000, EM2D_CALLING = 0x100000, EM2D_OVER_DROP = 0x200000,
  // What the step keeps from frame to frame (the states set the rest anew every frame).
  EM2D_KEPT_BITS = EM2D_SEES_PLAYER | EM2D_ALERTED | EM2D_BRACED | EM2D_CRAWLED_OUT | EM2D_HURT | EM2D_RETURNING |
                   EM2D_CALLING | 0xFFC00000u,
};
// The placement byte (startKind).
enum : uint8_t {
  EM2D_START_WAIT = 0, EM2D_START_FLOAT = 1, EM2D_START_HANG = 2, EM2D_START_ALERTED = 3, EM2D_START_WALL = 4,
  EM2D_START_CLING = 5, EM2D_START_LAST = 5,
};
// The placement flag word's bits of this type.
enum : uint32_t {
  EM2D_PLACE_WAKE = 0x1,                 // a creature hanging in wait drops at once
  EM2D_PLACE_HUNG = 0x20000000u,         // set by the hanging state
  EM2D_PLACE_NO_SURFACES = 0x40000000u,  // never onto ceilings or walls (variant 4 always)
  EM2D_PLACE_NO_SHIMMER = 0x80000000u,   // the fade stops after the alpha
};
// The room's enemy points the type reads: a place it must not approach, and a drop edge.
enum : uint8_t { EM2D_POINT_NO_GO = 12, EM2D_POINT_DROP_EDGE = 16 };
enum : uint8_t { EM2D_VARIANT_PALE = 4 };
enum : int { EM2D_BANK = 37, EM2D_DEATH_GROUP = 75, EM2D_AURA_GROUP = 76 };
enum : uint8_t { EM2D_ID = 0x2D };
// The status flags the type reads and raises.
enum : uint32_t { EM2D_STAT_COUNTER = 65 };
// The room whose restart puts the creature at its fixed point; the water rooms of the splashes.
enum : uint16_t { EM2D_ROOM_FIXED_RESTART = 0x213, EM2D_ROOM_WATER_A = 0x205, EM2D_ROOM_WATER_B = 0x21D };
// The attack records: the claw swipe, the surface swipe, the finishing strike, the spit.
enum : int { EM2D_ATTACK_SWIPE = 0, EM2D_ATTACK_SURFACE = 1, EM2D_ATTACK_FINISHER = 2, EM2D_ATTACK_SPIT = 3 };
extern const EmAttackParam EM2D_ATTACKS[4];
extern const char EM2D_MODULE_FILE[];
// The sizes of the hit body.
constexpr float EM2D_BODY_RADIUS = 600.0f, EM2D_BODY_PUSH = 550.0f, EM2D_BODY_THIN = 180.0f;
// The screen-mirror material's values (what the drawing reads of the creature's look).
struct Em2dLook {
  uint8_t level = 255;   // the screen-effect level
  uint8_t param = 0;     // its parameter byte (15 every frame)
  uint8_t mode = 0;      // 1 while the level is not 255
  uint8_t drawPass = 0;  // 0 while the fade byte is 255, else 5
  uint8_t fade = 0;      // the model data's fade byte
  uint8_t tint[4] = {};  // the four equal tint bytes
};

class Em2d : public EmType {
 public:
  static constexpr uint8_t kType = EM2D_ID;
  void Move() override;

  // Slots 9 to 11.
  virtual int IsAlerted();
  virtual int IsGone();
  virtual void Restart(const Vec4* position, const Vec4* rotation);
  // The actor layer's names for them.
  int ScriptQueryDone() override { return IsAlerted(); }
  int ScriptQueryState() override { return IsGone(); }
  int ScriptHoldTest(const Vec4* position, const Vec4* rotation) override {
    Restart(position, rotation);
    return 0;
  }

  // General state counters and values; the fall speed of the death falls and the float's amplitude.
  int32_t stateTimer = 0, stateCount = 0, attackChoice = 0;
  float stateValue = 0.0f;
  float bobRate[3] = {}, bobPhase[3] = {};
  Vec4 velocity{};
  int32_t attackPause = 0, spitPause = 0, chargePause = 0, aimedCount = 0, blockedFrames = 0, idleFrames = 0;
  int32_t pauseTimer = 0, damageSum = 0, explosionPause = 0, cloakTimer = 0, shimmerTimer = 0, shimmerPause = 0;
  int32_t hangTimer = 0;
  Vec4 surfaceNormal{0.0f, 1.0f, 0.0f, 0.0f};
  float squash = 1.0f;
  float waterY = 0.0f;
  // Home: the place and rotation at the set-up, the start mode and placement flags kept for a restart,
  // and the leash's home point (the place at the last reset).
  Vec4 homePlace{}, homeRotation{};
  uint8_t homeStartKind = 0;
  uint32_t homeStartWord = 0, homePlaceFlags = 0;
  Vec4 leashHome{};
  uint32_t spitSound = 0;
  EmSoundHelper* soundSlots = nullptr;
  EmSharedHelper* shared = nullptr;
  // The targeting block (Em2dUpdateTarget).
  Vec4 moveTarget{}, goal{};
  float moveYaw = 0.0f, moveYawAbs = 0.0f, goalYaw = 0.0f, goalYawAbs = 0.0f;
  float targetDist2 = 0.0f, routeDist = 0.0f, homeDist = 0.0f, headYaw = 0.0f, headYawAbs = 0.0f;
  UnitRef<EnemyBase> targetUnit;
  Vec4 wallPoint{};
  float wallYaw = 0.0f;
  // The crawl's stored turn and the frames it runs.
  float crawlTurn = 0.0f;
  int32_t crawlTurnFrames = 0;
  // The glides' turn of the motion's root step about the vertical.
  float glideTurn = 0.0f;
  // The grab cameras' record (this frame's override) and the player routine's own counters.
  CamBlock camera{};
  int32_t playerCounter = 0;
  uint8_t cameraType = 0;
  uint8_t playerStepSeen = 0;
  // The look: the model data's alpha and the screen-mirror material's values.
  uint8_t alpha = 0;
  Em2dLook look{};
  uint8_t deathGroup = EM2D_DEATH_GROUP, auraGroup = EM2D_AURA_GROUP, auraKind = 1, emberTimer = 0, callPause = 0;
  uint8_t hitDone = 0, goneFlag = 0;
  uint8_t killDone = 0;  // the player's death by this creature has shown its effects
  // The player's own death motion (of his own package) while he is finished.
  MotionData playerOwnMotion{};
  MotFrameTable playerOwnKeys{};
  HitShape shapes[13] = {};
};

// ---- The step's services (em2d.cpp) ---------------------------------------------------------------------

// The reset of the set-up and of a restart: the counters, the aura, state bit 5 and the start mode's
// first state with its motion.
void Em2dReset(Em2d* unit);
// The fade of the look by the visibility (not for variant 4).
void Em2dUpdateCloak(Em2d* unit);
// The aura effects by the look and the state (not for variant 4).
void Em2dUpdateAura(Em2d* unit);
// The call sound of the three creatures nearest to the camera, each every 30 frames.
void Em2dUpdateCall(Em2d* unit);
// In death 0: every part's world matrix flattened by `squash` about the model.
void Em2dFlattenCorpse(Em2d* unit);
// The pre and main functions of the unit's move sub-state.
void Em2dRunMove(Em2d* unit);

// ---- Shared small pieces ---------------------------------------------------------------------------------

// The random pieces of the type: one draw's byte, its lowest bit, its low two bits.
uint32_t Em2dRandByte();
bool Em2dRandBit();
uint32_t Em2dDraw4();
// The point (x, y, z) of the body frame (the world matrix) and a direction of it; a world point in it.
Vec4 Em2dBodyPoint(const Em2d* unit, float x, float y, float z);
Vec4 Em2dBodyVector(const Em2d* unit, float x, float y, float z);
Vec4 Em2dToBody(const Em2d* unit, const Vec4& point);
// The motion of slot `motion` (key table `keys` or EM_NO_KEYS) with the blend and play flags.
void Em2dPlay(Em2d* unit, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags, int start = 0);
// The main routine with its sub-state and argument (step 0).
void Em2dTo(Em2d* unit, uint8_t main, uint8_t sub, uint8_t argument = 0);
// Move sub-state `sub` with its argument.
void Em2dState(Em2d* unit, uint8_t sub, uint8_t argument = 0);
// The player's unit, and his hit points.
EnemyBase* Em2dPlayer();
int16_t Em2dPlayerHp();

Em2d* Em2dConstruct(void* slot);
int Em2dCreate(void* slot);
int Em2dProlog(int argument, ModuleRecord* record);
void Em2dRegister();
