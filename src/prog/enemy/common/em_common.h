// EmCommon: the class of the common enemy family (ids 0x10 to 0x20 and 0x40 to 0x4F but 0x4B and
// 0x4E, the module characters of the variant modules). One class serves them all; the differences come
// from the variant module's set-up, the variant byte and the placement fields.
//
// A state machine of the four routine bytes: main routine 0 set-up (EmCommonInit), 1 move (111 check
// and routine pairs by sub-state), 2 damage (22 sub-states), 3 death (6 sub-states), 4 motion only,
// 255 release. Move runs once a frame from the pool's EmUpdate: the hit intake, the timers, the
// routine, the release when asked for, then the work every routine shares (scale, aim, matrices,
// collision, shadow fade, held objects, fuses, joined units' hit shapes).
//
// Units kept across frames (held and carried objects, joined props, the bound unit) are UnitRefs:
// used only while live with the serial taken when they were joined.
#pragma once

#include <array>
#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/draw/shadow.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/chain/chain.h"
#include "prog/world/motion/motion_data.h"

// The shared six shadow points (model joints 21, 19, 18, 25, 23, 22), which the common family and the
// rooted creatures cast.
enum : uint32_t { EM_SHADOW_POINT_COUNT = 6 };
extern const ShadowPoint EM_SHADOW_POINTS[EM_SHADOW_POINT_COUNT];

class ModelData;
struct EmGrabZone;
class EmSharedHelper;
class EmSoundHelper;

// ---- aiFlags ------------------------------------------------------------------------------------
// Per-frame bits are cleared by Move before the routine runs (EM_AI_PER_FRAME_KEEP is the mask that
// stays); the routine that holds a posture sets them again, so the intake sees the last frame's.
enum : uint32_t {
  EM_AI_SEES_PLAYER = 0x1,          // kept: sight of the player is clear (the target tracking)
  EM_AI_SEES_PARTNER = 0x2,         // kept
  EM_AI_LINK_TRACKING = 0x4,        // cleared after the target tracking (variants 10 and 13)
  EM_AI_IN_DAMAGE = 0x8,            // per frame: a damage or death routine runs
  EM_AI_LYING = 0x10,               // per frame: posture lying or knocked down
  EM_AI_LYING_ALT = 0x20,           // kept: the lying posture's other motion set
  EM_AI_ON_THE_MOVE = 0x40,         // per frame (move sub-states 17 and 19)
  EM_AI_HEAD_DESTROYED = 0x80,      // kept: the head shape is off unless a body link exists
  EM_AI_HUNTING = 0x100,            // kept
  EM_AI_AIMING = 0x200,             // per frame
  EM_AI_REVIVING = 0x400,           // per frame: set by the move start of a revival
  EM_AI_SCALE_ONE = 0x800,          // per frame: scale held at 1
  EM_AI_NO_BACKGROUND = 0x1000,     // per frame: collision flag 0x8 and no background collision
  EM_AI_BUSY_STATE = 0x2000,        // per frame: call-answering, tool and grab states
  EM_AI_PARTNER_HELD = 0x4000,      // cleared after the target tracking
  // Kept. Waiting for a cue (the waiting and order states set it); while it is set the target
  // tracking chases the player directly and never prefers the partner.
  EM_AI_WAIT_CUE = 0x8000,
  EM_AI_POSTURE_6 = 0x10000,        // per frame; hides the shadow
  EM_AI_POSTURE_5 = 0x20000,        // per frame; hides the shadow
  EM_AI_HEAD_TRACK = 0x40000,       // per frame
  EM_AI_BG_MASKED = 0x80000,        // per frame: background collision with EM_BG_MASK; hides the shadow
  EM_AI_POSTURE_4 = 0x100000,       // per frame; hides the shadow
  EM_AI_DEVICE_IN_USE = 0x200000,   // per frame
  EM_AI_INACTIVE = 0x400000,        // kept: no matrices, collision or hit intake by the reactions
  EM_AI_SEARCHING = 0x800000,       // kept
  EM_AI_DAMAGE_POSE = 0x1000000,    // per frame: set with EM_AI_LYING by damage and death routines
  EM_AI_SPINE_REVERSE = 0x2000000,  // per frame
  EM_AI_TRAVELLING = 0x4000000,     // cleared after the target tracking
  EM_AI_PARTNER_TARGET = 0x8000000, // kept
  EM_AI_POSTURE_4_SURVIVE = 0x10000000,  // per frame; hides the shadow
  EM_AI_RETURNING = 0x20000000,     // kept
  EM_AI_POSTURE_8 = 0x40000000,     // per frame
  EM_AI_TOOL_RUNNING = 0x80000000,  // kept: the held kind-4 tool is armed
  EM_AI_PER_FRAME_KEEP = 0xACC0C1A7,
  EM_AI_AFTER_TRACKING = EM_AI_LINK_TRACKING | EM_AI_PARTNER_HELD | EM_AI_TRAVELLING,
  EM_AI_SHADOW_HIDERS = EM_AI_POSTURE_6 | EM_AI_POSTURE_5 | EM_AI_BG_MASKED | EM_AI_POSTURE_4 |
                        EM_AI_POSTURE_4_SURVIVE,
};

