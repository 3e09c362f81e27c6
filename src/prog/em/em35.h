// Enemy type 0x35, module "rel\em35.rel": the very large creature of room 0x11F (floor at -8000, a
// lattice of beams 4000 above it). Variant 0 and 2 are the ground form: they walk the floor, sweep,
// smash, reach, swing, lunge, swipe upward and shove, hold, crush and devour the player (variant 0 with
// a swinging chain, a pulsing part and four attached small models). Variant 1 is the climbing form: it
// hangs on one beam of the lattice at a time, shuffles, leaps across, up and down, strikes and retreats
// to a lair point when hurt.
//
// Its package: 3 the body of variant 0 and 5 its second model, 6 and 7 the bodies of variants 1 and 2,
// 4 the textures of all, 8 the effect data (bank 44), 9 to 136 its motions and key tables, 137 to 153
// the player's motions while it holds or throws him, 154 and 155 the attached models' data and textures.
//
// Files: em35.cpp the body, set-up, step, the room operations and the lattice; em35_ground.cpp the
// ground form's states and the strike; em35_hold.cpp the holds, the player's routines, the prompts and
// the event cameras; em35_damage.cpp the damage checks, the damage and die states and the remains;
// em35_climb.cpp the climbing form's states.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/chain/chain.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/enemy/base/unit_ref.h"

struct ModuleRecord;

// Move sub-states (main routine 1).
enum : uint8_t {
  EM35_STAND = 0, EM35_APPROACH = 1, EM35_CHARGE = 2, EM35_TURN = 3, EM35_SWEEP = 4, EM35_SMASH = 5, EM35_REACH = 6,
  EM35_HOLD = 7, EM35_SWING = 8, EM35_LUNGE = 9, EM35_DEVOUR = 10, EM35_REACH_UP = 11, EM35_SHOVE = 12,
  EM35_CRUSH = 13, EM35_REMAINS = 14, EM35_CLING_IDLE = 15, EM35_LEAP_ACROSS = 16, EM35_LEAP_UP = 17,
  EM35_LEAP_DOWN = 18, EM35_LEAP_ACROSS_TWO = 19, EM35_LEAP_BACK = 20, EM35_TURN_AROUND = 21,
  EM35_SHUFFLE_SHORT = 22, EM35_SHUFFLE_LONG = 23, EM35_SLIDE_ALONG = 24, EM35_CLIMB_UP = 25, EM35_DROP_DOWN = 26,
  EM35_CLAW_NEAR = 27, EM35_POUNCE = 28, EM35_SPIN_STRIKE = 29, EM35_WIDE_SWEEP = 30, EM35_ENTRANCE = 31,
  EM35_RETREAT = 32, EM35_RETREAT_TURN = 33, EM35_SETTLE = 34, EM35_MOVE_STATES = 35,
};
// Damage sub-states (main routine 2) and die sub-states (main routine 3).
enum : uint8_t {
  EM35_FLINCH_LIGHT = 0, EM35_STAGGER = 1, EM35_RECOIL = 2, EM35_STARTLED = 3, EM35_KNOCKED_OFF = 4,
  EM35_CLIMB_FLINCH = 5, EM35_DAMAGE_STATES = 6,
};
enum : uint8_t { EM35_DIE_FADE = 0, EM35_DIE_CORPSE = 1, EM35_DIE_STATES = 2 };
// The placement byte (startKind): 1 the entrance (variant 1) or the remains (ground form).
enum : uint8_t { EM35_START_SCRIPTED = 1 };
enum : uint8_t { EM35_GROUND = 0, EM35_CLIMBER = 1, EM35_PLAIN = 2 };

