// ObjVehicle, room-object kind 62: a large animated craft (part 2 its deck) that two rooms use for a
// journey. The player boards it, the partner rides on it in her own riding states, the characters on
// its deck are carried, and while it moves (but at its stop, states 5 and 6) it rams what lies ahead.
// The journey is a chain of twelve states, each playing one motion of the room's twelve-motion table
// with loops between them and two holds that wait for global game flags 4 and 9; the rooms read its
// status word.
#pragma once

#include <cstdint>

#include "prog/object/kit/obj_kit.h"
#include "prog/object/rides/ride_carry.h"

class EnemyBase;
class HitObject;

enum : int { VEHICLE_MOTIONS = 12, VEHICLE_LOOPS = 4, VEHICLE_PARTNER_MOTIONS = 6 };
// The room data block of the collision-mesh table the vehicle's own collision objects come from, when
// the room names none (each room holds its table in its own block).
enum : uint32_t { VEHICLE_MESH_BLOCK = 38 };
// The status word.
enum : uint32_t {
  VEHICLE_ALT_END_DONE = 0x1,
  VEHICLE_LOOPS_M0 = 0x2,
  VEHICLE_LOOPS_M2 = 0x4,
  VEHICLE_LOOPS_M6 = 0x8,
  VEHICLE_LOOPS_M8 = 0x10,
  VEHICLE_AT_STOP = 0x20,
  VEHICLE_LAST_LEG = 0x40,
  VEHICLE_PLAIN_END = 0x80,
  VEHICLE_STOP_DONE = 0x100,
};
// The partner's riding states.
enum : uint8_t { VEHICLE_RIDE_A = 0, VEHICLE_RIDE_B = 1, VEHICLE_RIDE_C = 2, VEHICLE_RIDE_D = 3, VEHICLE_RIDE_HIT = 4 };

using ObjVehicleRideHook = void (*)(ModelObject* vehicle);

class ObjVehicle : public RoomObject {
 public:
  static constexpr uint8_t kKind = 62;
  void Move() override;

  uint32_t status = 0;
  MotionData motions[VEHICLE_MOTIONS] = {};
  HitObject* meshes[3] = {};  // A, B, C
  uint32_t meshBlock = VEHICLE_MESH_BLOCK;
  int32_t framesInMotion = 0;
  int32_t framesInState = 0;
  int32_t route = 0, routeCopy = 0;
  uint8_t loops[VEHICLE_LOOPS] = {1, 3, 1, 3};
  uint8_t carryYaw = 1;
  uint8_t boarded = 0;
  uint8_t alternativeEnd = 0;
  ObjVehicleRideHook rideHook = nullptr;
  int32_t endFrame = 0;
  RideDeck deck{};  // the deck frame saved this frame and the new one
  Vec4 rammer{};    // part 4 at the last frame
  uint32_t reported = 0;
  MotionData partnerMotions[VEHICLE_PARTNER_MOTIONS] = {};
};

ObjVehicle* ObjCreateVehicle(const PlacementData& data, const Vec4* position, const Vec4* rotation, int route,
                             uint32_t meshBlock = VEHICLE_MESH_BLOCK);
void ObjVehicleSetMotions(ModelObject* vehicle, const ObjBlock motions[VEHICLE_MOTIONS]);
void ObjVehicleBoard(ModelObject* vehicle, int keepPlayerPlace);
void ObjVehicleSetRideHook(ModelObject* vehicle, int carryYaw, ObjVehicleRideHook hook);
void ObjVehicleTakeAlternativeEnd(ModelObject* vehicle);
// The status bits (one query per bit) and the frames in the state.
bool ObjVehicleTest(ModelObject* vehicle, uint32_t bit);
int ObjVehicleFramesInState(ModelObject* vehicle);
// The partner put into riding state A, D or C (A and C set her sub-step byte).
void ObjVehiclePartnerRideA(ModelObject* vehicle);
void ObjVehiclePartnerRideD(ModelObject* vehicle);
void ObjVehiclePartnerRideC(ModelObject* vehicle);
// The partner's outside routine while aboard.
void ObjVehiclePartnerRoutine(EnemyBase* partner);
// The point in the deck box of the current deck frame (y 0 to 1000): the deck part (2) and the point
// in the deck frame saved this frame. The point in the box of the saved frame carried by the last step.
bool ObjVehicleDeckLocal(ModelObject* vehicle, const Vec4* point, int* joint, Vec4* local);
bool ObjVehicleDeckCarry(ModelObject* vehicle, const Vec4* point, Vec4* moved);
