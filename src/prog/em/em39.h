// Enemy type 0x39, module "rel\em39.rel": the man-shaped pursuer of stage 3. It follows the player
// along the room routes, carries a pole and two firearms (the early form), drops down ledges, leaps and
// jumps between linked points, opens and smashes doors, vanishes and reappears at appearance points near
// the player, and is driven by the room scripts through thirteen operations. Variants 2 and 3 are the
// late forms: no hand-held objects, armour shapes, a face layer, the lunge and the late step.
//
// Its package: 3 the effect data (bank 47); 4 to 8, 15 to 31 and 305 to 308 the bodies and their extra
// parts; 9 to 14 and 19 the hand models; 32 and 33 the damaged body; 36/37, 42/43 and 48/49 the pole,
// the gun and the rifle; 44/45 the cartridge case; 54/55 the rifle's shell; the motions from 38 on.
//
// Files: em39.cpp the body, set-up, step, perception, head, face and hands, and the script operations;
// em39_move.cpp the movement states, the route areas, the jump points, the walls and the doors;
// em39_attack.cpp the attack choice and the attack states; em39_grab.cpp the grabs, the counters and the
// player's routines; em39_script.cpp the damage check, the flinches, the retreat, the deaths and the
// scripted stands and poses.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/world/collision/hit_shape.h"

struct ModuleRecord;
class ModelData;

// Move sub-states (main routine 1).
enum : uint8_t {
  EM39_SCRIPT_STAND_A = 0, EM39_SCRIPT_STAND_B = 1, EM39_OPENING_A = 2, EM39_OPENING_B = 3, EM39_IDLE = 4,
  EM39_SEARCH = 5, EM39_HESITATE = 6, EM39_AMBUSH = 7, EM39_WALK = 8, EM39_RUN = 9, EM39_GO_TO_POINT = 10,
  EM39_TURN_AROUND = 11, EM39_FACE_PLAYER = 12, EM39_DODGE = 13, EM39_RECOVER = 14, EM39_SIDESTEP = 15,
  EM39_STRAFE = 16, EM39_LATE_STEP = 17, EM39_LUNGE = 18, EM39_DROP_DOWN = 19, EM39_LEAP_TO_POINT = 20,
  EM39_JUMP_TO_POINT = 21, EM39_JUMP_ACROSS = 22, EM39_TURN_AT_WALL = 23, EM39_POLE_STRIKE = 24,
  EM39_SMASH_DOOR = 25, EM39_POLE_SWEEP = 26, EM39_GRAB_LIFT = 27, EM39_GRAB_COMBO = 28, EM39_GUN_BURST = 29,
  EM39_GUN_LOWER = 30, EM39_GUN_WALK_FIRE = 31, EM39_GUN_TURN_FIRE = 32, EM39_THROW_AT_PLAYER = 33,
  EM39_THROW_AHEAD = 34, EM39_THROW_AT_POINT = 35, EM39_RIFLE_FIRE = 36, EM39_RETREAT = 37, EM39_VANISH = 38,
  EM39_SWING_LOW = 39, EM39_SWING_HIGH = 40, EM39_SWING_SIDE = 41, EM39_SWING_LONG = 42, EM39_SLAM = 43,
  EM39_SWEEP = 44, EM39_GRAB_CATCH = 45, EM39_GRAB_FINISH = 46, EM39_SCRIPT_POSE_A = 47, EM39_SCRIPT_POSE_B = 48,
  EM39_MOVE_STATES = 49,
};
// Damage sub-states (main routine 2) and die sub-states (main routine 3).
enum : uint8_t {
  EM39_FLINCH = 0, EM39_FLINCH_HARD = 1, EM39_KNOCK_DOWN = 2, EM39_LATE_FLINCH = 3, EM39_LATE_STAGGER = 4,
  EM39_LATE_HEAD_STAGGER = 5, EM39_DAMAGE_STATES = 6,
};
enum : uint8_t { EM39_DIE_SCRIPTED = 0, EM39_DIE = 1, EM39_DIE_STATES = 2 };
enum : uint8_t { EM39_LATE_A = 2, EM39_LATE_B = 3 };

