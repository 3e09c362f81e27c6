// PartnerBase: the class of the computer-controlled partner who follows the player (the escorted
// partner and her variants). Every frame it perceives the player and the enemies, picks a point to walk
// to, walks or runs there along the room's route points, ducks when the player aims past her, covers
// her head when enemies come close, climbs, vaults, jumps down and uses ladders at marked places, reacts
// to hits and hazards, and dies. Her hit points live in SystemWork; the unit's follow them every frame.
//
// The class and its perception, following and standing are partner_base.cpp; the special actions of
// the normal routine partner_actions.cpp; the main routines 1 to 6 and the two hit checks
// partner_damage.cpp; the variants (the modules "rel/pl10.rel", "rel/pl11.rel", "rel/pl12.rel")
// partner_variants.cpp. The armed allies are not partners: they derive from CompanionBase beside it.
#pragma once

#include <cstdint>

#include "prog/player/base/unit_pack.h"
#include "prog/player/partner/companion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/mover/mover.h"

// The partner's character id bytes.
enum : uint8_t {
  PARTNER_ID_NO_COMMANDS = 2,  // the companion of player kind 2 (or the variant of pl10)
  PARTNER_ID_ESCORTED = 3,     // the escorted partner, whatever id created her
  PARTNER_ID_ARMED_ALLY = 4,
};

// Main routines.
enum : uint8_t {
  PARTNER_MAIN_NORMAL = 0,
  PARTNER_MAIN_DAMAGE = 1,
  PARTNER_MAIN_DIE = 2,
  PARTNER_MAIN_OWN = 3,
  PARTNER_MAIN_EXTERNAL = 4,
  PARTNER_MAIN_SCRIPT = 5,
  PARTNER_MAIN_PLAYER_DOWN = 6,
};

// Sub-states of the normal routine.
enum : uint8_t {
  PARTNER_STAND = 0,
  PARTNER_FOLLOW = 1,
  PARTNER_DUCK = 2,
  PARTNER_LINE_OF_FIRE = 4,
  PARTNER_DUCK_B = 5,
  PARTNER_LOOKED_AT = 6,
  PARTNER_COVER = 7,
  PARTNER_VAULT = 8,
  PARTNER_JUMP_TO_ARMS = 9,
  PARTNER_DROP = 10,
  PARTNER_LADDER = 12,
  PARTNER_WAIT_RELEASE = 14,
  PARTNER_OWN_ROUTINE = 15,
  PARTNER_HIDE = 16,
  PARTNER_HOLD_STILL = 17,
  PARTNER_WAIT_HELP = 18,
  PARTNER_WAIT_BELOW = 19,
  PARTNER_WAIT_PANEL = 20,
  PARTNER_NORMAL_STATES = 21,
};