// The model's motion bits Move reads (the current frame's key events) and the motion state bits the
// set-up sets.
enum : uint8_t { EM_MOTION_EVENT_NO_BACKGROUND = 0x40, EM_MOTION_EVENT_LYING = 0x80 };
enum : uint32_t { EM_MOTION_CULLED = 0x2000000, EM_MOTION_DISTANCE_TEST = 0x200000 };

// Unit state bits (EmFlagSet numbers) of the family.
enum : uint32_t { EM_STATE_BIT_1 = 1, EM_STATE_AIRBORNE = 3, EM_STATE_AWAKE = 5, EM_STATE_BIT_11 = 11 };
// Flags word bits of the family beyond the base's.
enum : uint32_t {
  EM_FLAG_DRAWN = 0x2,          // the hittable bit ResetToHome sets again
  EM_FLAG_DROP_DONE = 0x10000,  // the drop was made (or the enemy drops nothing)
  EM_FLAG_RIDING = 0x10000,     // the same bit, as RideObject sets it
  EM_FLAG_CHAIN_KEEP = 0xFF1FFFFF,  // variant 22 clears the chain update bits after its chain
};
// Collision-body flag bits the family switches.
enum : uint16_t { EM_BODY_EXPOSED = 0x4, EM_BODY_NO_STEP = 0x8 };
constexpr uint32_t EM_BG_MASK = 0x1c2810;

// Placement flags the class reads.
enum : uint32_t {
  EM_PLACE_COVER_A = 0x2,
  EM_PLACE_HALF_BLOW = 0x4,
  EM_PLACE_ALWAYS_AWARE = 0x40,
  EM_PLACE_REVIVABLE = 0x80,
  EM_PLACE_HEAD_ARMOUR = 0x200,
  EM_PLACE_SETUP_CLEARED = 0x100000,
  EM_PLACE_MIRRORED = 0x1000000,
  EM_PLACE_STYLE_22 = 0x10000000,
  EM_PLACE_EM60 = 0x80000000,
};

// The bytes of a member's sound set.
enum : uint32_t { EM_SOUND_SET_SIZE = 19 };

// The main routines and their table sizes.
enum : uint32_t { EM_MOVE_STATES = 111, EM_DAMAGE_STATES = 22, EM_DIE_STATES = 6 };
// The four route distances of EmCommon::routeDist.
enum : uint32_t { EM_ROUTE_PLAYER = 0, EM_ROUTE_PARTNER = 1, EM_ROUTE_HOME_PLAYER = 2, EM_ROUTE_HOME_SELF = 3 };
enum : uint8_t { EM_ROUTINE_MOTION_ONLY = 4 };
enum : uint8_t { EM_MOVE_TO_DEATH = 107 };
enum : uint8_t { EM_UNIT_CLASS_COMMON = 2, EM_ID_EM60 = 0x60 };
// The family's own effect data (the package's slot 3), and the effect groups of a unit.
enum : int { EM_EFFECT_BANK_ENEMY = 16, EM_EFFECT_SLOT = 3 };
enum : uint8_t { EM_EFFECT_GROUP_FIRST = 44 };

