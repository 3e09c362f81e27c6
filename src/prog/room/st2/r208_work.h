// Room 0x208's work block and the steps its two files share: r208.cpp (the set-up, the per-frame
// function and the fights) and r208_machinery.cpp (the lift, the wheel, the winches and their scenes).
#pragma once

#include <cstdint>

#include "prog/world/actor/actor_handle.h"

class EnemyBase;
class ModelObject;
class HitObject;

namespace r208 {

enum : int { kHandles = 32, kWaveHandles = 20, kExtraHandles = 40 };

struct R208Work {
  ActorHandle handles[kHandles];
  ModelObject* crankObj;  // a set object (the set-object table outlives the room's scripts)
  int32_t spawnTimer;
  int32_t altFar;
  int32_t altNear;
  int32_t flankTimer;
  int32_t flankCycle;
  int32_t crankCountA, crankCountB;
  float bridgeA, bridgeB;
  ActorHandle waveHandles[kWaveHandles];
  int32_t waveLimit;
  HitObject* wheelHit;
  uint8_t musicOn;
  uint8_t soundSetSwitched;
  int32_t partnerCbCount;
  int32_t crankSeCount;
  uint32_t liftRiseSe, platformSeA, platformSeB;
  ActorHandle extraHandles[kExtraHandles];
  int32_t extraCount;
  int32_t extraTimer;
  int32_t extraLimit;
};
extern R208Work* g_work;

// Room flags and game flags both files use.
enum : uint32_t {
  kFlagLastStand = 1, kFlagFarSide = 2, kFlagGuards = 3, kFlagSpawner = 4, kFlagLift = 5, kFlagWheel = 6,
  kFlagWinchesDone = 9, kFlagPlatformA = 10, kFlagPlatformB = 11, kFlagPartnerDone = 12, kFlagWinchPhase = 13,
  kFlagPartnerScene = 14,
};
enum : uint32_t {
  kGlobalWinchA = 0, kGlobalWinchADone = 1, kGlobalWinchBDone = 2, kGlobalMusic = 3, kGlobalPartnerCranks = 4,
  kGlobalPlayerCranks = 5, kGlobalBridgeA = 6, kGlobalBridgeB = 7, kGlobalGateScene = 8, kGlobalPartnerLook = 10,
  kGlobalRequest11 = 11, kGlobalRequest12 = 12, kGlobalRequest13 = 13, kGlobalRequest14 = 14,
};
enum : int { kObjWheel = 33, kObjLift = 78, kObjLiftBase = 79, kObjWinchA = 80, kObjWinchB = 82 };
enum : int { kObjPlatformA = 87, kObjPlatformB = 88, kObjBridgeB = 89, kObjBridgeA = 90, kSelector = 2 };

// The flank table's zone (0 to 8) of the player's x and z: rows z above -12000, above -38000, the
// rest; columns x above 5000, between, below -5000.
int FlankZone(float x, float z);
// Live, active characters of ids 0x10 to 0x20 (standing at y 9000 or more when `high`).
int CountEnemies(bool high = false);
// An entry spawned (placement list 2 only) and kept in the next extra handle; null when none came or
// the handles are full.
EnemyBase* SpawnEntry(int entry);
// A unit kept in the next extra handle; false (one line) when all 40 are taken.
bool KeepExtra(ModelObject* unit);
void LastStand();
void Guards();
void ReleaseFinished();
// The wheel's collision placed with the wheel's rotation.
void WheelHitPlace();

// Set up and started by r208.cpp, built in r208_machinery.cpp.
void LiftScene(uint32_t);
void Area2Crank(uint32_t);
void WinchPhase(uint32_t);
void PartnerLook(EnemyBase* partner);
void PartnerTurn(EnemyBase* partner);
// A raised platform's collision (set-up of a later entry).
void PlatformCollision(bool a);

}  // namespace r208
