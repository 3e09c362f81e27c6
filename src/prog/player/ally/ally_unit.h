// AllyUnit: what the two armed allies share, the armed ally of "rel/pl14.rel" (ArmedAlly, character id
// 4) and the companion of player kind 2 of "rel/pl1a.rel" (AllyGunner, id 2). Each is a body and a
// brain: numbered actions play its motions (its routine table, chosen by the main routine byte) and an
// action controller arbitrates the requests by priority level; senses, a goal chosen by a fixed
// priority and the goal's task drive the controller and never play motions themselves.
//
// The controller, the goal record and the senses are the same records for both; so are the talk, the
// aim pose, the shot, the line test and the sound events. What differs (the request levels, the
// motion slots, the shot's effect, the door test of the line test) each class gives here.
#pragma once

#include <cstdint>

#include "prog/enemy/base/unit_ref.h"
#include "prog/player/base/unit_pack.h"
#include "prog/player/partner/companion.h"
#include "prog/world/motion/mot_work.h"

class AllyUnit;

enum : uint32_t { ALLY_VOICE_NONE = 0 };  // a talk voice handle of 0 is none, as every sound handle

// The aim pose: the level pose on the body motion, the up or down pose on a second motion weighted by
// the pitch (a fraction of a quarter turn).
struct AllyAimBlend {
  uint32_t level = 0, up = 0, down = 0;  // package slots
  MotWork layer{};
  float weight = 0.0f;
};

struct AllyController {
  AllyUnit* owner = nullptr;
  AllyAimBlend aim;
  float aimWeight = 0.0f;
  int32_t depth = 0;       // the priority level of the running action: 0, 1 or 2
  uint32_t doneFlags = 0;  // bit 0: the running action finished
  uint8_t talkActive = 0;
  int32_t talkCountdown = 0;
  uint32_t talkVoice = ALLY_VOICE_NONE;
  uint8_t variant = 0;    // the motion variant or the hit severity of the running action
  int32_t counter = 0;    // wait frames, or a speech request 1 to 4
  float arriveRadius = 0.0f;
  Vec4 targetPoint{};
  UnitRef<EnemyBase> targetUnit;
  int32_t killCount = 0;
  uint8_t shotCount = 0;
  uint8_t burst = 0;  // the companion's shots left in a burst
};
enum : uint32_t { ALLY_DONE = 0x1 };

struct AllySenses {
  AllyUnit* owner = nullptr;
  float playerDistance = 1000000.0f;
  int32_t frameCount = 0;
  int8_t objectCounter = 0;
  UnitRef<EnemyBase> target;
  float targetDistSq = 0.0f;
  uint8_t senseFlags = 0;
};
// senseFlags.
enum : uint8_t {
  ALLY_SENSE_AIMED_AT = 0x2,
  ALLY_SENSE_REACTED = 0x4,
  ALLY_SENSE_SUPPLY = 0x8,
  ALLY_SENSE_EXPLOSIVE = 0x10,
  ALLY_SENSE_HIT = 0x40,
  ALLY_SENSE_PROP_ZONE = 0x80,
};

struct AllyGoal {
  int32_t goalId = 0;
  int32_t goalType = 0;  // always equal to goalId
  uint8_t taskState = 0;
  uint8_t taskCounter = 0;
  uint8_t spare = 0;
  int32_t taskWait = 0;
  AllyUnit* owner = nullptr;
  uint8_t goalFlags = 0;
};
enum : uint8_t { ALLY_GOAL_TWIST_STARTED = 0x1, ALLY_GOAL_TWIST_DONE = 0x2, ALLY_GOAL_ESCORT_SAID = 0x20 };

// allyFlags (the companion's flag byte uses the same bits).
enum : uint8_t {
  ALLY_FLAG_HIT_DUE = 0x1,
  ALLY_FLAG_DOWN = 0x2,
  ALLY_FLAG_POINT_REACHED = 0x4,
  ALLY_FLAG_TWIST_SET = 0x8,
  ALLY_FLAG_EXTERNAL = 0x40,
};

// The motion slots of the actions both classes have.
struct AllySlots {
  uint32_t walk, run, draw, aimLevel, aimUp, aimDown, lower;
  uint8_t drawNext, aimNext, lowerRoutine;  // the routines draw and aim hand on to
  bool detour;  // the walks take the route's detour point (else its next point toward the target)
};

class AllyUnit : public CompanionBase {
 public:
  AllyUnit();
  // The external routine kept and marked installed.
  void SetExtRoutine(EmRoutine routine) override;
  bool PointReached() const override { return allyFlags & ALLY_FLAG_POINT_REACHED; }

