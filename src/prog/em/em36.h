// Enemy type 0x36, module "rel\em36.rel": the regenerating hunter. It hunts the player and the partner
// on the route network, bursts through doors, climbs ledges and vaults low walls, swipes, lunges and
// grabs, and runs its victims through its holds. Its hit points sit in up to five pods on its body
// (1000 each); six regions of its body break when shot and grow back 450 frames later; with a leg shot
// off it crawls.
//
// Variants: 0 and 1 the first body set (textures 18 and 19, dashes, two to four pods), 2 and 3 the
// second (textures 35, glowing parts, its own attacks, five pods), 4 and above the first set with the
// variant-0 textures, no dash, five pods.
//
// Its package: 3 / 20 the main model of the first / second set, 18, 19, 35 the textures, 4 + 2k and
// 5 + 2k (second set 21 + 2k, 22 + 2k) part k intact and damaged, 36 the effect data (bank 45), 37 the
// idle motion and the motions and key tables up to 165, 128 to 130 the pod's model, textures and
// motion, 140 to 142 the growth prop's.
//
// Files: em36.cpp the body, set-up, step, perception, tilt, glow and voices; em36_pods.cpp the pods,
// part damage, regrowth, hit intake, reactions and death; em36_move.cpp waking, the hunt, the crawl
// and the attack choice; em36_attack.cpp the attacks, holds and the routines it runs on the player and
// partner; em36_script.cpp the scripted placements.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/motion/motion_data.h"

struct ModuleRecord;
class ModelData;

// Move sub-states (main routine 1).
enum : uint8_t {
  EM36_IDLE = 0, EM36_CHASE = 1, EM36_DASH = 2, EM36_TURN_AROUND = 3, EM36_CLIMB = 4, EM36_VAULT = 5,
  EM36_ROAR = 6, EM36_SIDE_STEP = 7, EM36_SWIPE = 8, EM36_LUNGE = 9, EM36_GRAB_REACH = 10, EM36_GRAB_HOLD = 11,
  EM36_LEAP_GRAB = 12, EM36_LEAP_HOLD = 13, EM36_SLAM = 14, EM36_GRAB_ONE_ARM = 15, EM36_CRAWL_IDLE = 16,
  EM36_CRAWL_ADVANCE = 17, EM36_CRAWL_TURN = 18, EM36_CRAWL_STRIKE = 19, EM36_CRAWL_LUNGE = 20,
  EM36_CRAWL_HOLD = 21, EM36_STAND_UP = 22, EM36_REGROW_ARMS = 23, EM36_REGROW_ARMS_DOWN = 24,
  EM36_REGROW_LEGS = 25, EM36_POSE_A = 26, EM36_POSE_B = 27, EM36_POSE_C = 28, EM36_ENTRY = 29,
  EM36_ENTRY_LONG = 30, EM36_MOVE_STATES = 31,
};
// Damage sub-states (main routine 2) and die sub-states (main routine 3).
enum : uint8_t {
  EM36_FLINCH = 0, EM36_STAGGER = 1, EM36_POD_BURST = 2, EM36_FLINCH_DOWN = 3, EM36_POD_BURST_DOWN = 4,
  EM36_RECOIL = 5, EM36_DAMAGE_STATES = 6,
};
enum : uint8_t { EM36_DIE = 0, EM36_DIE_DOWN = 1, EM36_DIE_STATES = 2 };
// The placement modes (the entry's start-kind byte); any other is the plain start.
enum : uint8_t { EM36_MODE_POSE_A = 1, EM36_MODE_POSE_C = 2, EM36_MODE_ENTRY = 3, EM36_MODE_ENTRY_LONG = 4 };