// Indexes of the variant resources, whose pack entries the variant set-up binds (EmVariantBindResources).
enum EmResource : uint8_t {
  EM_RES_BODY,
  EM_RES_BODY_TEXTURE,
  EM_RES_HAND_R0,  // R0 to R4
  EM_RES_HAND_L0 = EM_RES_HAND_R0 + 5,  // L0 to L4
  EM_RES_HEAD = EM_RES_HAND_L0 + 5,     // normal, hurt, tilted hurt
  EM_RES_HEAD_TEXTURE = EM_RES_HEAD + 3,
  EM_RES_V6_SHAPE_A,
  EM_RES_V6_SHAPE_B,
  EM_RES_V6_TEXTURE,
  EM_RES_V6_EXTRA,
  EM_RES_V6_EXTRA_MODEL,
  EM_RES_V6_EXTRA_TEXTURE,
  EM_RES_GEAR,
  EM_RES_GEAR_TEXTURE,
  EM_RES_COVER_1,
  EM_RES_COVER_2,
  EM_RES_PAIR_3,  // pairs 3 to 8: model, texture, second texture each
  EM_RES_BAR_A = EM_RES_PAIR_3 + 18,
  EM_RES_BAR_A1,
  EM_RES_BAR_A2,
  EM_RES_BAR_B,
  EM_RES_BAR_B1,
  EM_RES_BAR_B2,
  EM_RES_BAR_C,
  EM_RES_BAR_C1,
  EM_RES_BAR_C2,
  EM_RES_BAR_D,
  EM_RES_BAR_D1,
  EM_RES_BAR_E,
  EM_RES_BAR_E1,
  EM_RES_BAR_E2,
  EM_RES_LEAD,
  EM_RES_LEAD_TEXTURE,
  EM_RESOURCES
};

// The motion words the variant set-up binds: 20 motions with their key tables and one more, then the
// move tables. A word that is absent or refused stays unbound.
enum : uint32_t { EM_MOTIONS = 21, EM_MOTION_KEYED = 20, EM_MOVE_TABLES = 4, EM_MOTION_WORDS = 41 };
struct EmMotionSlot {
  MotionData data{};
  MotFrameTable keys{};
  bool bound = false;
  bool keyed = false;
};

// A model-data piece of the body with the PC model file it was given.
struct EmPiece {
  ModelData* node = nullptr;
  char file[40] = {};
};
// A unit the enemy carries or joins, with the PC model file it was given.
struct EmPropSlot {
  UnitRef<ModelObject> object;
  char file[40] = {};
};

class EmCommon : public EnemyBase {
 public:
  EmCommon();
  // Slot 0: lets go of what the enemy still holds, each only while it is live.
  ~EmCommon() override;
  void Move() override;           // slot 4
  void SetPauseRun(int on) override;  // slot 5: also the held, joined and carried units still live
  int IsThrowWindow() override { return IsHeldThrowActive(); }  // slot 8

  // The script slots the base declares: 11 to 19 and 29.
  int ScriptHoldTest(const Vec4*, const Vec4*) override { return IsHunting(); }
  void ScriptHoldSet() override { StartHunting(); }
  void ScriptHoldClear() override { StopHunting(); }
  int ScriptBusyTest() override { return HasBodyLink(); }
  uint32_t ScriptCommandGet() override { return GetOrderMode(); }
  void ScriptCommandTo(const Vec4* point, uint32_t kind) override { OrderGoTo(point, kind); }
  void ScriptCommandToUnit(ModelObject* unit, int flag, const Vec4* point) override {
    OrderGoToObject(unit, flag, point);
  }
  int ScriptBusyTest2() override { return IsVanished(); }
  void ScriptReset() override { ResetToHome(); }
  int ScriptWaitTest() override { return HeldKind8Flag(); }