// actFlags (typeFlags): request bits set by the states; Move clears the low byte before the routines.
enum : uint32_t {
  EM35_ACT_DAMAGED = EM_TYPE_STATUS_DAMAGED,  // in a damage or die routine
  EM35_ACT_LOOK = 0x10,                       // the head looks at the player
  EM35_ACT_GUARD = 0x20,                      // the climbing form guards
  EM35_ACT_HELD = 0x40,                       // held in place by the entrance: chain A rests
  EM35_ACT_ARMOURED = 0x80,                   // no stagger from light hits
  EM35_ACT_FRAME = 0xFF,
};
// The motion's event bits the states read.
enum : uint8_t {
  EM35_EV0 = 0x1, EM35_EV1 = 0x2, EM35_EV2 = 0x4, EM35_EV3 = 0x8, EM35_EV4 = 0x10, EM35_EV5 = 0x20,
};
enum : int { EM35_BANK = 44, EM35_STRIKES = 13, EM35_BEAMS = 17, EM35_LAIRS = 5, EM35_ATTACHED = 4 };
enum : uint8_t { EM35_NO_BEAM = 255 };
enum : uint16_t { EM35_ROOM = 0x11F };
// The status flags it reads: the attached models' show and the player held.
enum : uint32_t { EM35_STAT_SHOW = 37, EM35_STAT_HELD = 48 };
// The collision body's push flag (bit 1 of its flags word besides the background's bit 0).
extern const char EM35_MODULE_FILE[];

// A beam of the lattice (44 bytes, module data).
struct Em35Beam {
  uint16_t orientation;  // 0 along x (end A at the larger x), 1 along z
  uint8_t up, down;      // the beam above a floor line, the floor line below a beam
  uint8_t link[8];       // +4 beyond end A, +5 beyond end B, +6 toward +z, +7 toward -z, +8..+11 the crossings
  float a[4], b[4];      // end A and end B (x, y, z, 0)
  Vec4 EndA() const { return Vec4{a[0], a[1], a[2], 1.0f}; }
  Vec4 EndB() const { return Vec4{b[0], b[1], b[2], 1.0f}; }
};
static_assert(sizeof(Em35Beam) == 44, "a beam record is 44 bytes");
extern const Em35Beam Em35BeamTable[EM35_BEAMS];
extern const Vec4 Em35LairPoints[EM35_LAIRS];
extern const EmAttackParam Em35StrikeTable[EM35_STRIKES];
// The two mirror tables (variants 0 and 2, variant 1): entry n the part that drives track n mirrored.
enum : int { EM35_MIRROR_ENTRIES = 120 };
extern const uint16_t Em35MirrorGround[EM35_MIRROR_ENTRIES];
extern const uint16_t Em35MirrorClimber[EM35_MIRROR_ENTRIES];

class Em35 : public EmType {
 public:
  static constexpr uint8_t kType = 0x35;
  ~Em35() override;
  void Move() override;
  // Room operations (slots 9 and 10): the corpse at its point (die 1); the climbing form's idle at the
  // arena's middle (sub-state 15, whatever the variant).
  void PlaceCorpse();
  void Restart();

  int32_t timerA = 0, counterB = 0, timerC = 0;
  int32_t choice = 0;
  float turnGoal = 0.0f;
  Vec4 dropVelocity{};
  HitShape shapes[26] = {};
  float relYaw = 0.0f, relYawAbs = 0.0f, aimYaw = 0.0f, aimYawAbs = 0.0f, targetDist2 = 0.0f;
  Vec4 target{}, aim{};
  CamBlock eventCamera{};
  float headYaw = 0.0f;
  ChainDesc chainA{}, chainB{};
  uint8_t chainAReady = 0, chainBReady = 0;
  float pulsePhase = 0.0f;
  UnitRef<ModelObject> attached[EM35_ATTACHED];
  int32_t restTimer = 0, rushCooldown = 0, headDamage = 0, hitDamage = 0, alertCooldown = 0;
  uint32_t voice = 0;
  float sweepAim = 0.0f;
  int32_t layerBlend = 0, layerFrame = 0;
  uint16_t glowTimer = 0, breathTimer = 0;
  uint8_t strikeLanded = 0, promptTaken = 0;
  uint8_t beam = EM35_NO_BEAM;
  uint8_t effectGroup = 0;
  uint32_t playerReported = 0;  // the player's motion slots 137 to 153 whose absence was reported
  Vec4 settleTo{};
};

// ---- The body (em35.cpp) ----------------------------------------------------------------------------