// flags36 (typeFlags). The step keeps EM36_KEPT across frames and clears the rest.
enum : uint32_t {
  EM36_SEEN = 0x1,             // the player in sight (1300 up, second collision system)
  EM36_PARTNER_SEEN = 0x2,     // the partner in sight (1500 up)
  EM36_TARGET_PARTNER = 0x4,   // the current target is the partner
  EM36_IN_DAMAGE = EM_TYPE_STATUS_DAMAGED,
  EM36_WALKING = 0x10,
  EM36_CRIPPLED = 0x20,        // kept: the down reactions and deaths
  EM36_NO_REACTION = 0x40,     // hits cause no reaction
  EM36_TILT = 0x80,            // the slope tilt this frame
  EM36_RECOIL_ON_HIT = 0x100,  // a hit sends it to damage sub-state 5
  EM36_AWAKE = 0x200,          // kept
  EM36_LEDGE_MASK = 0x400,     // background collision with the ledge attribute mask
  EM36_SEEN_HIGH = 0x800,      // the player in sight at 500 up (main collision system)
  EM36_CLEAR_LINE = 0x1000,    // as EM36_SEEN with the line attribute 0x4000
  EM36_GLOW = 0x2000,          // glow pulse this frame
  EM36_GLOW_TABLE2 = 0x4000,
  EM36_GLOW_TABLE3 = 0x8000,
  EM36_GLOW_ARM_A = 0x10000,   // the glow only on parts 49 to 51
  EM36_GLOW_ARM_B = 0x20000,   // only on parts 52 to 54
  EM36_GLOW_SOUND = 0x40000,   // kept: the glow sound plays
  EM36_GLOW_QUIET = 0x80000,   // the glow without sounds this frame
  EM36_FLATTEN = 0x100000,     // kept: the dying body flattens
  EM36_STAGGERED = 0x200000,
  EM36_KEPT = 0xFFD40220u,
};
// The motion's event bits the states read.
enum : uint8_t {
  EM36_EV_HIT = 0x1, EM36_EV_GRAB = 0x2, EM36_EV_NO_REACT = 0x4, EM36_EV_TURN = 0x8, EM36_EV_LUNGE = 0x40,
  EM36_EV_STAND = 0x80, EM36_EV_LEDGE = 0x20, EM36_EV_SECOND = 0x2,
};
// damagedParts: one bit a part model.
enum : uint32_t {
  EM36_PART_ARM_A = 0x1, EM36_PART_ARM_B = 0x2, EM36_PART_LEG_A = 0x4, EM36_PART_LEG_B = 0x8, EM36_PART_HEAD = 0x10,
  EM36_PART_BODY = 0x20, EM36_ARMS = 0x3, EM36_LEGS = 0xC,
};
// The placement flag word: the pods laid out, and pod k alive (0x80000000 >> k).
enum : uint32_t { EM36_PODS_LAID = 0x4000000u, EM36_POD_ALIVE0 = 0x80000000u };
// The release request of the scripted placements (placement flag word bit 0).
enum : uint32_t { EM36_RELEASE = 0x1 };
enum : int {
  EM36_BANK = 45, EM36_PODS = 5, EM36_PARTS = 7, EM36_PROPS = 3, EM36_GLOW_PARTS = 14, EM36_SHAPES = 30,
  EM36_POD_HP = 1000, EM36_REGROW = 450, EM36_GROW_PROPS_AT = 300, EM36_MASH_ESCAPE = 30,
};
// The status flags it reads and raises.
enum : uint32_t {
  EM36_STAT_IGNORE_PARTNER = 20, EM36_STAT_PODS = EM_STAT_DRAW_ALT, EM36_STAT_GRAB = EM_STAT_GRAB,
  EM36_STAT_PARTNER_HELD = 66, EM36_STAT_NO_VAULT = 68,
};
extern const char EM36_MODULE_FILE[];
extern const EmAttackParam Em36AttackTable[2];

struct Em36Pod {
  UnitRef<ModelObject> object;
  int16_t hp = 0;
  int32_t shape = 0;  // the spare hit shape that follows it
};

class Em36 : public EmType {
 public:
  static constexpr uint8_t kType = 0x36;
  ~Em36() override;
  void Move() override;
  // Slot 9: the scripted appearance (move sub-state 27, step 0); 0.
  int StartAppearance();
  // Slots 10 and 11, reached by the room scripts through the actor operations.
  int IsAwake() const;
  void Wake();
  int ScriptQueryState() override { return IsAwake(); }
  int ScriptHoldTest(const Vec4*, const Vec4*) override {
    Wake();
    return 0;
  }

