// Enemy type 0x2C, module "rel\em2c.rel": a large crawling creature with a long tail. It walks and runs
// on the floor along the route toward the player, climbs onto ceilings and walls, bites down from them
// or lets go, hides 4000 above the player and drops onto him (or sends its second body, variant 1, to
// drop instead), bites, snaps and sweeps its tail, hands the player routines of its own (held, thrown,
// the dodges, the counter-kick, the struggles, the death) and turns for a while into a faster glowing
// second form that takes triple damage.
//
// Its package: 3 the effect data (bank 36), 4 and 5 the full body (variant 0), 133 and 5 the second
// body (variant 1), 6 to 148 the motions and key tables the states name by slot (the player's
// motions of its routines among them, save 71, 72 and 75, which are the player's own package's).
//
// Files, one a concern: em2c_body (this header: the body, the senses, the damage intake, the second
// form, the small routines), em2c_ground (the ground states and the attack choice), em2c_attack (the
// attack states, the attack test and the player's routines), em2c_surface (walls and ceilings),
// em2c_lurk (lurking above the player, the drops, the second body), em2c_react (the reactions and the
// death).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/chain/chain.h"

struct ModuleRecord;
class EmSharedHelper;
struct RenderTexSlot;
struct MotCameraRecord;

// Move sub-states (main routine 1).
enum : uint8_t {
  EM2C_IDLE = 0, EM2C_WALK = 1, EM2C_RUN = 2, EM2C_TURN_ABOUT = 3, EM2C_APPEAR = 4, EM2C_SIDE_STEP = 5,
  EM2C_SCUTTLE = 6, EM2C_ROAR = 7, EM2C_CROUCH = 8, EM2C_BITE = 9, EM2C_LUNGE_BITE = 10, EM2C_SNAP = 11,
  EM2C_TAIL_SWEEP = 12, EM2C_DUCK = 13, EM2C_PAUSE = 14, EM2C_RECOVER = 15, EM2C_LEAP_FLIP = 16,
  EM2C_LEAP_CEILING = 17, EM2C_LEAP_VANISH = 18, EM2C_LURK = 19, EM2C_SEND_PARTNER = 20, EM2C_DROP_TO_FLOOR = 21,
  EM2C_LEAP_DOWN = 22, EM2C_FORM_IDLE = 23, EM2C_FORM_WALK = 24, EM2C_FORM_BITE = 25, EM2C_FORM_ENDS = 26,
  EM2C_SETTLE = 27, EM2C_CLING = 28, EM2C_CRAWL = 29, EM2C_SURFACE_BITE = 30, EM2C_SURFACE_TURN = 31,
  EM2C_LET_GO = 32, EM2C_LURK_AMBUSH = 33, EM2C_ENTRANCE = 34, EM2C_DROP_IN = 35, EM2C_PARTNER_LURK = 36,
  EM2C_PARTNER_DROP = 37, EM2C_MOVE_STATES = 38,
};
// Damage sub-states (main routine 2) and die sub-states (main routine 3).
enum : uint8_t {
  EM2C_FLINCH = 0, EM2C_STAGGER = 1, EM2C_KNOCKED_DOWN = 2, EM2C_THROWN_OFF = 3, EM2C_LIGHT_FLINCH = 4,
  EM2C_FORM_BEGINS = 5, EM2C_FORM_DROP = 6, EM2C_FORM_FLINCH = 7, EM2C_KICKED_DOWN = 8, EM2C_DAMAGE_STATES = 9,
};
enum : uint8_t { EM2C_DEAD = 0, EM2C_DEATH = 1, EM2C_BURST = 2, EM2C_COLLAPSE = 3, EM2C_FALLS_DEAD = 4, EM2C_DIE_STATES = 5 };