// Mode word bits.
enum : uint16_t {
  PARTNER_MODE_FROZEN = 0x1,
  PARTNER_MODE_WAITING = 0x2,
  PARTNER_MODE_TIRED = 0x4,
  PARTNER_MODE_GO_TO = 0x8,
  PARTNER_MODE_WALK_ONLY = 0x10,
  PARTNER_MODE_BUSY = 0x20,
  PARTNER_MODE_ACTIVE = 0x40,
  PARTNER_MODE_COMMAND_FLAG = 0x80,
  PARTNER_MODE_CROUCH = 0x100,
};
// Request word bits (the high byte carries the two far ones).
enum : uint16_t {
  PARTNER_REQUEST_ENEMY_NEAR = 0x1,
  PARTNER_REQUEST_PLAYER_NEAR = 0x2,
  PARTNER_REQUEST_LOOKED_AT = 0x4,
  PARTNER_REQUEST_WALL = 0x8,
  PARTNER_REQUEST_LINE_OF_FIRE = 0x10,
  PARTNER_REQUEST_COVERING = 0x20,
  PARTNER_REQUEST_ARRIVED = 0x40,
  PARTNER_REQUEST_HELP = 0x80,
  PARTNER_REQUEST_HOLD = 0x100,
  PARTNER_REQUEST_MAY_CALL = 0x200,
  PARTNER_REQUEST_ALERT_AHEAD = 0x1000,  // high byte 0x1
  PARTNER_REQUEST_ENEMY_FAR = 0x2000,    // high byte 0x2
};
// PartnerGetStateBits.
enum : uint32_t {
  PARTNER_STATE_STANDING = 0x1,
  PARTNER_STATE_FOLLOWING = 0x2,
  PARTNER_STATE_SCRIPT_WALK = 0x8,
  PARTNER_STATE_DROP = 0x100,
  PARTNER_STATE_DROP_1 = 0x200,
  PARTNER_STATE_DROP_4 = 0x10000,
  PARTNER_STATE_HURT = 0x80,
  PARTNER_STATE_INACTIVE = 0x400000,
  PARTNER_STATE_GO_TO_REACHED = 0x800000,
  PARTNER_STATE_OWN = 0x1000000,
  PARTNER_STATE_NO_CALL = 0x2000000,
  PARTNER_STATE_HIDING = 0x4000000,
  PARTNER_STATE_HIDDEN = 0x8000000,
  PARTNER_STATE_HIDE_HOLD = 0x10000000,
  PARTNER_STATE_FREE = 0x20000000,
  PARTNER_STATE_WAITING = 0x40000000,
};
// PartnerGetFollowState.
enum : uint32_t {
  PARTNER_FOLLOW_FOLLOWING = 1,
  PARTNER_FOLLOW_WAITING = 2,
  PARTNER_FOLLOW_LIFTED = 0x8,
  PARTNER_FOLLOW_PLACE = 0x10,
  PARTNER_FOLLOW_SPECIAL = 0x20,
};

// The overlay expression's fade direction (overlayFade).
enum : uint8_t { PARTNER_OVERLAY_NONE = 0, PARTNER_OVERLAY_OUT = 1, PARTNER_OVERLAY_IN = 2 };
// The face expressions of SetFace: face A played in and held, and played back out.
enum : int { PARTNER_FACE_A_IN = 1, PARTNER_FACE_A_OUT = 3 };
// The head part the rotation script turns, the frames between its choices.
enum : int { PARTNER_HEAD_JOINT = 4, PARTNER_HEAD_SCRIPT_FRAMES = 88 };

constexpr float kPartnerNoPoint = 193.0f;  // a go-to yaw (or x) that means none
constexpr float kPartnerNoDirection = 123.0f;  // a hit without a direction
enum : uint32_t { PARTNER_PACK_SLOTS = 130 };

class PartnerBase : public CompanionBase {
 public:
  PartnerBase();
  // Releases nothing (the pool drops units without destructors); clears PartnerUnit when it is this.
  ~PartnerBase() override;

  void EventBegin(uintptr_t mode) override;
  void EventEnd(uintptr_t mode) override;
  void Move() override;

  // The variant's operations.
  virtual void LoadBody() {}
  virtual void SetFace(int) {}
  virtual void SetHands(int) {}
  virtual void ChainInit() {}
  virtual void ChainMove() {}
  // A signal from an enemy or a room script (caught or taken, a look): nothing in the base class, and
  // no variant answers it.
  virtual void Signal(int) {}

