// Enemy type 0x32, module "rel\em32.rel": the many-legged arena creature. It walks and runs its arena's
// floor, leaps between the arena's marked points, climbs into the ceiling, hides there above the player
// and comes down again, and fights in three phases: phase 0 ends past x = 7000, phase 1 at half hit
// points (only after start modes 4 and 5), phase 2 until its death. In phases 0 and 1 it keeps at least
// 1 hit point and, at 1, retreats into the ceiling.
//
// Its package: 3 and 4 the body and its textures, 5 and 6 the second and third mesh, 7 the effect data
// (bank 42), 8 to 133 and 162 to 172 its motions and key tables (172 the idle layer), 134 to 161 the
// motions played on the player and on the remains, 148 to 154 and 173 to 181 the remains' models.
//
// Files: em32.cpp the body, set-up, start modes, step, perception, head, chains, blended walk and sounds;
// em32_points.cpp the arena points and their searches; em32_floor.cpp the floor, phase, start, leap and
// ceiling states; em32_attack.cpp the attack test and the attack states; em32_grab.cpp the holds on the
// player, the drop, the dodge prompts' callbacks and the player routines; em32_remains.cpp the remains
// that stand in for the killed player, the beheading and the devour's escape knife; em32_damage.cpp the
// hit intake, damage and death.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/chain/chain.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/motion/mot_work.h"

struct ModuleRecord;

// Move sub-states (main routine 1).
enum : uint8_t {
  EM32_PHASE_ONE = 0, EM32_PHASE_TWO = 1, EM32_EMERGE = 2, EM32_CEILING_WAIT = 3, EM32_SHOW = 4,
  EM32_SCRIPT_WAIT = 5, EM32_IDLE = 6, EM32_WATCH = 7, EM32_RUN = 8, EM32_WALK = 9, EM32_RECOVER = 10,
  EM32_SWEEP = 11, EM32_TURN = 12, EM32_THREAT = 13, EM32_SIDE_LASH = 14, EM32_LASH = 15, EM32_LASH_GRAB = 16,
  EM32_GRAB = 17, EM32_LUNGE = 18, EM32_LEAP = 19, EM32_LEAP_LAND = 20, EM32_LEAP_RECOVER = 21, EM32_PERCH = 22,
  EM32_CLIMB_UP = 23, EM32_COME_DOWN = 24, EM32_CEILING_HIDE = 25, EM32_DROP = 26, EM32_CEILING_GRAB = 27,
  EM32_BITE = 28, EM32_SNAP = 29, EM32_DEVOUR = 30, EM32_AMBUSH = 31, EM32_SMASH = 32, EM32_MOVE_STATES = 33,
};