// The status word (typeFlags).
enum : uint32_t {
  EM39_SEES = 0x1,               // the player in sight this frame
  EM39_DAMAGED = EM_TYPE_STATUS_DAMAGED,
  EM39_LOOK = 0x10,              // the head follows the player
  EM39_AIM_BEAM = 0x40,          // the aim beam is drawn
  EM39_EVADING = 0x100,          // hits cause no reaction, area damage is ignored
  EM39_KNOCKED_FRONT = 0x200,    // the last knock-down came from the front
  EM39_HIDDEN = 0x400,           // opacity held at 0 (away)
  EM39_LATE_BUSY = 0x1000,       // area damage sends a late form to the hard flinch
  EM39_MEETING = 0x2000,         // the player near its route area's meeting point
  EM39_ARRIVED_ACROSS = 0x8000,  // it arrived by a jump across
  EM39_STAGGER_OPEN = 0x10000,   // the late stagger's head window
  EM39_ESCAPED = 0x20000,        // the player reached an escape point
  EM39_CROSSED_AGAIN = 0x40000,  // signals the scripts read, with their mutes
  EM39_MUTE_CROSSED = 0x80000,
  EM39_LEFT_FOR_GOOD = 0x100000,
  EM39_MUTE_LEFT = 0x200000,
  EM39_JUMPED_ONCE = 0x400000,
  EM39_MOVE_FINISHED = 0x800000,
  EM39_FADE_UP = 0x1000000,
  EM39_FRAME_KEPT = 0xFE6AEA20u,  // what the step keeps from one frame to the next
};
// The motion's event bits the states read.
enum : uint8_t {
  EM39_EV_HIT = 0x1, EM39_EV_HIT2 = 0x2, EM39_EV_CUE = 0x4, EM39_EV_TURN = 0x8, EM39_EV_FALL = 0x10,
  EM39_EV_TRAVEL = 0x40,
};
// The hand objects: which one is out.
enum : uint8_t { EM39_HELD_NONE = 0, EM39_HELD_POLE = 1, EM39_HELD_ITEM = 2, EM39_HELD_GUN = 3, EM39_HELD_RIFLE = 4 };
// The room's point types and roles it reads.
enum : uint8_t {
  EM39_POINT_ROUTE = 14, EM39_POINT_FINISH = 13, EM39_POINT_LINK = 17, EM39_POINT_OFF = 0,
  EM39_ROLE_APPEAR = 0, EM39_ROLE_TRIGGER = 1, EM39_ROLE_MEETING = 2, EM39_ROLE_GOAL = 3,
  EM39_LINK_GAP = 0, EM39_LINK_LANDING = 1, EM39_END_NEAR = 0, EM39_END_FAR = 1,
};
enum : int32_t { EM39_NO_POINT = -1 };
enum : uint8_t { EM39_MODE_NONE = 0, EM39_MODE_1 = 1, EM39_MODE_2 = 2, EM39_MODE_3 = 3, EM39_MODE_4 = 4, EM39_MODE_GONE = 5 };
enum : uint16_t { EM39_ROOM_FINAL = 0x31C, EM39_ROOM_AGAIN = 0x51C };
// A motion started at this frame stands on its last frame.
enum : int { EM39_LAST_FRAME = 0x7FFF };
enum : int { EM39_BANK = 47, EM39_ATTACKS = 11, EM39_SHAPES = 20 };
enum : uint8_t { EM39_HEAD_JOINT = 5 };  // joint + 1 of the head shape
enum : uint8_t { EM39_DOOR_ID = 0x51, EM39_DOOR_SMASHED = 0 };
extern const char EM39_MODULE_FILE[];
extern const EmAttackParam Em39AttackTable[EM39_ATTACKS];