  // The family's own slots.
  int IsHeldThrowActive() const { return heldThrowState != 0; }   // 8
  void SetHandShape(int pose, int rightHand);                    // 9 (em_common_body)
  void DropHeldObject();                                         // 10
  int IsHunting() const;                                         // 11
  void StartHunting();                                           // 12
  void StopHunting();                                            // 13
  int HasBodyLink() const { return bodyLink.object.Held() ? 1 : 0; }    // 14
  uint32_t GetOrderMode() const { return orderKind; }            // 15
  void OrderGoTo(const Vec4* point, uint32_t kind);              // 16
  void OrderGoToObject(ModelObject* unit, int flag, const Vec4* point);  // 17
  int IsVanished() const { return vanished; }                    // 18
  void ResetToHome();                                            // 19
  void SetStartKind(uint8_t kind) { startKind = homeStartKind = kind; }  // 20
  void SetSpecialMotion(const MotionData* motion, const MotFrameTable* keys);  // 21
  void SetScriptMotions(const MotionData* m1, const MotionData* m2, const MotionData* m3,
                        const MotionData* m4);                   // 22
  void SetScriptMotion(const MotionData* m1) { specialMotion[0] = m1; }  // motion 1 alone, as rooms give it
  void SetScriptArgument(int32_t value) { scriptArgs[0] = value; }  // 23
  void SetScriptRide(const MotionData* m1, const MotionData* m2, ModelObject* link, int32_t side);  // 24
  void RideObject(ModelObject* turret, const MotionData* m1, const MotionData* m2, const MotionData* m3,
                  const MotionData* m4);                         // 25
  void SetTurretFire(int32_t value) { turretFire = value; }      // 26
  int HasFuse() const { return fuseTimer != 0; }                 // 27
  int HasEm60() const { return em60Object.Held() ? 1 : 0; }      // 28
  int HeldKind8Flag() const { return heldKind == 8 && perFrameFlag; }  // 29
  void SetScriptArgument2(int32_t value) { scriptArgs[1] = value; }  // 30
  void Vanish();                                                 // 31
  int HasHeldObject() const { return heldObject.Held() ? 1 : 0; }  // 32
  int IsHoldingPartner() const { return (aiFlags & EM_AI_PARTNER_HELD) ? 1 : 0; }  // 33
  void StartScriptMove(int32_t a, int32_t b);                    // 34
  // Motions a and b, then the script pair 101: a looped until the trigger bit, b once, then gone.
  void PlayScriptPair(const MotionData* a, const MotionData* b);
  int IsScriptMoveDone() const { return routine[0] == 1 && routine[1] == 106 && routine[2] == 1; }  // 35

  // ---- Work ----
  Vec4 anchorPosition{};
  float fallVelocity[3] = {};
  Vec4 lastSeenPoint{};
  Vec4 scaleTarget{1.0f, 1.0f, 1.0f, 1.0f};
  Vec4 moveTarget{};
  Vec4 orderPoint{};
  Vec4 orderFacePoint{};
  UnitRef<ModelObject> orderUnit;
  uint32_t aiFlags = 0;
  int32_t stateTimer = 0, stateCounter = 0, stateCounter2 = 0;
  int32_t stateWord4 = 0, stateWord5 = 0;
  float stateFloat[2] = {};
  int32_t stateWord = 0;
  int32_t scriptArgs[2] = {};
  float partnerFlatDist2 = EM_FAR_DISTANCE2;  // the target tracking's squared ground distance to the partner
  float routeDist[4] = {};                    // the sensing step's four route distances (EM_ROUTE_*)

