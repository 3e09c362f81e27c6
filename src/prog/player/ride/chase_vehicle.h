// ChaseVehicle: the vehicle the player rides (with the partner aboard when there is one) along a path
// curve of a room while something follows it (character id 0x0E, module "rel/pl0e.rel", package
// "em/pl0e.das"). The player steers it off the path sideways, speeds it up or slows it down; ramps
// throw it into jumps, walls ahead and pits end the ride, and a pursuit counter that drains below top
// speed ends it at 0. The riders are glued to it and play riding motions of its package; it drives its
// own chase camera. Room code drives it through Place, StopEngine, SetPath, StartRun and Board.
#pragma once

#include "prog/enemy/base/enemy_base.h"
#include "prog/player/base/unit_pack.h"
#include "prog/player/ride/ride_common.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/curve/curve_path.h"

enum : uint32_t {
  CHASE_AIRBORNE = 0x1,
  CHASE_RUNNING = 0x2,
  CHASE_CAUGHT = 0x4,
  CHASE_JUMPED = 0x8,
};
enum : uint8_t {
  CHASE_PARKED = 0,
  CHASE_BOARDING = 1,
  CHASE_RUN = 2,
  CHASE_JUMP = 3,
  CHASE_CRASH = 4,
  CHASE_CAUGHT_STATE = 5,
  CHASE_FALL = 6,
};
// The player's ride steps (normal sub-state 15).
enum : uint8_t {
  CHASE_STEP_BOARD = 0,
  CHASE_STEP_RIDE = 1,
  CHASE_STEP_JUMP = 2,
  CHASE_STEP_LANDING = 3,
  CHASE_STEP_CRASH = 4,
  CHASE_STEP_CAUGHT = 5,
  CHASE_STEP_FALL = 6,
};
constexpr float kChaseCruise = 800.0f, kChaseTop = 1440.0f, kChaseSlow = 600.0f, kChaseSpeedStep = 25.0f;
constexpr float kChasePursuit = 96000.0f;

class ChaseVehicle : public EnemyBase {
 public:
  ChaseVehicle();
  void Move() override;
  virtual void Place(const Vec4* position, float yaw);
  virtual void StopEngine();
  virtual void SetPath(const CurvePath* curve);
  virtual void StartRun();
  virtual void Board();

  UnitPack pack;
  uint32_t targetFlags = 0;
  int32_t engineRestart = 0;
  int32_t landingArmed = 0;
  float prevYaw = 0.0f;
  RideAttitude attitude;
  uint8_t effectGroup = 0;
  UnitRef<ModelObject> trailObject;
  UnitRef<ModelObject> pathFrame;
  const CurvePath* path = nullptr;
  float speed = 0.0f;
  float pathT = 0.0f, pathEnd = 0.0f;
  uint16_t pathKey = 0;
  Vec4 pathPoint{}, prevPathPoint{};
  Vec4 lateral{};
  float lateralSpeed = 0.0f;
  float vertSpeed = 0.0f;
  float pursuit = kChasePursuit;
  float camBlend = 0.0f;
  uint32_t engineSound = 0;
  uint16_t gauge = 0;
  uint8_t jumpCount = 0;
  float steer = 0.0f;
  int32_t blendCount = 0;
  int32_t motionFrame = 0;
  int32_t sharedFrame = 0;
  MotWork leanLayer{};
  CamBlock camera{};
};

int ChaseVehicleCreate(void* slot);
// The player's rider routine (PlCharacterHook) while the vehicle is his ride unit.
void ChaseRideHook(EnemyBase* player);
// The ground tests ("no" while the player is down).
bool ChaseRampBelow(const ChaseVehicle* v);
bool ChasePitBelow(const ChaseVehicle* v);
bool ChaseWallAhead(const ChaseVehicle* v);
void ChaseVehicleModuleRegister(bool replace = true);