  // The level of an action request type, -1 for a type the class refuses.
  virtual int RequestLevel(int type) const = 0;
  // Whether the line test also asks the doors and vault panels.
  virtual bool ShotTestsDoors() const = 0;
  virtual const AllySlots& Slots() const = 0;

  UnitPack pack;
  AllyController controller;
  AllyGoal goal;
  AllySenses senses;
  UnitRef<ModelObject> weaponObject;  // the carried gun (room-object kind 11)
  uint8_t allyFlags = 0;
  float twist = 0.0f;  // the upper body's extra yaw (the companion's head yaw)
  // The random head motion.
  int32_t fidgetCounter = 0;
  float headTarget = 0.0f, headYaw = 0.0f;
  uint8_t headCountdown = 0;
  // The shot's effect on the gun.
  int shotBank = 7, shotNumber = 0;
};

// ---- The controller ---------------------------------------------------------------------------------

void AllyControllerInit(AllyController* c, AllyUnit* owner);
// The request rule: accepted when the level is at least the running one (the depth takes it); the
// routine bytes (type, 0, 0, 0) and the done bit cleared.
bool AllyRequestAction(AllyController* c, int type);
bool AllyIsDone(const AllyController* c);
void AllyActionDone(AllyController* c);
// A routine set directly by a task (it tests the depth itself).
void AllySetRoutine(AllyUnit* ally, uint8_t routine);
// The talk: the voice and its subtitle for a number of frames (nothing while the player is down).
void AllyTalkSay(AllyController* c, int message, int voice, int frames);
// The talk countdown of the frame.
void AllyTalkStep(AllyController* c);
void AllyGoalSet(AllyGoal* goal, int id);

// ---- The senses ------------------------------------------------------------------------------------

bool AllyCanShoot(AllyUnit* ally, EnemyBase* unit);
// This frame's route planner among the live characters, or null.
EnemyBase* AllyRoutePlanner();
// The target part (frame counter, dropping and choosing the target); the armed ally adds the rest.
void AllySensesTarget(AllySenses* s);

// ---- Shared action pieces ----------------------------------------------------------------------------

bool AllyPlay(AllyUnit* ally, uint32_t slot, uint32_t keys, uint32_t blend, uint32_t flags, int start = 0);
uint16_t AllyStep(AllyUnit* ally);
bool AllyEnded(uint16_t status);
float AllyTurnToward(AllyUnit* ally, const Vec4* point, float max);
// The world position of joint n (the unit's position without one); the first part is the root joint.
enum : int { ALLY_FIRST_PART = 0 };
Vec4 AllyPart(ModelObject* unit, int part);
// The aim poses started and the weight toward the target set; false without a target.
bool AllyAimAt(AllyUnit* ally);
void AllyAimApply(AllyUnit* ally);
// The walk (run false) or the run to the controller's target point along the route; true when done.
bool AllyMoveTo(AllyUnit* ally, bool run, uint32_t slot);
// The draw (turning toward the target), the aim and the lower actions of Slots().
void AllyActionDraw(AllyUnit* ally);
void AllyActionAim(AllyUnit* ally);
void AllyActionLower(AllyUnit* ally);
// One shot toward the target's aim part, the effect on the gun and the sound.
void AllyShoot(AllyUnit* ally);
// The sound event of the body motion.
void AllyFootSound(AllyUnit* ally);
// The random head motion (joint 28's sequence, the yaw drift on joints 32 and 33).
void AllyHeadFidget(AllyUnit* ally);
// The twist back toward 0 by at most `rate` unless set this frame, applied to the joint.
void AllyTwistStep(AllyUnit* ally, int joint, float rate);
void AllyTwistTo(AllyUnit* ally, float angle, float max);
// The frame's end: part matrices, pushes, the background, the body size, the root offset, the sound.
void AllyFrameEnd(AllyUnit* ally);
// The gun (a room object of kind 11 on joint 10) of the package's slots with its drawing model.
void AllyAttachWeapon(AllyUnit* ally, uint32_t modelSlot, uint32_t textureSlot, const char* drawingModel);
// The combat task of both allies: draw, aim, then fire at the target after a random wait, again and
// again while a target is in sight; lower the gun when none is left. The armed ally sets the draw, the
// aim and the lower routines directly while its depth is 0, the companion requests them.
struct AllyCombatForm {
  uint8_t idle, draw, aim, fire, lower;
  uint32_t waitModulo;  // the wait before each shot is a random value below it
  bool direct;
};
void AllyCombatTask(AllyUnit* ally, const AllyCombatForm& form);
// The unit the partner pointer holds as an ally, or null.
AllyUnit* AllyOf(EnemyBase* unit);

// Registers the two allies' modules ("rel/pl14.rel", "rel/pl1a.rel") with the module registry.
void AllyModulesRegister(bool replace = true);