// Perception: the target and aim points and the turns toward them.
void Em35Perceive(Em35* unit);
void Em35TurnHead(Em35* unit);
void Em35Pulse(Em35* unit);
void Em35ShowAttachedObjects(Em35* unit);
// The common choice after most states: sweep, turn or approach (with the charge check first when asked).
void Em35CommonChoice(Em35* unit, bool charge = false);
// The motion flags with the mirror flag of the motion now playing.
uint32_t Em35KeepMirror(const Em35* unit, uint32_t flags);
bool Em35Mirrored(const Em35* unit);
// Sound (8, index) at the unit; effect (44, n) attached to the unit (or to another model).
uint32_t Em35Sound(Em35* unit, int index);
void Em35Effect(Em35* unit, int number, ModelObject* on = nullptr, uint32_t effectId = 0, uint32_t group = 0);
// Every effect of the unit's group (any id) ended; the effects of id 1 in its group.
void Em35KillEffects(Em35* unit, bool idOneOnly);
// The world position of a part (the unit's position without it).
Vec4 Em35PartPos(Em35* unit, int part);
// Turns the yaw toward the aim point by at most `max`.
void Em35TurnToAim(Em35* unit, float max);
bool Em35Coin();

// ---- The lattice (em35.cpp) ---------------------------------------------------------------------------

uint8_t Em35FindBeam(const Vec4& point, uint16_t orientation);
int Em35BeamSide(uint8_t beam, float yaw);
float Em35EndDistance(uint8_t beam, const Vec4& position, float yaw, int side);
bool Em35OnLattice(const Em35* unit);
bool Em35CanGoUp(const Em35* unit);
bool Em35CanGoDown(const Em35* unit);
bool Em35CanCrossAhead(Em35* unit);
bool Em35CanCrossBehind(Em35* unit);
bool Em35CanCrossTwo(Em35* unit);
bool Em35CanLeapUp(Em35* unit);
bool Em35CanLeapDown(Em35* unit);
bool Em35CanShuffleOver(uint8_t beam, float yaw, int side);
bool Em35PickShuffle(Em35* unit, int side);
bool Em35PlayerAims(Em35* unit);
void Em35ClimbDecide(Em35* unit);
void Em35ClimbAfterStrike(Em35* unit);
// The nearest floor lair point (0 to 2) by horizontal distance.
int Em35NearestFloorLair(const Vec4& position);

// ---- The ground form (em35_ground.cpp) ------------------------------------------------------------------

int Em35Strike(Em35* unit, int type, int part);
int Em35ChargeCheck(Em35* unit);
int Em35PlayerPinned(Em35* unit);
int Em35ContactTest(Em35* unit);
void Em35AttackPick(Em35* unit, bool withCharge);
void Em35RunMove(Em35* unit);

// ---- Holds and the player's routines (em35_hold.cpp) ------------------------------------------------------

void Em35SnapForHold(Em35* unit);
void Em35Hold(Em35* unit);
void Em35Devour(Em35* unit);
void Em35Crush(Em35* unit);
void Em35PlHeld(EnemyBase* player);
void Em35PlCrushed(EnemyBase* player);
void Em35PlDevoured(EnemyBase* player);
void Em35PlThrown(EnemyBase* player);
void Em35PlKnockedDown(EnemyBase* player);
void Em35PlPulledDown(EnemyBase* player);
void Em35PlDodgeReach(EnemyBase* player);
void Em35PlDodgeSmash(EnemyBase* player);
void Em35DodgeReach(void* unit, int32_t value);
void Em35DodgeSmash(void* unit, int32_t value);
void Em35Prompt(Em35* unit, int caption, void (*callback)(void*, int32_t), int value, int kind);
void Em35CamDodge(Em35* unit);
void Em35CamThrown(Em35* unit);
int Em35PullDown(Em35* unit);

// ---- Damage and death (em35_damage.cpp) -------------------------------------------------------------------

int Em35GetDamage(Em35* unit);
bool Em35HeadHit(const Em35* unit);
void Em35DamageCheck(Em35* unit);
void Em35DamageCheckClimb(Em35* unit);
void Em35RunDamage(Em35* unit);
void Em35RunDie(Em35* unit);
void Em35Remains(Em35* unit);

// ---- The climbing form (em35_climb.cpp) -------------------------------------------------------------------

void Em35ClimbState(Em35* unit);

Em35* Em35Construct(void* slot);
int Em35Create(void* slot);
int Em35Prolog(int argument, ModuleRecord* record);
void Em35Register();
