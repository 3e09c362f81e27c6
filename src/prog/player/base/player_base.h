// PlayerBase: the base class of every character the player steers. It derives from the enemy
// framework's EnemyBase (the character-pool unit with its routine bytes, hit record, hit points and
// motion) and adds the player's work record, the companions every kind shares (weapon holder,
// head-look controller, twist source, body parts, push finder, slide mover), the collision body and
// damage capsules, and the per-frame Move that drives the player's state machine. The player kinds
// (kinds/) derive from it and fill the body, hands, face and chains through its virtual operations.
//
// The companions are fields of the unit, not heap objects: the character pool drops its units
// without destructors at every room load, so nothing a unit holds may need freeing. The motion table
// and the wall-action hooks come from the room's current memory area and die with it.
#pragma once

#include <array>
#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/base/pl_unit_ref.h"
#include "prog/player/body/pl_body.h"
#include "prog/player/base/unit_carry.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/player/push/pl_push.h"
#include "prog/world/mover/mover.h"

class PlayerBase;
using PlRoutine = void (*)(PlayerBase* player);

// Main states (the main routine byte).
enum : uint8_t {
  PL_MAIN_NORMAL = 0,
  PL_MAIN_DAMAGE = 1,
  PL_MAIN_DIE = 2,
  PL_MAIN_OWN = 3,
  PL_MAIN_EXTERNAL = 4,
  PL_MAIN_EVENT = 5,
  PL_MAIN_SPECIAL = 6,
  PL_MAIN_STATES = 7,
};

// playerFlags bits.
enum : uint32_t {
  PL_FLAG_NO_WEAPON_YET = 0x1,
  PL_FLAG_EVENT = 0x2,
  PL_FLAG_VIEW_LOCK = 0x4,   // a view that locked input: released with CamReturnToAreaClear
  PL_FLAG_CLOSE_VIEW = 0x8,  // the camera's close view (pushing)
  PL_FLAG_CAMERA_OVERRIDE = 0x10,
  PL_FLAG_ACTION_MARK = 0x40,
  PL_FLAG_FRAME_80 = 0x80,  // per-frame marks, cleared at the top of every Move
  PL_FLAG_CLIMBING = 0x100,
  PL_FLAG_LIGHT_OVERRIDE = 0x200,
  PL_FLAG_NEAR_FADE = 0x800,  // the camera-near fade is allowed
  PL_FLAG_KNIFE = 0x1000,     // the knife selected in the second control type
  PL_FLAGS_VIEWS = PL_FLAG_VIEW_LOCK | PL_FLAG_CLOSE_VIEW | PL_FLAG_CAMERA_OVERRIDE | PL_FLAG_LIGHT_OVERRIDE,
  PL_FLAGS_PER_FRAME = PL_FLAG_FRAME_80 | PL_FLAG_CLIMBING,
};
// stateFlags bits.
enum : uint16_t { PL_STATE_EVENT_RETURN = 0x100 };

enum : uint32_t { PL_STATE_WORDS = 13 };
constexpr float kPlNoDirection = 123.0f;  // a hit without a direction

// The player's collision body and capsules (PlInitBody).
constexpr float kPlBodyRadius = 400.0f, kPlBodyPush = 200.0f;
enum : int { PL_BODY_SIZE_FRAMES = 10 };

enum : int32_t { PL_EFFECT_NONE = 255 };  // an effect pair's bank or number that names none

// Water-effect pairs (effect bank, number): idle ripple, walking splash, running splash.
struct PlWaterEffects {
  int32_t pairs[3][2] = {};
};

// The upper-body twist source: its second word is the twist angle.
struct PlTwistSource {
  int32_t word0 = 0;
  float twist = 0.0f;
  int32_t words[2] = {};
};

// The linked actor a room or enemy stores in the player (unit and value).
struct PlLinkedActor {
  PlUnitRef unit;
  int32_t value = 0;
};

class PlayerBase : public EnemyBase {
 public:
  PlayerBase();
  ~PlayerBase() override = default;

  // ---- The operations of EnemyBase ----
  void EventBegin(uintptr_t mode) override;
  void EventEnd(uintptr_t mode) override;
  void Move() override;
  void SetPauseRun(int on) override;

  // ---- The player's own virtual operations, filled by the kinds ----
  virtual void RoomEffects() {}
  // Called at the end of every free normal frame, by the quick turn and by the weapon-ready state;
  // 1 when it used the frame.
  virtual int FreeStateHook() { return 0; }
  virtual void LoadBody() {}
  virtual void BindMotions() {}
  // Hands by pose: 0 empty, 1 the weapon's hand, 11 no change (right), 99 the previous (left), small
  // numbers the kind's fixed poses.
  virtual void SetRightHand(int) {}
  virtual void SetLeftHand(int) {}
  // Hands from hand model data the caller supplies (weapons, events).
  virtual void SetRightHandData(const PlBlock&) {}
  virtual void SetLeftHandData(const PlBlock&) {}
  virtual void SetFaceAnim(int) {}
  virtual void HeadVariant(const PlBlock&, const PlBlock&) {}
  virtual void HeadVariant2(int) {}
  virtual void ExtraModel() {}
  virtual void FrameExtra() {}
  virtual void ChainInit() {}
  virtual void ChainMove() {}

