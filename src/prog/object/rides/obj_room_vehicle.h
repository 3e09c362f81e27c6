// ObjRoomVehicle, room-object kind 55: a large vehicle of one room that runs along a fixed lane
// (z -16560, facing -x), carries the player and the common family on its two sides like the carrier
// platforms, has two doors that open and close when the player walks into their trigger areas or
// shoots them (the event tasks ObjVehicleDoorA and ObjVehicleDoorB), and 14 hit zones that show hit
// effects. Its motions and meshes are blocks of the room data file; its routine byte is the room
// script's: 0 set-up, 1 idle, 2 moving, 3 moving to the stop, 4 run, 5 and 6 looped motion, 7 hold.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/kit/obj_kit.h"

class HitObject;

enum : uint8_t {
  ROOM_VEHICLE_SETUP = 0,
  ROOM_VEHICLE_IDLE = 1,
  ROOM_VEHICLE_MOVING = 2,
  ROOM_VEHICLE_TO_STOP = 3,
  ROOM_VEHICLE_RUN = 4,
  ROOM_VEHICLE_LOOP_A = 5,
  ROOM_VEHICLE_LOOP_B = 6,
  ROOM_VEHICLE_HOLD = 7,
};
enum : int { ROOM_VEHICLE_ZONES = 14, ROOM_VEHICLE_ROWS = 6, ROOM_VEHICLE_MOTIONS = 8 };
// The global game flags it shares with the room.
enum : uint32_t {
  ROOM_VEHICLE_FLAG_DOOR_A_MOVING = 0,
  ROOM_VEHICLE_FLAG_DOOR_B_MOVING = 1,
  ROOM_VEHICLE_FLAG_STOP = 15,
  ROOM_VEHICLE_FLAG_DOOR_A_OPEN = 16,
  ROOM_VEHICLE_FLAG_DOOR_B_OPEN = 17,
  ROOM_VEHICLE_FLAG_NEAR = 32,
};
constexpr float kRoomVehicleStopX = -55597.9f;
constexpr float kRoomVehicleMinX = -60000.0f;

class ObjRoomVehicle : public RoomObject {
 public:
  static constexpr uint8_t kKind = 55;
  void Move() override;

  HitObject* floors[2] = {};
  HitObject* shots[3] = {};
  UnitRef<EnemyBase> zones[ROOM_VEHICLE_ZONES];
  int32_t frameCounter = 0;
  float threshold = 0.0f;
  int32_t phase[ROOM_VEHICLE_ROWS] = {};
  UnitRef<ModelObject> sides[2];
  int32_t stopCounter = -1;
  uint8_t carriedPlayer = 0;
  uint32_t reported = 0;  // the room data pieces named once
  MotionData motions[ROOM_VEHICLE_MOTIONS] = {};
  MotFrameTable keys[ROOM_VEHICLE_MOTIONS] = {};
};

ObjRoomVehicle* ObjCreateRoomVehicle(const PlacementData& data, const Vec4* position, const Vec4* rotation);
// Keeps running during the world pause in routine 7; and back.
void ObjVehicleFreeze(ModelObject* vehicle);
void ObjClearPauseRun(ModelObject* object);
// The door tasks (the argument is not read: one room vehicle per room) and the sinking set object's
// (the argument its table number).
void ObjVehicleDoorA(uint32_t argument);
void ObjVehicleDoorB(uint32_t argument);
void SetObjSinkTask(uint32_t setObject);
// A status area (kind 13, height 1000) on a part of the unit, following its translation; the id or -1.
int ObjVehicleAddArea(ModelObject* unit, int part, const Vec4 quad[4]);
void ObjVehicleAddDoorAreas(ModelObject* unit);
// Whether the player is near the moving vehicle (sets flag 32).
bool ObjVehicleNearPlayer(ModelObject* vehicle);