  // Perception, decisions and movement checks (family/sense, decide, path). Fields named apart by the
  // family's parts keep one name (docs/layers/enemy.md): homePosition the spawn point, anchorPosition
  // the return point, orderPoint the scripted goal position and orderKind its mode, blockedFrames the
  // stuck counter, unseenFrames the frames out of sight, attackDelay the flee timer, grabCooldown the
  // melee delay, turnCooldown the turn delay, ignoreAttackToken the throw-ready countdown, senseFlagA
  // and senseFlagB the fixed runs A and B, deviceObject the climbed ladder, partStates the two limb
  // states, familyStyle the gait class.
  Vec4 goalPoint{};            // where goal-directed movement heads
  Vec4 pursuitPoint{};         // the next point toward the player
  Vec4 partnerPursuitPoint{};  // the next point toward the partner
  Vec4 alarmPoint{};           // an approach, alarm or jump target
  Vec4 returnFrom{};           // where the way home started
  float yawToPursuit[2] = {};  // signed turn toward pursuitPoint, then its size
  float yawToPartner[2] = {};
  float yawToTarget[2] = {};
  float targetDist2 = 0.0f;    // squared ground distance to the move target or goal point
  float heightToPursuit = 0.0f;
  float chosenYaw = 0.0f;
  UnitRef<EnemyBase> vaultPanel;
  uint32_t waitTimer = 0;
  uint16_t sideStepBlock = 0, sideStepFrames = 0, restTimer = 0;
  uint8_t probeParity = 0, flankSlot = 0, goalActive = 0, longJump = 0;

  // Damage, melee, finishers, held objects and presentation (family/damage, melee, finish, held,
  // presentation). burnOnHitTimer is the reaction timer, reviveDelay the head-prop delay, stateTimer,
  // stateCounter and stateCounter2 the three death timers, heldObject2 and heldKind2 the belt object.
  float fadeLevel = 1.0f;  // the dissolve's vertical squash, 1.0 to 0.1
  uint32_t recoverTimer = 0;
  EmGrabZone* grabZone = nullptr;  // bound by a variant's module (none yet)
  UnitRef<EnemyBase> pairedUnit;   // the id-0x3B unit
  MotWork blendWork{};             // the second layer of the directional motion
  float blendWeight = 0.0f;        // -256 to 256
  float swayBend = 0.0f, swayPhase = 0.0f;
  int16_t blendFrame = 0;
  uint32_t spinSound = 0;
  uint8_t scoreDone = 0, attackHitDone = 0, heldCount = 0, talkDone = 0, cueCountdown = 0, spinFlag = 0;
  uint8_t blendFrames = 0;

  // Variant resources (EmVariantSetup): blocks, motion words, the body word and the style.
  EmBlock resources[EM_RESOURCES] = {};
  EmMotionSlot motions[EM_MOTIONS] = {};
  EmMotionSlot moveTables[EM_MOVE_TABLES] = {};
  uint8_t bodyIndex = 0, headChoice = 0, handFamily = 0;
  uint8_t motionSet = 0;
  uint8_t familyStyle = 0;

  // Motions the move start binds: the joined prop's two, and the corpse pose of start kind 63.
  MotionData propMotions[2] = {};
  MotionData corpseMotion{};

  // Script motions (owned by the caller).
  const MotionData* specialMotion[4] = {};
  const MotFrameTable* specialKeys[2] = {};
  MotionData roomMotion{};  // a room block a room script gave (EmCommonSetScriptMotion), bound
  // The carry operation's four room motions and the collider it carries its object onto
  // (EmCommonSetCarryMotions), bound.
  MotionData carryMotions[4] = {};
  UnitRef<ModelObject> carryCollider;

  // Held and carried objects, joined units.
  UnitRef<ModelObject> heldObject, heldObject2;
  UnitRef<EnemyBase> em60Object;
  EmPropSlot carriedProp, carriedProp2;
  UnitRef<ModelObject> droppedObject;
  const MotionData* droppedObjectMotion = nullptr;
  EmPiece accessory[9];  // slots 1 to 8 (slot 2 the worn prop); 0 unused
  float homeYaw = 0.0f;
  UnitRef<ModelObject> deviceObject;
  UnitRef<EnemyBase> boundUnit;
  UnitRef<ModelObject> scriptLink;
  UnitRef<ModelObject> usedObject;
  EmPropSlot bodyLink;
  UnitRef<ModelObject> bodyLinkProps[5];
  UnitRef<EnemyBase> bodyLink2;
  MountedGun* gunObject = nullptr;
  UnitRef<ModelObject> cabinObject;
  EmPropSlot hangingPropA, hangingPropB;
  ObjSwingChain hangingChainA{}, hangingChainB{};
  EmSharedHelper* sharedCounters = nullptr;
  EmSoundHelper* soundSlots = nullptr;