class Em39 : public EmType {
 public:
  static constexpr uint8_t kType = 0x39;
  ~Em39() override;
  void Move() override;
  void SetPauseRun(int on) override;
  // The room scripts' operations (slots 9 to 21).
  void ScriptPlaceAtStart();
  int IsAway() const;
  void ScriptSetMode1();
  void ScriptSetMode4();
  void ScriptKill();
  void ScriptPlaceDead();
  int HasCrossedAgain() const;
  void ScriptHoldA();
  void ScriptAttack();
  int HasLeftForGood() const;
  void ScriptHoldB();
  void ScriptLeave();
  int HasFinishedMove() const;

  bool Late() const { return variant == EM39_LATE_A || variant == EM39_LATE_B; }

  // The player and the target blocks.
  float playerYaw = 0.0f, playerYawAbs = 0.0f;
  Vec4 playerRoute{};
  float targetYaw = 0.0f, targetYawAbs = 0.0f, targetDist2 = 1.0e8f;
  Vec4 targetRoute{};
  Vec4 goalPoint{};
  uint8_t goalActive = 0;
  Vec4 jumpPoint{};
  float jumpYaw = 0.0f;
  int32_t routeArea = EM39_NO_POINT;   // a type-14 point's index in the room's list
  int32_t lastAppear = EM39_NO_POINT;  // the appearance point used last
  UnitRef<EnemyBase> doorUnit;
  UnitRef<ModelObject> heldPole, heldGun, heldRifle, heldShell, heldThrow, heldDrop, wornObject;
  ModelData* extraParts[4] = {};
  ModelData* maskNode = nullptr;
  ModelData* handNodes[2] = {};
  uint8_t handPose = 255;
  uint8_t heldKind = EM39_HELD_NONE;
  int32_t attackPause = 0, rangedPause = 300, lungePause = 450, dodgePause = 0, slowTimer = 0, awayTimer = 0,
          areaDamagePause = 0;
  uint8_t bodyShrinkTimer = 0;
  int32_t aimFrames = 0, wornHits = 10;
  int32_t hitSinceFlinch = 0, damageScript = 0;
  uint16_t damageTotal = 0;
  uint32_t blockedFrames = 0, quietFrames = 0;
  uint8_t scriptMode = EM39_MODE_NONE;
  uint8_t attackLanded = 0, counterTaken = 0, attackSide = 0, strafeSide = 0;
  int32_t promptDelay = 0, promptVariant = 0, shots = 0, shotDelay = 0, waitFrames = 0, turnFrames = 0;
  uint32_t voiceHandle = 0;
  uint16_t delayedVoice = 0;
  uint8_t delayedVoiceId = 0;
  int musicHandle = -1;
  // The face layer (late forms): its motion work and motion, its step and mode.
  MotWork faceLayer{};
  MotionData faceData{};
  uint8_t faceStep = 20, faceMode = 0;
  // The aim blend of the gun states: the pitch (-255..255), its blend frames and frame counter, and the
  // layer's motion work in its block of the current area (null: no aim blend) with its motion.
  float aimPitch = 0.0f;
  int32_t aimBlendFrames = 0, aimFrame = 0;
  MotWork* aimLayer = nullptr;
  MotionData aimData{};
  // The thrown charge's dodge motions (the back dodge and its key table, the front and the side).
  MotionData dodgeData[3] = {};
  MotFrameTable dodgeKeys{};
  uint8_t struckSeen = 0;  // the long swing's hit flag has been seen
  float headPitch = 0.0f, headYaw = 0.0f;
  float speed = 0.0f, riseSpeed = 0.0f;
  Vec4 stepLeft{}, offsetLeft{};
  uint32_t walkMark = 0;
  uint8_t effectGroupA = 0, effectGroupB = 0;
  float goalYaw = 0.0f, lungeLength = 0.0f;
  uint8_t lungeTravel = 0, promptOffered = 0, hitSeen = 0;
  uint8_t remembered = 0;  // a mode-1 appearance point was passed over
  HitShape shapes[EM39_SHAPES] = {};
  uint8_t fadeLevel = 0, travelFade = 0;  // the model's fade bytes (the view's and the travel's)
};

// ---- The body (em39.cpp) -----------------------------------------------------------------------------

