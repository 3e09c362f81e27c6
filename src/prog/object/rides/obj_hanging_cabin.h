// ObjHangingCabin, room-object kind 53: a cabin whose motion carries it along a route, its floor
// 4828.03 units below its pivot joints. Room scripts put the player and the partner aboard, start and
// stop the ride and place up to five enemies on it; an enemy's stamping shakes it and makes it fall,
// which ends the game when the player rides (the cabin's own camera shows the fall).
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/kit/obj_kit.h"

class HitObject;

// A cabin's path record, one a cabin, kept by the room for its stay beside the two path blocks.
struct ObjCabinPath {
  uint32_t words[4] = {};
};

enum : uint8_t { CABIN_PLAIN = 0, CABIN_IDLE = 1, CABIN_CARRY = 2, CABIN_TO_STOP = 3, CABIN_FALL = 4 };
enum : int { CABIN_PASSENGERS = 5, CABIN_FLOORS = 10 };
constexpr float kCabinFloorDrop = 4828.03f;

class ObjHangingCabin : public RoomObject {
 public:
  static constexpr uint8_t kKind = 53;
  void Move() override;

  uint8_t moving = 0;
  int32_t partnerAboard = 0;
  int32_t cameraTimer = 0;
  UnitRef<EnemyBase> passengers[CABIN_PASSENGERS];
  HitObject* floors[CABIN_FLOORS] = {};
  MotWork* fallWork = nullptr;
  MotionData hitMotion{}, fallMotion{}, ride{};
  ObjCabinPath* path = nullptr;  // ObjCabinSetPath: the room's record and path blocks
  ObjBlock pathBlocks[2]{};
};

ObjHangingCabin* ObjCreateHangingCabin(const PlacementData& data, const Vec4* position, const Vec4* rotation);
void ObjCabinPlayMotion(ModelObject* cabin, const ObjBlock& motion, int startFrame);
void ObjCabinBoard(ModelObject* cabin);
// The cabin's path: the room's record and its two path blocks, kept as pointers.
void ObjCabinSetPath(ModelObject* cabin, ObjCabinPath* record, const ObjBlock& first, const ObjBlock& second);
void ObjCabinStop(ModelObject* cabin);
bool ObjCabinIsMoving(ModelObject* cabin);
void ObjCabinAttachUnit(ModelObject* cabin, EnemyBase* unit);
void ObjCabinDetachUnit(ModelObject* cabin, EnemyBase* unit);
void ObjCabinSetFall(ModelObject* cabin, MotWork* work, const ObjBlock& hitMotion, const ObjBlock& fallMotion);
void ObjCabinShake(ModelObject* cabin);
void ObjCabinShakeFall(ModelObject* cabin);
void ObjCabinFallMotion(ModelObject* cabin);
// Whether the unit rides the cabin (one of its places), as the common enemy class asks.
bool ObjCabinCarries(ModelObject* cabin, const EnemyBase* unit);
// The point where the floor hangs.
Vec4 ObjCabinPoint(ModelObject* cabin);

// The first live cabin whose motion carries it, and the time of the motion it plays (-1 with none or
// for another object).
ModelObject* ObjCabinFindMoving();
float ObjCabinMotionFrame(ModelObject* cabin);