// em32Bits (typeFlags). The step clears EM32_FRAME_BITS; the others stay.
enum : uint32_t {
  EM32_SEES = 0x1,              // the line to the player clear of the enemy-only walls (mask 0x4000)
  EM32_IN_DAMAGE = EM_TYPE_STATUS_DAMAGED,
  EM32_LOOK = 0x10,             // the head turns toward the player
  EM32_STRETCH = 0x20,          // the parts stretched by `stretch` (dying)
  EM32_NO_BG = 0x40,            // no background collision this frame
  EM32_NO_REACT = 0x100,        // hits start no reaction
  EM32_PERCHED = 0x400,         // on a perch point (the perch attack)
  EM32_GUARDED = 0x800,         // no reaction; alert damage keeps 1 hit point
  EM32_DEATH_DONE = 0x2000,     // the death motion has ended
  EM32_NO_IDLE_LAYER = 0x4000,
  EM32_CHAINS_FROZEN = 0x8000,
  EM32_FADE_IN = 0x10000,       // with EM32_FADE the fade byte rises; no breathing
  EM32_FADE = 0x20000,
  EM32_SEES_ANY = 0x80000,      // the line to the player clear of the enemy-only walls (mask 0)
  EM32_HALF_PHASE = 0x100000,   // phase 1 ends at half hit points
  EM32_FRAME_BITS = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x40 | 0x100 | 0x400 | 0x800 | 0x4000 | 0x8000 | 0x10000 |
                    0x80000,
};
// The motion's event bits (masks) the states read.
enum : uint8_t { EM32_EV1 = 0x1, EM32_EV2 = 0x2, EM32_EV4 = 0x4, EM32_EV8 = 0x8 };
// The arena's point kinds and the perch states.
enum : uint8_t { EM32_POINT_REST = 7, EM32_POINT_PERCH = 17, EM32_POINT_CEILING = 18 };
enum : uint8_t { EM32_PERCH_LEAP = 0, EM32_PERCH_LANDING = 1, EM32_CEILING_CLOSED = 1, EM32_PERCH_ATTACK = 1 };
enum : uint8_t { EM32_NO_TAG = 255, EM32_NO_POINT = 255 };
// The release request of the waiting start modes (placement flag word bit 0).
enum : uint32_t { EM32_RELEASE = 0x1 };
enum : int { EM32_BANK = 42, EM32_SHAPES = 29, EM32_ATTACKS = 7 };
// The arena's dividing lines, the phase line, and the corpse's place.
constexpr float EM32_LINE_WEST = -11550.0f, EM32_LINE_EAST = 6921.0f, EM32_PHASE_LINE = 7000.0f;
constexpr float EM32_CEILING_LINE = 25338.0f;
extern const char EM32_MODULE_FILE[];
extern const EmAttackParam Em32AttackTable[EM32_ATTACKS];

class Em32 : public EmType {
 public:
  static constexpr uint8_t kType = 0x32;
  ~Em32() override;
  void Move() override;
  // Slots 9 to 12: the room script's start modes (0 to 7; others nothing), the tags of the ceiling
  // point entered and the perch point left this frame (255: none), and the death motion's end.
  void SetMode(uint32_t mode);
  uint8_t GetLandTag() const { return landTag; }
  uint8_t GetLeapTag() const { return leapTag; }
  int IsDeathDone() const { return (typeFlags & EM32_DEATH_DONE) ? 1 : 0; }

  int32_t timerA = 0, timerB = 0, timerC = 0, stateValue = 0;
  Vec4 moveRest{};
  float sideYaw = 0.0f;
  HitShape shapes[EM32_SHAPES] = {};
  // Perception: the signed route yaw (kept as Em32Perceive took it), the route yaw, the aim yaw and
  // distance toward the predicted player point.
  float routeYaw = 0.0f, routeYawAbs = 0.0f, playerDist = 1.0e16f;
  float aimYaw = 0.0f, aimYawAbs = 0.0f, aimDist2 = 1.0e16f;
  Vec4 routePoint{}, moveTarget{}, predicted{}, leapTarget{};
  uint8_t curPoint = EM32_NO_POINT;  // the current enemy point's index
  uint8_t landTag = EM32_NO_TAG, leapTag = EM32_NO_TAG;
  uint32_t startMode = 0;
  // The blended walk.
  float turnRate = 0.0f;
  int32_t blendFrames = 0, walkFrame = 0;
  uint32_t blendSlots[4] = {};
  uint32_t blendFlags = 1;
  ChainDesc chain{};
  uint8_t chainReady = 0;
  MotWork* idleLayer = nullptr;
  MotionData idleMotion{};
  uint8_t* modelBlock = nullptr;
  float headYaw = 0.0f, stretch = 1.0f, opacity = 1.0f;
  int32_t decideTimer = 0, climbPause = 0, lungePause = 0, reactTotal = 0, hitPause = 0, blockedFrames = 0;
  uint16_t stepSoundTimer = 0, loopTimer = 59;
  uint32_t loopSound = 0, grabSound = 0;
  int32_t playerTimer = 0, playerFlag = 0;  // the player routines' countdown and flag
  CamBlock camera{};                        // the dive's close camera
  uint8_t effGroupA = 0, effGroupB = 0, effGroupC = 0, hitDone = 0, promptUsed = 0, phase = 0;
  uint8_t fade = 255;
  // The remains that stand in for the killed player (body, head), kept hidden from the set-up, with the
  // motions they play.
  UnitRef<ModelObject> remainsBody, remainsHead;
  MotionData remainsMotion[2] = {};
};