  // ---- The work record ----
  int32_t stateWork[PL_STATE_WORDS] = {};
  uint16_t stateFlags = 0;
  uint16_t actionTimer = 0;
  uint32_t playerFlags = 0;
  PlMotionTable* motionTable = nullptr;
  PlEventHooks* eventHooks = nullptr;
  MotWork layerMotion{};  // the second motion of the body (look and aim poses)
  uint8_t idleStartFrame = 0;
  uint8_t idleBlendFrames = 0;
  uint8_t quickTurnWindow = 0;
  uint8_t kindCounter = 0;
  uint32_t voiceHandle = 0;
  PlUnitRef lockTarget;
  uint8_t lookState = 0;
  uint8_t staggerMark = 0;
  uint16_t stagger = 0;
  Vec4 savedPos{};
  HitShape extraShapes[4];
  uint32_t hitBodyArg = 0;
  EmRoutine sub10Routine = nullptr;
  PlWaterEffects* waterEffects = nullptr;
  uint32_t waterWord = 0;
  Vec4 wallFacing{};
  Vec4 ledgeNormal{};
  float ledgeDrop = 0.0f;
  Vec4 wallHit{};
  Vec4 wallNormalProbe{};  // the wall probe's normal (the model's wallNormal is its background check's)
  uint32_t wallAttr = 0;
  PlWeaponHolder weaponHolder;
  PlHeadLook headLook;
  PlTwistSource twistSource;
  PlBodyParts bodyParts;
  PlPushFinder pushFinder;
  UnitSlide slide;
  Vec4 startPos{};
  uint8_t climbMark = 0;
  float fadeStep = 0.0f;
  float opacity = 1.0f;
  uint8_t nearAlpha = 255;  // the camera-near fade's alpha byte
  float rideSteer = 0.0f;
  UnitRef<EnemyBase> rideUnit;       // the ridden vehicle or boat, live with the serial it had
  UnitRef<ModelObject> heldHarpoon;  // the boat's hand harpoon in the right hand
  float aimYaw = 0.0f;
  // Fields other parts read.
  int32_t mashCounter = 0;
  uint8_t idleAnimMode = 0;
  PlLinkedActor linkedActor;
  uint8_t partnerCallCountdown = 0;
  uint32_t weaponMode = 0;
  uint8_t kind46LineSwitch = 0;
  uint8_t carrierStopMark = 0;
  uint8_t vehicleStopMark = 0;
  uint8_t specialState = 0;  // 0 none; 10 seized by an enemy's limb (the room objects set it)
  UnitCarry carry;           // the platforms' and the room vehicle's record
  // The footstep effects on surface 4 (bank, number) of step kinds 0 and 1; PL_EFFECT_NONE for none.
  int32_t footstepEffects[2][2] = {{PL_EFFECT_NONE, PL_EFFECT_NONE}, {PL_EFFECT_NONE, PL_EFFECT_NONE}};
  const uint16_t* jointRemap = nullptr;
  PlWaterEffects waterTable;  // what waterEffects points at once a table is given
  Vec4 waterPrevious{};
  PlWeaponFamilyFn familySeen = nullptr;  // the weapon-ready hook the ready state ran last
};

// The one player: the world's g_PlayerUnit when it is a PlayerBase (a stand-in unit of another class
// reads as none).
PlayerBase* PlPlayer();

// The main-state table (writable: entry 4 holds the external routine, entry 0 is reset by PlInitBody).
extern EmRoutine PlMainStateTable[PL_MAIN_STATES];
// The joint remap of the player's motion tracks (track -> joint).
enum : uint32_t { PL_JOINT_REMAP_ENTRIES = 130 };
extern const std::array<uint16_t, PL_JOINT_REMAP_ENTRIES> PlJointRemap;

PlayerBase* PlayerOf(EnemyBase* unit);

void PlCreateCompanions(PlayerBase* player);
void PlInitBody(PlayerBase* player);
void PlPlaceAtStart(PlayerBase* player);

// Hit points by player kind (SystemWork's player and partner maxima), and the game start.
void PlHpInit();
void PlGameStartInit();
void PlSetMotionSpeed(float speed);
int PlHealthClass();
bool PlIsIdleState(const EnemyBase* unit);
bool PlIsHealthy(const PlayerBase* player);
// The base of the health rules: 600 for the partner character as player, else 1200.
int PlHealthBase();
// The player's hit points as SystemWork holds them (the unit's hp follows them).
int PlHp();

// The per-frame steps of Move, in their order.
bool PlFloorFlagCheck(PlayerBase* player);
void PlLookBackStep(PlayerBase* player);
bool PlPartnerDownCheck(PlayerBase* player);
void PlNearFade(PlayerBase* player);
void PlFadeStep(PlayerBase* player);
void PlKnifeToggle(PlayerBase* player);

// stateWork word i read and written as a float (words 8, 9 to 12).
float PlWordFloat(const PlayerBase* player, uint32_t i);
void PlWordSetFloat(PlayerBase* player, uint32_t i, float value);

// Sounds of the player (category, number) at a part's world position (part < 0: the unit's), tagged
// with the player's id.
uint32_t PlSound(PlayerBase* player, int category, int number, int part);
// The world position of part n (the unit's own position without it).
Vec4 PlPartPosition(const PlayerBase* player, int n);
