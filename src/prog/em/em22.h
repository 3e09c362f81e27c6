// Enemy type 0x22, module "rel\em22.rel": a large melee enemy on the route network. It starts in one
// of six placements, notices the player by sight and range, stalks, backs off, turns, dodges when he
// keeps aiming at it, climbs ledges and opens doors in its way; it grabs him (a button-mash escape, or
// the game over) or charges and strikes him from up to 4000 ahead; after a while it arms itself with
// five props. A hit makes it flinch or knocks it back (off a ledge: a fall and its damage); it dies by
// collapsing, sinking and fading.
//
// Its package: 3 and 4 the body, 5 the effect data (bank 26), motions 6, 8, 10 to 25, 59, 61 to 63, 67,
// 68, 78, 79, 82 to 88 and the grabbed player's 52 to 55, key tables 32 to 36 (the walks by set
// number), 38, 43 to 51, 60, 64 to 66, 69, 81, 89; 56 to 58 the arming props' model, textures and
// motion, 70 to 75 the held props' model, textures and motions.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/runtime/memory/work.h"

struct ModuleRecord;
class EmSoundHelper;
class EmSharedHelper;

enum : uint8_t {
  EM22_GO_TO_POINT = 0, EM22_SLUMBER = 1, EM22_DROP_IN = 2, EM22_VANISH = 3, EM22_WAIT_TRIGGER = 4,
  EM22_WAIT_SIGHT = 5, EM22_STAND = 6, EM22_STALK = 7, EM22_PURSUE = 8, EM22_TURN = 9, EM22_BACK_OFF = 10,
  EM22_WATCH = 11, EM22_DODGE = 12, EM22_LUNGE = 13, EM22_GRAB = 14, EM22_CHARGE = 15, EM22_STRIKE = 16,
  EM22_RECOVER = 17, EM22_ARM = 18, EM22_CLIMB = 19, EM22_MOVE_STATES = 20,
};
enum : uint8_t { EM22_FLINCH = 0, EM22_KNOCK_BACK = 1 };
// typeFlags; the ones cleared at the start of every Move.
enum : uint32_t {
  EM22_SEES = 0x1, EM22_RECOVERING = 0x2, EM22_CALM = 0x4, EM22_HEAVY = 0x8, EM22_ARMED = 0x10, EM22_ARMING = 0x20,
  EM22_AIRBORNE = 0x80, EM22_HOLDING = 0x200, EM22_BURNT = 0x400,
  EM22_FRAME_BITS = EM22_RECOVERING | EM22_CALM | EM22_HEAVY | EM22_ARMING | EM22_AIRBORNE | EM22_HOLDING,
};
enum : uint32_t { EM22_PLACE_TRIGGER = 0x1, EM22_PLACE_ARMED = 0x40000000u };
enum : uint8_t { EM22_ARM_PROPS = 5, EM22_HELD_PROPS = 3, EM22_EFFECT_GROUP = 73 };
extern const char EM22_MODULE_FILE[];

class Em22 : public EmType {
 public:
  static constexpr uint8_t kType = 0x22;
  void Move() override;
  // The one operation of its own: a script's move to a point (put 50 above the floor under it); a
  // non-zero mode sends every state that tests it to sub-state 0.
  virtual void SetMoveTarget(const Vec4* point, uint32_t mode);

  int16_t timerA = 0, timerB = 0;
  float turnRemain = 0.0f;
  float playerYaw = 0.0f, playerYawAbs = 0.0f, targetYaw = 0.0f, targetYawAbs = 0.0f;
  float targetDist2 = 0.0f, routeDist = 1.0e8f;
  Vec4 playerRoute{}, target{};
  Vec4 knockVelocity{};
  int32_t airborneFrames = 0;
  uint8_t knockSide = 0;  // 0 front, 1 back, 2 and 3 the sides
  uint32_t scriptMode = 0;
  Vec4 scriptPoint{};
  UnitRef<ModelObject> armProps[EM22_ARM_PROPS];
  UnitRef<ModelObject> heldProps[EM22_HELD_PROPS];
  MotionData armMotion{}, heldMotions[4]{};  // slot 58; slots 72 to 75
  EmSoundHelper* soundSlots = nullptr;
  EmSharedHelper* shared = nullptr;
  float headYaw = 0.0f, headPitch = 0.0f;
  int16_t noApproach = 0, stuckTimer = 0, fleeTimer = 0, stuckCount = 0, patience = 0, aimedCount = 0;
  uint32_t grabSounds[3] = {}, slotSound = 0;
  int16_t idleEffect = 0, armedSound = 0;
  float lean = 0.0f, squash = 1.0f;
  uint8_t effectGroup = EM22_EFFECT_GROUP;
  uint8_t cameraBlocked = 0;
  uint8_t playerStep = 0;    // the grab step the grabbed player's routine saw last, + 1
  int16_t playerTimer = 0;   // the grabbed or struck player's own count
  CamBlock camera{};       // the grab's view eased toward its presets
  CamBlock cameraShown{};  // what is shown (the eye kept off the walls)
  HitShape shapes[5];
};

// The damage check's pieces: the damage of a hit (before the armed rules) and the reaction by kind.
int Em22HitDamage(const Em22* unit, uint8_t kind, bool near);
enum : int { EM22_NO_REACTION = -1 };
int Em22Reaction(const Em22* unit, uint8_t kind, bool near, uint8_t draw);
// The hit effect of a kind (bank 26), -1 none.
int Em22HitEffect(uint8_t kind, bool near);
// Whether the player aims at the unit this frame (weapon ready within 8000, rounds loaded, facing
// it, and the unit within the aim's box in front of his joint 10).
bool Em22AimedAt(const Em22* unit);
// Opens a live door in the unit's way (the moving states' check) when the stuck counter is 5, 15, 25 ...
void Em22OpenDoors(Em22* unit);
// The player's routines while the unit holds or strikes him.
void Em22GrabbedRoutine(EnemyBase* player);
void Em22StruckRoutine(EnemyBase* player);

Em22* Em22Construct(void* slot);
int Em22Create(void* slot);
int Em22Prolog(int argument, ModuleRecord* record);
void Em22Register();