  // Perception.
  float playerYaw = 0.0f, playerYawAbs = 0.0f, partnerYaw = 0.0f, partnerYawAbs = 0.0f, partnerFlat2 = 1.0e16f;
  float targetYaw = 0.0f, targetYawAbs = 0.0f, targetDist2 = 1.0e8f, playerRoute = 1.0e8f, partnerRoute = 1.0e8f;
  Vec4 playerPoint{}, partnerPoint{}, targetPoint{};
  Em36Pod pods[EM36_PODS];
  UnitRef<ModelObject> partProps[EM36_PARTS][EM36_PROPS];
  ModelData* partModels[EM36_PARTS] = {};
  uint32_t damagedParts = 0;
  int32_t regrowTimer[EM36_PARTS] = {};
  float tiltPitch = 0.0f, tiltShift = 0.0f;
  int16_t tiltHold = 30;
  float wallYaw = 0.0f;
  Vec4 sidePoint{};
  float flattenScale = 1.0f;
  int32_t restTimer = 0, attackPause = 0, dashPause = 0, alertPause = 0, stuckFrames = 0;
  uint32_t voiceHandle = 0, heldSound = 0;
  uint16_t voiceTimer = 0, burnTimer = 0, hissTimer = 0;
  uint8_t noPushTimer = 0, frameCount = 0, attackHit = 0;
  uint8_t effectGroup[5] = {65, 66, 67, 68, 69};
  // The general counters (turn, track, hold / move / pulse) and the turn target.
  int32_t turnCounter = 0, trackCounter = 0, holdCounter = 0, moveCounter = 0;
  float turnTarget = 0.0f;
  Vec4 attackTarget{};
  // The glow of parts 46 to 59 and the colour scale it gives each (the drawing reads it; up to 8).
  float glow[EM36_GLOW_PARTS] = {};
  Vec4 glowColour[EM36_GLOW_PARTS] = {};
  Vec4 bodyTint{1.0f, 1.0f, 1.0f, 0.0f};  // part 45's colour scale
  HitShape shapes[EM36_SHAPES] = {};
  int32_t dieCounter = 0;
  MotionData propMotion{}, podMotion{};  // the growth props' and the pods' motions
  uint8_t* trackBuffer = nullptr;  // the motion's 208-byte extra-track buffer (null: none)
  uint32_t placementMode = 0;      // the start-kind byte read at set-up
};

// ---- The body (em36.cpp) ----------------------------------------------------------------------------

bool Em36SecondSet(const Em36* unit);
void Em36Perceive(Em36* unit);
void Em36Voice(Em36* unit, int number);
void Em36Growl(Em36* unit);
// The motion's sound byte 7 to 15 or 57: voice (byte - 1), and the byte cleared; others stay.
void Em36MotionVoices(Em36* unit);
uint32_t Em36Sound(Em36* unit, int index, const Vec4* at = nullptr);
// Effect (45, n) on the unit with the id and group.
void Em36Effect(Em36* unit, int number, uint32_t effectId = 0, uint32_t group = 0);
// The idle effects (8 and 9, id 1; the second set only 9).
void Em36IdleEffects(Em36* unit);
// Every effect of id 1 (or any id) of a group.
void Em36KillGroup(Em36* unit, uint32_t group, bool idOne);
Vec4 Em36PartPos(Em36* unit, int part);
// Binds part k's intact or damaged model (a missing slot: one line, the part keeps what it had).
void Em36SetPartModel(Em36* unit, int part, bool damaged);
// The play flags of a mirror request: mirrored on an even draw.
uint32_t Em36Mirror();
bool Em36Mirrored(const Em36* unit);
void Em36Glow(Em36* unit);
// The rank pause of the leap grab.
void Em36RankPause(Em36* unit);
bool Em36PlayerAlive();
void Em36RunMove(Em36* unit);

