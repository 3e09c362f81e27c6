// Room 0x30f's work block and the steps its tests drive one at a time: the scenery stages, the release
// of the riders' enemies in an area, the shift of everything the room carries, the boarding loop's pass,
// the creature's hit points and the hit on a target, and the player's climb back on.
#pragma once

#include <cstdint>

#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion.h"

class EnemyBase;
class HitObject;

// The faults named once a stay: the collision-mesh block, then each mesh by its number.
enum : uint32_t { R30F_REPORT_MESHES = 0x1, R30F_REPORT_MESH = 0x2 };
enum : int { R30F_MOTIONS = 13 };

struct R30fWork {
  RoomUnitRef creature;
  RoomUnitRef vehicle;
  ActorHandle enemies[90];  // entry 120 + k
  HitObject* meshes[4];     // meshes 4, 3, 7 and 6 of block 42
  int32_t stationCount;
  int32_t dropTimer;
  int32_t attackPhase;
  RoomUnitRef hitProps[2];
  int32_t creatureHp;
  Vec4 lastVehiclePos;
  uint32_t spawnCount3;
  uint32_t spawnCount10;
  Vec4 vehicleDelta;
  Vec4 drift;  // the ride drift: the vehicle's step while the room carries, y x 2.01
  uint32_t reported;
  int32_t climbFrames;
  uint8_t carrying, lastLeg;
  uint8_t finalArmed;  // the final attack has given the creature its hit points
  MotionData motions[R30F_MOTIONS];  // blocks 12, 13, 68 and the creature's, bound when first played
  MotCameraRecord vehicleCamera, creatureCamera;
};

R30fWork* R30fWorkGet();
// The slot of a room block's motion (null for a block the room does not play).
MotionData* R30fMotionSlot(R30fWork* work, int block);

void R30fScenery(int stage);
void R30fReleaseInArea(int area);
void R30fShiftAll(const Vec4& delta);
void R30fBoardStep();
// 500; at rank 9 or more 1000, or 900 in the third attack.
int R30fCreatureHp(int phase, int rank);
void R30fHitProp(int target);
void R30fCreatureAttack(uint32_t);
void R30fClimbRoutine(EnemyBase* player);