void Em39Perceive(Em39* unit);
void Em39HeadLook(Em39* unit);
void Em39StepFace(Em39* unit);
void Em39StepAimBeam(Em39* unit);
void Em39SetHands(Em39* unit, uint8_t pose);
void Em39SelectHeld(Em39* unit, uint8_t kind);
void Em39PlayVoice(Em39* unit, int id);
// The escape points: the player within 2000 of one sets EM39_ESCAPED.
void Em39CheckEscape(Em39* unit);
// A motion of the package on the body (blend, play flags, start frame).
void Em39Play(Em39* unit, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags, int start = 0);
// The motion of a held object from the unit's package (nothing for a missing object or slot).
void Em39PlayHeld(Em39* unit, ModelObject* object, uint32_t motion, uint32_t flags);
// Effect (47, n) on the unit in a group.
void Em39Effect(Em39* unit, int number, uint8_t group = 0);
void Em39KillEffects(Em39* unit, uint8_t group);
// Body collision (background and pushing) on or off.
void Em39BodyFlags(Em39* unit, bool on);
// The turns toward a point or an angle by at most `max`.
void Em39TurnTo(Em39* unit, const Vec4& point, float max);
void Em39TurnToPlayer(Em39* unit, float max);
// One frame of an evasive state: the motion step, the turn toward the player while the turn frames
// run, and the evasion bit until the motion's cue 4 has been seen; the status, and the event bits.
uint16_t Em39EvadeFrame(Em39* unit, float turn, uint8_t* events);
// The distance to the target (the player, or the goal point while it is active).
float Em39Distance(const Em39* unit);
uint32_t Em39Rand();
bool Em39Coin();
int Em39Rank();
EnemyBase* Em39Player();
// The hit record's no-hit time.
void Em39NoHit(EnemyBase* unit, uint8_t frames);
// The state when the slow timer runs (walk) or not (run).
void Em39WalkOrRun(Em39* unit);
// The damage threshold of the script mode for leaving.
int32_t Em39LeaveThreshold(uint8_t mode);

// ---- Movement (em39_move.cpp) --------------------------------------------------------------------------

void Em39Idle(Em39* unit);
void Em39Search(Em39* unit);
void Em39Hesitate(Em39* unit);
void Em39Ambush(Em39* unit);
void Em39Walk(Em39* unit);
void Em39Run(Em39* unit);
void Em39GoToPoint(Em39* unit);
void Em39TurnAround(Em39* unit);
void Em39FacePlayer(Em39* unit);
void Em39Dodge(Em39* unit);
void Em39Recover(Em39* unit);
void Em39DropDown(Em39* unit);
void Em39LeapToPoint(Em39* unit);
void Em39JumpToPoint(Em39* unit);
void Em39JumpAcross(Em39* unit);
void Em39TurnAtWall(Em39* unit);
void Em39SmashDoor(Em39* unit);
void Em39Vanish(Em39* unit);
// The dodge direction (0 to 3) for the code of the blocked probes (1 +x, 2 -x, 4 -z) and the distance.
int Em39DodgeDirection(int code, float distance);
bool Em39CheckPlayerAim(Em39* unit);
bool Em39CheckHeadAim(Em39* unit);
bool Em39CheckLedge(Em39* unit, bool force);
bool Em39CheckJumpPoint(Em39* unit);
bool Em39FindJumpLink(Em39* unit);
bool Em39FindLanding(Em39* unit);
bool Em39CheckWallTurn(Em39* unit);
bool Em39CheckDoor(Em39* unit);
bool Em39CheckGoal(Em39* unit);
bool Em39CheckRouteArea(Em39* unit);
bool Em39TakeRouteArea(Em39* unit);
void Em39PickRouteArea(Em39* unit);
bool Em39Reappear(Em39* unit);
// The locomotion states' end checks and the dodge check of states 4, 8 and 9.
bool Em39EndChecks(Em39* unit);
bool Em39DodgeCheck(Em39* unit);
// The escape: mode 5 and the vanish when the player reached an escape point.
bool Em39LeaveOnEscape(Em39* unit);