// ---- Pods, damage, regrowth and death (em36_pods.cpp) ---------------------------------------------------

void Em36CreatePods(Em36* unit);
void Em36TrackPods(Em36* unit);
void Em36ZoneShapes(Em36* unit);
void Em36RegrowTimers(Em36* unit);
void Em36BurnParts(Em36* unit);
void Em36ReleaseProps(Em36* unit, int part);
int Em36BreakPart(Em36* unit);
void Em36TakeHits(Em36* unit);
// The zone (0 to 5) of a hit shape's joint field.
int Em36Zone(uint16_t joint);
// The reaction table's action of a damage kind (for tests): table 0 A, 1 B, 2 C.
enum : uint8_t { EM36_ACT_E, EM36_ACT_B, EM36_ACT_B10, EM36_ACT_BNEAR, EM36_ACT_P, EM36_ACT_N };
uint8_t Em36Reaction(int table, uint32_t kind);
void Em36RunDamage(Em36* unit);
void Em36RunDie(Em36* unit);
void Em36RegrowArms(Em36* unit);
void Em36RegrowArmsDown(Em36* unit);
void Em36RegrowLegs(Em36* unit);
// Whether the dash test holds.
bool Em36DashTest(const Em36* unit);
void Em36AfterDash(Em36* unit, uint8_t subStep = 0);

// ---- The hunt (em36_move.cpp) -----------------------------------------------------------------------------

void Em36CheckWake(Em36* unit);
int Em36ChooseAttack(Em36* unit);
int Em36CheckClimb(Em36* unit);
int Em36CheckVault(Em36* unit);
int Em36AvoidAlert(Em36* unit);
int Em36RegrowCheck(Em36* unit);
void Em36Idle(Em36* unit);
void Em36Chase(Em36* unit);
void Em36Dash(Em36* unit);
void Em36TurnAround(Em36* unit);
void Em36Climb(Em36* unit);
void Em36Vault(Em36* unit);
void Em36Roar(Em36* unit);
void Em36SideStep(Em36* unit);
void Em36CrawlIdle(Em36* unit);
void Em36CrawlAdvance(Em36* unit);
void Em36CrawlTurn(Em36* unit);
void Em36StandUp(Em36* unit);

// ---- Attacks and holds (em36_attack.cpp) ----------------------------------------------------------------

int Em36AttackHit(Em36* unit, const Vec4& point, int record, const Vec4& previous);
void Em36GrabWindowFar(Em36* unit);
void Em36GrabWindowNear(Em36* unit);
void Em36GrabWindowAround(Em36* unit);
void Em36Swipe(Em36* unit);
void Em36Lunge(Em36* unit);
void Em36GrabReach(Em36* unit);
void Em36GrabHold(Em36* unit);
void Em36LeapGrab(Em36* unit);
void Em36LeapHold(Em36* unit);
void Em36Slam(Em36* unit);
void Em36GrabOneArm(Em36* unit);
void Em36CrawlStrike(Em36* unit);
void Em36CrawlLunge(Em36* unit);
void Em36CrawlHold(Em36* unit);
void Em36PlayerFlung(EnemyBase* player);
void Em36PlayerHeld(EnemyBase* player);
void Em36PlayerPinned(EnemyBase* player);
void Em36PlayerCrushed(EnemyBase* player);
void Em36PlayerHeldLow(EnemyBase* player);
void Em36PartnerFlung(EnemyBase* partner);

// ---- Scripted placements (em36_script.cpp) ----------------------------------------------------------------

void Em36ScriptPoseA(Em36* unit);
void Em36ScriptPoseB(Em36* unit);
void Em36ScriptPoseC(Em36* unit);
void Em36ScriptEntry(Em36* unit);
void Em36ScriptEntryLong(Em36* unit);

Em36* Em36Construct(void* slot);
int Em36Create(void* slot);
int Em36Prolog(int argument, ModuleRecord* record);
void Em36Register();