  // Body pieces (em_common_body).
  EmPiece handRight, handLeft, head, variant6Piece, variant6Extra, kind4Gear;
  uint8_t handPose = 255;
  uint8_t carriedPropKind = 0;

  // Sounds.
  uint32_t voiceHandles[2] = {};
  uint32_t lungeSoundHandle = 0, engineSoundHandle = 0, kind4Sound = 0, loopSound = 0;

  uint32_t orderKind = 0;
  uint32_t blockedFrames = 0;
  uint32_t unseenFrames = 0;
  int32_t fuseTimer = 0;
  uint32_t reviveDelay = 0;
  int32_t grabCooldown = 0;
  int32_t pursuitTimer = 0;
  uint32_t areaGuardTimer = 0;
  int32_t turretFire = 0;
  int32_t idleVoiceTimer = 0;
  int16_t attackDelay = 0, throwPause = 0;
  uint16_t linkTimer = 0;
  int16_t traceTimer = 0;
  uint16_t searchCounter = 0, fuseSoundGap = 0;
  int16_t recentHitTimer = 0, heldThrowState = 0, lyingTimer = 0, attackCooldown = 0, burnOnHitTimer = 0;
  int16_t burnSoundTimer = 0, staggerReserve = 0;
  uint8_t homeStartKind = 0;
  uint8_t smokeTimer = 0, ignoreAttackToken = 0;
  uint8_t effectGroups[5] = {};
  uint8_t splashTimer = 0, fuseBeeps = 0, sharedCounted = 0, lastVoice = 0;
  uint8_t heldKind = 0, heldKind2 = 0;
  uint8_t huntedOnce = 0, flinchSkip = 0, exposeFrames = 0;
  uint8_t partStates[2] = {};
  uint8_t headlessGraceTimer = 0, perFrameFlag = 0, rideHitTimer = 0, deadFlag = 0, turnCooldown = 0;
  uint8_t deathVoice = 0, painVoice = 0;
  uint8_t vanished = 0;
  uint8_t shadowFade = 0;
  uint8_t walkGait = 0, actionPick = 0;
  uint8_t hiddenFlag = 0, senseFlagA = 0, senseFlagB = 0;
  uint8_t handItems[2] = {};
  uint8_t rippleCounter = 0, wadeCounter = 0;
  float unitFactor = 1.0f;  // the further value the move start sets to 1

  // The family helpers' work (family/dispatch, checks, cameras); voiceHandles are the last voice and
  // the last idle voice. The death squash reads fadeLevel, the gait rules familyStyle.
  uint8_t soundSet[EM_SOUND_SET_SIZE] = {};
  int16_t engineTimer = 0, engineQuiet = 0;
  float headPitch = 0.0f, headYaw = 0.0f, headRoll = 0.0f;
  float bodyTwist = 0.0f, bodyPitch = 0.0f, bodyLift = 0.0f;
  int16_t slopeTimer = 0;
  uint8_t walkStyle = 0, gripByte = 0, swingHitDone = 0;
  Vec4 chasePoint{};
  int32_t roamIndex = -1;
  Vec4 vaultPoint{}, jumpStart{};
  int16_t mountCounter = 0;
  MotionData chosenMotion{};  // the motion choosers' pick, and its key table
  MotFrameTable chosenKeys{};
  CamBlock camera{};  // the event camera the enemy owns (family/cameras)
  Vec4 camEyeBase{};