// typeFlags. Move keeps only EM2C_KEPT from one frame to the next, so a state's bits hold while it sets
// them every frame; the damage check reads what the last frame's state left.
enum : uint32_t {
  EM2C_SEES = 0x1,            // the player's head point is in sight
  EM2C_REACTING = EM_TYPE_STATUS_DAMAGED,  // in a damage or death reaction
  EM2C_CLINGING = 0x20,       // on a wall or ceiling: no background collision
  EM2C_AIRBORNE = 0x40,       // small body, masked background collision
  EM2C_LOOKS = 0x80,          // the head looks at the player
  EM2C_BUSY = 0x100,
  EM2C_STAGGERS = 0x400,      // the motion's key marks a stagger
  EM2C_SECOND_FORM = 0x800,
  EM2C_FALLING = 0x1000,      // no unit push; any hit knocks it down
  EM2C_WALKED_LONG = 0x2000,  // walkFrames above 450
  EM2C_ON_BACK = 0x4000,      // has been on its back
  EM2C_NO_REACTION = 0x8000,
  EM2C_ATTACKING = 0x10000,
  EM2C_TAIL_PAUSED = 0x20000,
  EM2C_DODGES = 0x40000,      // shots may be dodged
  EM2C_KEEP_ONE = 0x100000,   // damage leaves at least 1 hit point
  EM2C_LURKING = 0x200000,    // above the player: the second form drops it
  EM2C_CANNOT_DIE = 0x400000,
  EM2C_KEPT = 0x1 | 0x200 | 0x400 | 0x800 | 0x2000 | 0x4000 | 0xFF800000u,
};
// The placement's status word (placeFlags) as the room script and the two bodies use it.
enum : uint32_t {
  EM2C_PLACE_RELEASE = 0x1,         // starts the drop-in, the entrance or a partner's drop
  EM2C_PLACE_PARTNER_SWITCH = 0x2,  // variant 1 goes to its drop (sub-state 37)
  EM2C_PLACE_LANDED = 0x4,          // cleared when an attack starts, set when it lands
  EM2C_PLACE_ENTERED = 0x8,         // the scripted entrance has finished
  EM2C_PLACE_DROPPING = 0x40000000u,
};
// The global game flags the type reads and sets.
enum : uint32_t { EM2C_FLAG_FORM_STARTED = 0, EM2C_FLAG_DROPPED = 1, EM2C_FLAG_SECOND_FORM = 64 };
// Placement bytes of the start states.
enum : uint8_t { EM2C_START_LURK = 1, EM2C_START_DROP_IN = 2, EM2C_START_PARTNER_DROP = 3 };
enum : uint16_t { EM2C_ROOM = 0x221 };
// The room's marker points the type reads: no-go points (no ceiling leap, let go of surfaces within
// 1500) and the points of the drop from above.
enum : uint8_t { EM2C_EMI_NO_GO = 16, EM2C_EMI_DROP = 18 };
enum : int { EM2C_BANK = 36 };
enum : uint32_t { EM2C_SURFACE_MASK = 0x383830, EM2C_AIR_MASK = 0x980800, EM2C_WALLS_MASK = 0x8000 };
// The id of a door and of the other object enemy the lurking states shy from.
enum : uint8_t { EM2C_DOOR_ID = 0x51, EM2C_GATE_ID = 0x5E };
enum : int32_t { EM2C_FORM_TIME = 900, EM2C_FLINCH_DAMAGE = 1000, EM2C_WALK_LONG = 450 };
// The motion work's camera record: one 208-byte block of the current memory area a unit.
enum : uint32_t { EM2C_MOTION_BLOCK = 208 };
extern const char EM2C_MODULE_FILE[];

// The gait blend's motions: the main motion with its key table, its two overlays and the play flags.
struct Em2cGait {
  uint32_t main = 0, keys = EM_NO_KEYS, overlayA = 0, overlayB = 0, flags = 0;
};

class Em2c : public EmType {
 public:
  static constexpr uint8_t kType = 0x2C;
  void Move() override;

  int32_t stateTimer = 0, stateTimer2 = 0, stateTimer3 = 0, stateChoice = 0;
  float stateAngle = 0.0f;
  float turnToRoute = 0.0f, absTurnToRoute = 0.0f;
  Vec4 routeTarget{};
  float routeDist = 0.0f, homeRouteDist = 0.0f;
  Vec4 homePoint{}, startPosition{}, startRotation{};
  float jumpYaw = 0.0f;
  float headBearing = 0.0f, absHeadBearing = 0.0f;
  ChainDesc tailChain{};
  uint8_t tailReady = 0;
  CamBlock evadeCamera{};
  Vec4 fallVelocity{};
  Vec4 surfaceNormal{0.0f, 1.0f, 0.0f, 0.0f};
  int32_t actionWait = 0, alertCooldown = 0, smokeCountdown = 0, walkFrames = 0;
  uint32_t stuckCount = 0;
  int32_t damageAccum = 0, aimedCount = 0, waitCountdown = 0, runCooldown = 0, doorCooldown = 0;
  Vec4 crawlPoint{};
  float headYaw = 0.0f;
  int32_t secondFormTimer = 0;
  UnitRef<EnemyBase> partner;
  EmSharedHelper* sharedCounters = nullptr;
  RenderTexSlot* renderTexture = nullptr;
  uint8_t materialOverride[6] = {};
  float turnRate = 0.0f;
  int32_t gaitBlend = 0, gaitFrame = 0;
  MotWork motion2{};
  Em2cGait gait{};
  MotionData overlayMotions[2] = {};
  uint32_t loopSound = 0;
  uint16_t loopSoundCountdown = 0;
  uint8_t attackLanded = 0, promptTaken = 0;
  uint8_t auraGroup = 0, bodyGroup = 0;
  uint8_t landPending = 0;  // the landing's sound and upright normal wait for the next frame
  uint8_t killCounted = 0;  // the kill is counted once, whichever deaths follow each other
  MotCameraRecord* motionBlock = nullptr;
  // The player's counters (A, B, C) while one of the type's routines runs on him, and the motion of
  // his own package it plays.
  int32_t playerCount[3] = {};
  EmRoutine playerRoutine = nullptr;  // the routine last handed to the player
  MotionData playerMotion{};
  MotFrameTable playerKeys{};
  HitShape shapes[13];
};

