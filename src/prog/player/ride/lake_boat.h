// LakeBoat: the motor boat the player boards and steers on open water, with the partner aboard when
// there is one (character id 0x0F, module "rel/pl0f.rel", package "em/pl0f.das"). Its hull is two
// points (bow and stern) a rigid distance apart; the engine pushes the stern. On the lake of the large
// water creature (id 0x2F) a rope can tie the bow to the creature, which then tows the boat; its
// contact knocks the boat about and can throw the player into the water. Variants 1 to 5 are ferries
// on a scripted course between two landing places.
//
// The unit, its physics, drive, tow and state machine are lake_boat.cpp; the riders' routines (the
// player's BoatRideHook with the harpoon, the partner's seat) boat_rider.cpp; the boat's cameras
// boat_camera.cpp.
#pragma once

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/player/base/unit_pack.h"
#include "prog/player/ride/ride_common.h"
#include "prog/runtime/memory/work.h"

class PlayerBase;

struct BoatPoint {
  uint32_t tethered = 0;  // held by the rope this frame
  Vec4 localOffset{};
  Vec4 pos{}, prevPos{}, vel{}, tetherPoint{};
  float ropeLength = 25000.0f;
  float restDist[2] = {};
};

enum : uint32_t {
  BOAT_RIDDEN = 0x1,
  BOAT_ENGINE = 0x2,
  BOAT_NO_SPRAY = 0x4,
  BOAT_ROPE_HIDDEN = 0x8,
};
enum : uint32_t { BOAT_DRIVE_FORWARD = 0x1, BOAT_DRIVE_BACK = 0x2, BOAT_DRIVE_TURN_A = 0x4, BOAT_DRIVE_TURN_B = 0x8 };
enum : uint8_t {
  BOAT_MOORED = 0,
  BOAT_DRIVEN = 1,
  BOAT_START_ABOARD = 2,
  BOAT_BUMP = 3,
  BOAT_STRUCK = 4,
  BOAT_SHAKEN = 5,
  BOAT_TOWED = 6,
  BOAT_CLOSE = 7,
  BOAT_ARRIVAL_A = 8,
  BOAT_DEPARTURE_A = 9,
  BOAT_ARRIVAL_B = 10,
  BOAT_DEPARTURE_B = 11,
  BOAT_ARRIVAL_C = 12,
  BOAT_DEPARTURE_C = 13,
};
// The creature's placement flags the boat reads.
enum : uint32_t {
  CREATURE_PUSH_AWAY = 0x4,
  CREATURE_SLACK = 0x8,
  CREATURE_CLOSE = 0x10,
  CREATURE_BOAT_STEP = 0x20,
  CREATURE_KNOCK = 0x40,
  CREATURE_SHOW_TOP = 0x80,
  CREATURE_ROPE_OFF = 0x100,
};
enum : uint8_t { BOAT_CREATURE_ID = 0x2F };
// The creature's placement byte (startKind) of the one that fights the boat and tows it.
enum : uint8_t { BOAT_CREATURE_FIGHTS = 1 };

class LakeBoat : public EnemyBase {
 public:
  LakeBoat();
  void Move() override;
  virtual void Place(const Vec4* position, float yaw);
  virtual int StartTow(const Vec4* position, float yaw);
  virtual void StopEngine();

  UnitPack pack;
  uint32_t targetFlags = 0;
  int32_t stateTimer = 0, arriveTimer = 0;
  int32_t stateFrames = 0;
  UnitRef<EnemyBase> monster;
  float shakeAmpX = 0.0f, shakeAmpZ = 0.0f, shakePhaseX = 0.0f, shakePhaseZ = 0.0f;
  float steerAngle = 0.0f;
  RideAttitude attitude;
  int32_t engineFrames = 0;
  int32_t sprayCountdown = 29;
  uint32_t engineSound = 0;
  uint8_t effectGroup = 0;
  uint8_t firstSwimDone = 0;
  uint8_t lockView = 0;
  uint8_t markerSide = 0;
  uint8_t turnSprayArmed = 1;
  uint8_t aimSprayFrames = 0;
  Vec4 monsterTrail[10]{};
  uint32_t trailIndex = 0;
  uint32_t driveBits = 0;
  ObjSwingChain ropeChain{};
  UnitRef<ModelObject> rope;
  UnitRef<ModelObject> ropeHead;
  BoatPoint points[2];
  CamBlock camera{};
  CamBlock waterCamera{};
};