// ---- Attacks (em39_attack.cpp) ---------------------------------------------------------------------------

bool Em39ChooseAttack(Em39* unit);
bool Em39CheckStrafe(Em39* unit);
bool Em39CheckLateStep(Em39* unit);
int Em39HitPlayer(Em39* unit, int record, const Vec4& from, const Vec4& to);
int Em39PoleHitTest(Em39* unit, int record);
// The swing prompt's delay by state and rank.
int32_t Em39PromptDelay(uint8_t state, int rank);
void Em39Sidestep(Em39* unit);
void Em39Strafe(Em39* unit);
void Em39LateStep(Em39* unit);
void Em39Lunge(Em39* unit);
void Em39PoleStrike(Em39* unit);
void Em39PoleSweep(Em39* unit);
void Em39PoleSweepHit(Em39* unit);
void Em39GunBurst(Em39* unit);
void Em39GunLower(Em39* unit);
void Em39GunWalkFire(Em39* unit);
void Em39GunTurnFire(Em39* unit);
void Em39Throw(Em39* unit);
void Em39RifleFire(Em39* unit);
void Em39Swing(Em39* unit);
void Em39SwingHit(Em39* unit);
void Em39Slam(Em39* unit);
void Em39SlamHit(Em39* unit);
// The burst's shots left after the cuts: 5 with the player hit, 0 with him turned more than pi/2 away.
int32_t Em39BurstCut(int32_t shots, bool playerHit, float playerOff);
// The aim blend: the base motion (with its key table) on the body and the up motion (pitch below 0) or
// the down motion on the aim layer at the weight |pitch| / 256, both from the blend's frame with its
// blend frames (which count down); true when the frame counter wraps at the base motion's length.
bool Em39BlendAim(Em39* unit, uint32_t base, uint32_t baseKeys, uint32_t up, uint32_t down);
// The charge in the hand lit and thrown at the velocity: a stick of dynamite with the fuse, which the
// player may dodge with the package's motions (the back dodge 267 with its keys 268, the front 269 and the
// side 273).
void Em39TossCharge(Em39* unit, ModelObject* charge, const Vec4& velocity, int fuse);

// ---- Grabs and the player's routines (em39_grab.cpp) --------------------------------------------------------

bool Em39CatchCheck(Em39* unit);
void Em39OpeningA(Em39* unit);
void Em39OpeningB(Em39* unit);
void Em39GrabLift(Em39* unit);
void Em39GrabCombo(Em39* unit);
void Em39GrabCatch(Em39* unit);
void Em39GrabFinish(Em39* unit);
void Em39CounterBack(void* unit, int32_t value);
void Em39CounterSide(void* unit, int32_t value);
void Em39PlayerThrownBack(EnemyBase* player);
void Em39PlayerKnockedDown(EnemyBase* player);
// The presses the finisher asks for, by rank and the player's hit points.
int32_t Em39PressesNeeded(int rank, int playerHp);
// The finishing point (type 13) nearest to the player within 2000 (XZ); its index or EM39_NO_POINT.
int32_t Em39FindFinishPoint(const Em39* unit);

// ---- Damage, death and the scripted states (em39_script.cpp) -------------------------------------------------

void Em39CheckDamage(Em39* unit);
void Em39RunDamage(Em39* unit);
void Em39RunDie(Em39* unit);
void Em39ScriptStand(Em39* unit);
void Em39Retreat(Em39* unit);
void Em39ScriptPose(Em39* unit);
// Whether a shape (joint + 1) is armour on a late form.
bool Em39ArmourShape(uint16_t joint);

// The players' data package slots (105, 106, 110) read through the checked accessor.
EmBlock Em39PlayerSlot(Em39* unit, uint32_t slot);

// A room script's operation by its slot (EM39_SLOT_*): the query's answer, 0 for an order or another slot.
int Em39RunScript(Em39* unit, int slot);

Em39* Em39Construct(void* slot);
int Em39Create(void* slot);
int Em39Prolog(int argument, ModuleRecord* record);
void Em39Register();