// ---- The body (em32.cpp) ----------------------------------------------------------------------------

void Em32Perceive(Em32* unit);
void Em32PredictPlayer(Em32* unit);
void Em32TurnHead(Em32* unit);
void Em32UpdateChains(Em32* unit);
// The blended walk of the walking, running and sweeping states (their four slots set on entry).
void Em32StartBlend(Em32* unit, const uint32_t slots[4], uint32_t flags, bool atOnce);
void Em32BlendWalk(Em32* unit);
void Em32LoopSound(Em32* unit);
void Em32StopLoopSound(Em32* unit);
int Em32PlayerBlocked(Em32* unit);
uint32_t Em32Sound(Em32* unit, int index);
void Em32Effect(Em32* unit, int number, uint32_t group = 0);
void Em32KillGroup(Em32* unit, uint32_t group);
Vec4 Em32PartPos(Em32* unit, int part);
void Em32Shield(Em32* unit, bool on);
// The idle motion of the phase (slot 8, 61 or 9).
uint32_t Em32IdleSlot(const Em32* unit);
void Em32Drawn(Em32* unit, bool on);
void Em32Collisions(Em32* unit, bool on);
// Routine bytes (1, sub-state, 0, argument).
void Em32To(Em32* unit, uint8_t sub, uint8_t argument = 0);
void Em32RunMove(Em32* unit);

// ---- Arena points (em32_points.cpp) -------------------------------------------------------------------

// Whether two x values lie on the same side of both dividing lines (a value on a line: neither side).
bool Em32SameSide(float a, float b);
int Em32FindLeapPoint(Em32* unit);
int Em32FindLeapPointNear(Em32* unit);
int Em32FindLeapPointAhead(Em32* unit);
int Em32FindPerchPoint(Em32* unit);
int Em32FindCeilingPoint(Em32* unit);
int Em32FindCeilingPointClose(Em32* unit);
int Em32FindDropPoint(Em32* unit);
void Em32NearestCeilingPoint(Em32* unit);
void Em32PickPerchPoint(Em32* unit);
int Em32TrySideLash(Em32* unit);
void Em32SnapToRestPoint(Em32* unit);
bool Em32InLeapZone(Em32* unit);
// The first visit of the current ceiling point: its option set, the land tag, the point's effect.
void Em32FirstVisit(Em32* unit, int effect);

// ---- Floor, phases, starts, leaps and the ceiling (em32_floor.cpp) -------------------------------------

// The move choice: Turn, Sweep (phase 2), Run or Walk.
void Em32MoveChoice(Em32* unit);
void Em32PhaseOne(Em32* unit);
void Em32PhaseTwo(Em32* unit);
void Em32Emerge(Em32* unit);
void Em32CeilingWait(Em32* unit);
void Em32Show(Em32* unit);
void Em32ScriptWait(Em32* unit);
void Em32Idle(Em32* unit);
void Em32Watch(Em32* unit);
void Em32Run(Em32* unit);
void Em32Walk(Em32* unit);
void Em32Recover(Em32* unit);
void Em32Turn(Em32* unit);
void Em32Threat(Em32* unit);
void Em32Leap(Em32* unit);
void Em32LeapLand(Em32* unit);
void Em32LeapRecover(Em32* unit);
void Em32ClimbUp(Em32* unit);
void Em32ComeDown(Em32* unit);
void Em32CeilingHide(Em32* unit);
// A share `rate` of what remains of `moveRest` moved; the opacity set on the unit and its model.
void Em32Glide(Em32* unit, float rate);
void Em32Opacity(Em32* unit, float value);

// ---- Attacks and grabs (em32_attack.cpp) --------------------------------------------------------------