// Whether the variant is a ferry (1 to 5).
bool BoatIsFerry(const LakeBoat* boat);
// Sets both points' velocities to 300 along a direction away from the contact (or backward).
void LakeBoatPush(LakeBoat* boat, const Vec4* contact, bool away);
// The hull against the creature and the roaming props; true when anything was hit.
bool LakeBoatHullHit(LakeBoat* boat);
// One step of the two-point hull (the physics every sub-state runs).
void LakeBoatPhysics(LakeBoat* boat);
// The engine request of the frame (driveBits) turned into the stern's thrust.
void LakeBoatDrive(LakeBoat* boat);
// The rope's pull toward the creature.
void LakeBoatTow(LakeBoat* boat);
int LakeBoatCreate(void* slot);
void LakeBoatModuleRegister(bool replace = true);

// ---- The riders (boat_rider.cpp) --------------------------------------------------------------------

enum : uint8_t {
  BOAT_STEP_BOARD = 0,
  BOAT_STEP_LAND = 1,
  BOAT_STEP_STEER = 2,
  BOAT_STEP_READY = 3,
  BOAT_STEP_THROW = 4,
  BOAT_STEP_OVERBOARD = 5,
  BOAT_STEP_SWIM = 6,
  BOAT_STEP_HOLD_ON = 7,
  BOAT_STEP_CLIMB_BACK = 8,
  BOAT_STEP_CAUGHT = 9,
  BOAT_STEP_SCRIPTED_READY = 10,
  BOAT_STEP_SCRIPTED_THROW = 11,
  BOAT_STEP_SCRIPTED_STAND = 12,
  BOAT_STEP_FERRY_A = 13,
  BOAT_STEP_DEPART_A = 14,
  BOAT_STEP_FERRY_B = 15,
  BOAT_STEP_DEPART_B = 16,
  BOAT_STEP_FERRY_C = 17,
  BOAT_STEP_DEPART_C = 18,
};

void BoatRideHook(EnemyBase* player);
// Puts the player aboard at a step with the rider routine installed.
void BoatRiderStart(LakeBoat* boat, uint8_t step);
// The partner's boat routines (installed with PartnerSetExtRoutine).
void BoatPartnerBoard(EnemyBase* partner);
void BoatPartnerSeated(EnemyBase* partner);
void BoatPartnerLand(EnemyBase* partner);
// The hand binding of the rider (boat entry 7 with hold kind 3).
void BoatHandBinding(LakeBoat* boat, PlayerBase* player);
void BoatHarpoonTake(PlayerBase* player);
void BoatHarpoonThrow(PlayerBase* player);
void BoatHarpoonDrop(PlayerBase* player);
// The screen point of the aim and the throw's target point 25000 ahead of the camera.
void BoatAimScreenPoint(const PlayerBase* player, float* x, float* y);
Vec4 BoatThrowTarget(const PlayerBase* player);
// The swim distance from the boat by the boat's and the player's hit points and a random bit.
float BoatSwimDistance(int boatHp, int playerHp, int randomBit);
// The stroke's button mash: the cap of word 4 by the rank and the frames a press adds.
int BoatMashCap(uint8_t rank);
int BoatMashGain(int frames, int playerHp);
// The landing prompt's zones (rooms 0x10b and 0x11b): the zone the player is in, -1 none.
int BoatLandingZone(const Vec4* player);

// ---- The cameras (boat_camera.cpp) -------------------------------------------------------------------

enum : int {
  BOAT_VIEW_NORMAL,
  BOAT_VIEW_AIMING,
  BOAT_VIEW_BOARDING,
  BOAT_VIEW_SCRIPTED_AIM,
  BOAT_VIEW_SCRIPTED_STAND,
  BOAT_VIEW_FALL,
  BOAT_VIEW_WATER_ENTRY,
  BOAT_VIEW_FAR,
  BOAT_VIEW_CLOSING,
  BOAT_VIEW_BOAT_SIDE,
  BOAT_VIEW_HELD,
  BOAT_VIEW_TOP,
};
// One view of the boat's camera block (the blend of eye and target from the current camera).
void BoatView(LakeBoat* boat, PlayerBase* player, int view, float blend);