  UnitPack pack;                  // the unit's data package
  EnemyBase* bodyUnit = nullptr;  // whose model and routine bytes the motions use (herself)
  int32_t headLookRequest = 0;
  Vec4 headLookPoint{};
  float headYaw = 0.0f;  // the head's turn toward the player (held to +-45 degrees)
  uint16_t modeBits = 0;     // PARTNER_MODE_*
  uint16_t requestBits = 0;  // PARTNER_REQUEST_*
  uint8_t overlayFade = 0, overlayPhase = 0;  // PARTNER_OVERLAY_*; the frames of the current fade
  int16_t overlayCountdown = 0;
  uint8_t walkPhase = 0, walkBlend = 0;
  uint8_t idleCountdown = 0;
  float targetYawDelta = 0.0f;
  float targetDistance = 0.0f;
  Vec4 targetPoint{};
  Vec4 crouchFollowPoint{};
  uint32_t playerStatus = 0;  // PlGetStatus at the start of the frame
  uint32_t wallBits = 0;
  Vec4 wallHit{}, wallNormalHit{};
  MotWork overlay{};
  float overlayWeight = 0.0f;
  float actionParam = 0.0f;
  int32_t actionKind = 0;
  int32_t counters[2] = {};  // the first also carries the order to come out of a hiding place
  Vec4 actionDestination{};  // the free point, the hiding place (facing in w), the script's goal
  uint8_t guideCountdown = 0;
  int16_t guideIndex = -1;  // the current guide point of the room's point list, -1 none
  Vec4 waitPoint{};
  float waitYaw = 0.0f;
  EmRoutine partnerRoutine = nullptr;  // run in main routine 3 and sub-state 15
  EmRoutine damageOverride = nullptr;
  Vec4 goToPoint{kPartnerNoPoint, 0.0f, 0.0f, 1.0f};
  float goToYaw = kPartnerNoPoint;
  uint8_t waitCountdown = 0;
  uint8_t routeOffset = 0;
  MotionData dropMotion{};
  MotFrameTable dropTable{};
  UnitSlide slide{};
  uint32_t voiceHandle = 0;
  int16_t lastVoice = -1;  // the index of the last voice she started
  HitShape shapes[4];
  int32_t lookDelay = 0;
  Vec4 previousPosition{};
  Vec4 restPositions[3]{};  // joints 29, 30 and 26
  // What the frame steps keep.
  uint8_t fadeByte = 0;
  uint8_t breathPhase = 0;
  float breathAmplitude = 0.0f;
  float visorAngle = 0.0f;  // the armoured costume's visor (joint 85), degrees
  uint8_t waterCounter = 0, splashPause = 0;
  Vec4 waterPrevious{};
  int32_t stepFrames = 0;  // a counter of the running action's frames
  uint8_t lastPrompt = 0;
  // The head part's rotation script: the frames to the next choice, the entry chosen, and the extra
  // pitch and roll the head has eased to.
  uint8_t headScriptCountdown = 0, headScriptEntry = 0;
  float headScriptPitch = 0.0f, headScriptRoll = 0.0f;
};

// The partner pointer as a PartnerBase; null without a partner or for a unit of another class.
PartnerBase* PartnerOf(EnemyBase* unit);
PartnerBase* PartnerCurrent();

void PartnerInit(PartnerBase* partner);
void PartnerSetMode(PartnerBase* partner, int mode);
void PartnerSense(PartnerBase* partner);
uint32_t PartnerGetStateBits();
uint32_t PartnerGetFollowState();
void PartnerVoice(PartnerBase* partner, int category, int index);
void PartnerResetRoutine(PartnerBase* partner);
void PartnerCancelAction(PartnerBase* partner);
void PartnerTakeDamage(PartnerBase* partner, int damage, float angle, int reaction);
// The per-frame checks that turn hits and hazards into the damage and death routines.
void PartnerHitCheck(PartnerBase* partner);
void PartnerHazardCheck(PartnerBase* partner);
// The special action the surroundings offer (a code of the table; 0 none).
int PartnerActionCheck(PartnerBase* partner);
bool PartnerEnemyBehind(PartnerBase* partner);
// Her step toward the target along her facing (PartnerStepToward): 160 running or 100 walking beyond
// 600, scaled down from there to 310, none at 310 or less; the step made.
float PartnerStepToward(PartnerBase* partner, float distance, bool run);
void PartnerFindGuidePoint(PartnerBase* partner);