int Em32AttackHit(int record, Em32* unit, const Vec4& point, const Vec4& from);
int Em32AttackHitAtPart(int part, Em32* unit, int record);
// Every standing toppler within 3000 of the point 2000 ahead collapses.
void Em32TopplePropsAhead(Em32* unit);
// Every gate in the box ahead (|x| < 2000, |y| < 500, 0 < z < 1500) breaks and takes the creature's yaw.
void Em32BreakGates(Em32* unit);
void Em32Sweep(Em32* unit);
void Em32SideLash(Em32* unit);
void Em32Lash(Em32* unit);
void Em32LashGrab(Em32* unit);
void Em32Lunge(Em32* unit);
void Em32Perch(Em32* unit);
void Em32Bite(Em32* unit);
void Em32Snap(Em32* unit);
void Em32Ambush(Em32* unit);
void Em32Smash(Em32* unit);

// ---- Holds on the player (em32_grab.cpp) ----------------------------------------------------------------

// The contact checks run before the lash-grab (16), the snap (29) and the drop (26).
void Em32GrabCheck(Em32* unit);
void Em32DevourCheck(Em32* unit);
void Em32DropCheck(Em32* unit);
void Em32Grab(Em32* unit);
void Em32Drop(Em32* unit);
void Em32CeilingGrab(Em32* unit);
void Em32Devour(Em32* unit);
// The routines they run on the player.
void Em32PlHeld(EnemyBase* player);
void Em32PlHeldAbove(EnemyBase* player);
void Em32PlDevoured(EnemyBase* player);
void Em32PlDodge(EnemyBase* player);
void Em32PlSideJump(EnemyBase* player);
void Em32PlDive(EnemyBase* player);
// The dodge prompts' callbacks (the target is the creature): the player's dodge routine, rank event 9.
void Em32OnSideDodge(void* creature, int32_t user);
void Em32OnDropDodge(void* creature, int32_t user);
// The perch attack's and the ambush's: once per prompt (`promptUsed`).
void Em32OnJumpDodge(void* creature, int32_t user);
void Em32OnLungeDodge(void* creature, int32_t user);
// The dive's close camera on the player, its eye kept clear of the enemy-only walls.
void Em32DodgeCamera(Em32* unit);
// Prompt `caption` (value, kind) of bucket 11, shown this frame.
void Em32Prompt(Em32* unit, int caption, void (*callback)(void*, int32_t), int value, int kind);

// ---- The remains and the beheading (em32_remains.cpp) -----------------------------------------------------

// The remains by the costume byte: the body's first model, its further pieces (the player's texture
// slot of each) and the head, of the creature's package; the others' texture slot 4 of the player's.
struct Em32RemainsSet {
  uint32_t body, head;
  const uint32_t* pieces;  // five
  const char* bodyDraw;
  const char* headDraw;
  const char* const* pieceDraws;  // five
};
const Em32RemainsSet& Em32RemainsFor(uint8_t costume);
// Both remains built hidden at the set-up (each absent block: one line, that remains left out).
void Em32LoadRemains(Em32* unit);
// Both shown at the player's place on their motions (slots 160 and 161), effect 15 on the head.
void Em32ShowRemains(Em32* unit);
void Em32HideRemains(Em32* unit);
// A killing blow of records 4 or 6 with the option's second language byte set: the player's head is off.
void Em32BeheadPlayer(Em32* unit);
void Em32PlBeheaded(EnemyBase* player);
// The devour's escape: the knife in the player's hand (slots 171 and 170), and its end.
void Em32TakeEscapeKnife(Em32* unit, EnemyBase* player);
void Em32DropEscapeKnife(Em32* unit);

// ---- Hits, damage and death (em32_damage.cpp) ----------------------------------------------------------

int Em32DamageAmount(Em32* unit);
// The reaction points of a kind (the draw taken) before the phase's share.
int Em32ReactionPoints(Em32* unit, uint32_t kind);
void Em32TakeHits(Em32* unit);
void Em32Damage(Em32* unit);
void Em32Die(Em32* unit);

Em32* Em32Construct(void* slot);
int Em32Create(void* slot);
int Em32Prolog(int argument, ModuleRecord* record);
void Em32Register();