  // The move states' work (common/move): the turn's goal yaw (the gunner's sweep phase), the walk's
  // last yaw step, the draw alpha the watchers and lookouts fade, the hidden run's target, the gunner's
  // sweep base, arrival and burst delay, the fall side the damage routine reads, and the mark of the
  // held object's lasting effect.
  float bodyYaw = 0.0f, yawStep = 0.0f, drawAlpha = 1.0f, sweepBase = 0.0f, fallYaw = 0.0f;
  Vec4 runTarget{};
  int32_t burstDelay = 0, gunArrived = 0;
  uint8_t holdingEffectDone = 0;
  // The firearms' work (common/move/firearms): the crossbow's bolts left, the bolt's model and texture
  // (empty: no bolt is made), the shot mark, and the aim pose's base, up and down motions with the up and
  // down key tables. The aim pitch is blendWeight, its blend length blendFrames and frame blendFrame.
  uint8_t boltCount = 2, shotFired = 0;
  EmBlock boltModel[2] = {};
  MotionData aimMotions[3] = {};
  MotFrameTable aimKeys[2] = {};

  HitShape extraShapes[10];
  ChainDesc chain{};  // variants 6 and 22
  ShadowCaster shadowCaster{};  // on the shared six-point table; its darkness follows shadowFade
  uint8_t reportedBadState = 0;  // a routine byte outside its table was reported once
};
static_assert(sizeof(EmCommon) <= ENEMY_UNIT_SIZE);

// The hooks a variant module's prolog fills: the setup hook stores the variant resources (null: the
// set-up releases the unit).
using EmSetupHook = EmCommon* (*)(EmCommon* unit);
extern EmSetupHook EmCommonSetupHook;

// A unit the enemy held, back to the pool it came from (the character or the room-object pool).
void EmReleaseUnit(BaseObject* unit);

// Builds an EmCommon in the slot (null for a null slot).
EmCommon* EmCommonConstruct(void* slot);

// One line (once per unit) naming the character id and the routine bytes of a state outside its table.
void EmCommonReportBadState(const EmCommon* unit, const char* what);

// The rooms where the common enemies wear their start effect.
bool RoomEnemyEffectOn(uint16_t room);

// The routines of the main routines 0 to 3 (the move routine's runner is family/dispatch's).
void EmCommonInit(EnemyBase* unit);
bool EmCommonSetupModel(EmCommon* unit);
// Main routine 1: the check of the sub-state's pair, then the routine of the pair of the sub-state the
// unit is in after it (so a switching check hands the frame on).
void EmCommonRoutineMove(EnemyBase* unit);
void EmCommonRoutineDamage(EnemyBase* unit);
void EmCommonRoutineDie(EnemyBase* unit);

// A (check, routine) pair of the move table.
struct EmMovePair {
  EmRoutine check;
  EmRoutine routine;
};
extern const std::array<EmMovePair, EM_MOVE_STATES> EmMoveRoutineTable;
extern const std::array<EmRoutine, EM_DAMAGE_STATES> EmDamageRoutineTable;
extern const std::array<EmRoutine, EM_DIE_STATES> EmDieRoutineTable;

// The joint remap table of the family, as the motion reads a model's (one little-endian s16 a joint):
// 5 to 10 with 11 to 16, 18 to 21 with 22 to 25, every other joint itself. It covers every joint a
// model can have (256), so a model with more than the family's 80 joints never reads past it.
enum : uint32_t { EM_MIRROR_JOINTS = 256 };
extern const std::array<uint8_t, 2 * EM_MIRROR_JOINTS> EmMirrorJointTable;
uint16_t EmMirrorJoint(uint32_t joint);

// The body model of a body index (taken modulo 22) and its file.
const char* EmBodyModelName(uint32_t bodyIndex);
// "XFile\Em\<first four letters>\<name>.pmd" into out (of size bytes); false when it does not fit.
bool EmModelFile(const char* name, char* out, uint32_t size);

// The base scale of a set number's low four bits (the draw r in [-1, 1)) and the variant's override.
float EmBaseScale(uint8_t setNumber, float r);
float EmVariantScale(uint8_t variant, float base, bool resetOnly);