// ---- The damage intake's pieces ----------------------------------------------------------------------

// The damage of a hit (100 for kinds above 48; three times in second form).
int Em2cHitDamage(const Em2c* unit, uint8_t kind, bool near);
// The hit effect of bank 36 by kind (-1 none).
int Em2cHitEffect(uint8_t kind, bool near, bool secondForm);
// Whether a shot of the kind may be dodged now (the draw's 0..255 modulo 100 of 50 or more dodges).
bool Em2cDodges(const Em2c* unit, uint8_t kind, uint8_t draw);
// The dodge's state: the duck (13) for a hit above the unit's height + 1700, else the side-step (5).
uint8_t Em2cDodgeState(const Em2c* unit, const Vec4& hit);
// The reaction of a living unit to a hit: the damage sub-state, or EM2C_NO_STATE; draws are bytes of
// the shared random generator (taken only where the rule draws).
enum : int { EM2C_NO_STATE = -1 };
int Em2cReaction(Em2c* unit, uint8_t kind, bool near, float hitAngle);
// The routine bytes a kill leads to (main routine 2 or 3 and the sub-state).
void Em2cDeathChoice(Em2c* unit);
void Em2cEnterSecondForm(Em2c* unit);
// The second form's glow ended (alpha 0, override mode 0).
void Em2cEndGlow(Em2c* unit);

// ---- What the states share -------------------------------------------------------------------------

void Em2cTo(Em2c* unit, uint8_t sub);
void Em2cPlay(Em2c* unit, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags);
// Effect n of bank 36 on the unit in a group (tagged by the unit), on the unit with no tag, and in the
// world at a point.
void Em2cEffect(Em2c* unit, int number, uint8_t group = 0);
void Em2cEffectUntagged(Em2c* unit, int number);
void Em2cEffectAt(Em2c* unit, int number, const Vec4& at, const Vec4* rotation = nullptr);
// Every effect of a group the unit tagged.
void Em2cKillGroup(Em2c* unit, uint8_t group);
uint32_t Em2cSound(Em2c* unit, int index, const Vec4* at = nullptr);
void Em2cStopBreath(Em2c* unit);  // the breathing stopped, restarted in 2 frames
bool Em2cMirrored(const Em2c* unit);
uint32_t Em2cKeepSide(const Em2c* unit);  // 0x41 when mirrored, else 1
bool Em2cAlive(const Em2c* unit);
bool Em2cSecondForm(const Em2c* unit);
bool Em2cInSight(const Em2c* unit);
bool Em2cFacingRoute(const Em2c* unit);
bool Em2cHangingBack(const Em2c* unit);
bool Em2cInRoom();
bool Em2cPlayerHelpless();
// |yaw step| from the player's facing to the unit: 0 ahead of him, pi behind.
float Em2cBearing(const Em2c* unit);
// The random draw's low bit (a chance of 1 in 2).
bool Em2cCoin();
// A point in a model's full frame (the unit's tilt on a surface included), and a world point taken into
// the unit's.
Vec4 Em2cFramePoint(const ModelObject* model, float x, float y, float z);
Vec4 Em2cToFrame(const Em2c* unit, const Vec4& point);
// The heading of the body's forward axis (atan2 of its world z axis' x over z).
float Em2cForwardHeading(const Em2c* unit);
// The floor under the unit more than 250 below it: the fall (sub-state 32) starts; true then.
bool Em2cFallCheck(Em2c* unit);
bool Em2cAimedAt(const Em2c* unit);
void Em2cLoopSound(Em2c* unit);
void Em2cLandSound(Em2c* unit);
void Em2cThudSound(Em2c* unit);
// The doors on the way (walk and run), and the bite through a door.
void Em2cDoorOnPath(Em2c* unit);
void Em2cBreakDoor(Em2c* unit);
// One frame of a fall: the velocity added before and after the floor query with gravity 20 between;
// true with the position on the floor when it went below it.
bool Em2cFallStep(Em2c* unit);
// The player's root point at a scale (the player's position without him).
Vec4 Em2cPlayerRoot(float scale);

Em2c* Em2cConstruct(void* slot);
int Em2cCreate(void* slot);
int Em2cProlog(int argument, ModuleRecord* record);
void Em2cRegister();
