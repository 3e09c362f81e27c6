// Room 0x210: a passage crossed with the partner. The rolling platform (set object 33 on the drum,
// set object 32) rides between its stops along z; the lift exits at areas 3 and 4 play the departure
// with a car the room builds, and an entry from this room itself its arrival; areas 9 and 10 give the
// partner commands 7 and 1 in turn; area 0 sends the partner away. The room keeps no flags of its
// own: progress flags 24 and 57, status flags 85 and 101 and game flag 0.
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/script/room_script.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_lift.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// These ids belong to separate flag families: kGlobalRode goes with RoomGlobalOn and
// FlagArrayTest, the kProgress ids with the progress flag calls and the kStat ids with the status
// flag calls. An id passed to the wrong family addresses another flag.
enum : uint32_t { kGlobalRode = 0, kProgressCommand7 = 24, kProgressNoJoin = 57, kStatHigh = 85, kStatPartnerAlong = 101 };
enum : uint32_t { kSysNoScenes = 0x100 };
enum : int { kObjLiftA = 30, kObjLiftB = 31, kObjDrum = 32, kObjPlatform = 33 };
enum : int { kBlockCarModel = 30, kBlockCarTexture = 31, kBlockBoard = 35, kBlockBoardCostume = 36 };
enum : uint16_t { kRoomFrom = 0x222, kRoomSelf = 0x210 };
enum : uint16_t { kBodyHeld = 0x1000, kBodyFree = 0x2000 };
// The stops are z positions of the platform, the near one being the larger, so a forward ride
// raises z. kRideTarget is the drum's turn a frame in radians; at full speed the platform moves
// 0.04 * 2244 = 89.76 units a frame.
constexpr float kFarStop = -32012.0f, kNearStop = -17345.0f, kRideTarget = 0.04f, kRideReach = 2244.0f;
constexpr float kPi = 3.1415927f;

// The lift's places by its argument.
struct LiftPlaces {
  // depart and arrive are where LiftScene puts the car. The places and yaws after the scene are
  // used by LiftArrive alone.
  Vec4 depart, arrive, playerAfter, partnerAfter;
  float playerYaw, partnerYaw;
};
constexpr LiftPlaces kLift[2] = {
    {{-18606.17f, -2200.0f, -10500.0f, 1.0f}, {-38271.953f, -2200.0f, -10559.35f, 1.0f},
     {-19403.0f, -2000.0f, -8345.0f, 1.0f}, {-19697.0f, -2000.0f, -7950.0f, 1.0f}, 1.7f, 1.75f},
    {{-60406.152f, -2200.0f, 244499.9f, 1.0f}, {-79771.914f, -2200.0f, 244440.62f, 1.0f},
     {-61000.0f, -2000.0f, 246652.0f, 1.0f}, {-61850.0f, -2000.0f, 247150.0f, 1.0f}, 1.67f, 1.83f}};

struct R210Work {
  uint8_t unused;
};
// Taken by R210Init; while it is null R210Frame does nothing.
R210Work* g_work = nullptr;

// Read afresh at each call: the partner can be released while a task waits, so a pointer kept
// across EvtWait may be stale.
ModelObject* Partner() { return g_PartnerUnit; }
void Command(int command, int flags = 0) {
  RoomTrace("PartnerCommand %d %d", command, flags);
  ScePlayerPortGet().PartnerCommand(command, flags);
}
// Pairs command 7 with progress flag 24. Area9Partner sends the bare command instead and leaves
// the flag as it is.
void Command7() {
  Command(7);
  RoomProgressOn(kProgressCommand7);
}
// Accepts null, so callers can pass Partner() unchecked, and leaves the other body flags
// untouched.
void BodyOn(ModelObject* unit, bool on) {
  if (!unit) return;
  if (on)
    unit->body.flags |= HIT_BODY_ON;
  else
    unit->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}
void Place(ModelObject* unit, const Vec4& at, float yaw) {
  ObjSetPosXYZ(unit, at.x, at.y, at.z);
  ObjSetRotXYZ(unit, 0.0f, yaw, 0.0f);
}
// Keeps the player's yaw, though Place still zeroes the other two angles. The null test protects
// the read of the yaw, which happens before Place is entered.
void PlayerAt(float x, float y, float z) { Place(g_PlayerUnit, Vec4{x, y, z, 1.0f}, g_PlayerUnit ? g_PlayerUnit->rotation.y : 0.0f); }
bool ScenesAllowed() { return !(g_SystemWork->sysFlags & kSysNoScenes); }

// ---- The partner's areas -------------------------------------------------------------------------------

void Area9Partner(uint32_t) {
  Command(7);
  AreaEnable(10, 1);
  AreaEnable(9, 0);
  EvtTaskEnd();
}
void Area10Partner(uint32_t) {
  Command(1);
  AreaEnable(10, 0);
  AreaEnable(9, 1);
  EvtTaskEnd();
}
void Area0Exit(uint32_t) {
  if (ModelObject* partner = Partner()) {
    // After the release the local pointer serves for the comparison alone; it must not be
    // dereferenced any more.
    g_EnemyPool.Release(partner);
    if (g_PartnerUnit == partner) g_PartnerUnit = nullptr;  // a deferred delete would leave it set
    StatFlagClear(kStatPartnerAlong);
  }
  // The callback is removed first, so this handler is no longer attached to area 0 when the area
  // is triggered.
  AreaClearCallback(0);
  AreaTrigger(0);
  EvtTaskEnd();
}
// Serves areas 7 and 8. It turns the ride areas back on after RideStart has turned them off, and
// drops progress flag 24 only if Area6Ride has set game flag 0; after a ride by Area5Ride alone
// the progress flag stays.
void Area7Reset(uint32_t) {
  RoomAreasEnable({5, 6}, 1);
  if (FlagArrayTest(kGlobalRode)) {
    RoomGlobalOff(kGlobalRode);
    GameProgressFlagClear(kProgressCommand7);
  }
  EvtTaskEnd();
}

// ---- The rides -------------------------------------------------------------------------------------------

// Speed eases a tenth of the way to its target each frame; the drum turns by it and the platform, the
// drum and the player move along z by it times 2244; stops at the first frame at or past the bound.
void Ride(float target, bool forward) {
  // Starting from rest with a target of 0.04, the speed is 0.004, 0.0076 and 0.01084 in the first
  // three frames, which moves the platform 8.976, 17.05 and 24.32 units.
  float speed = 0.0f;
  for (;;) {
    const ModelObject* platform = SetObjGet(kObjPlatform);
    // The bound is tested before the move and nothing snaps back, so the platform may come to rest
    // up to one step (under 90 units) beyond its stop. A platform already there, or a missing one,
    // ends the ride without a frame passing.
    if (!platform || (forward ? platform->position.z >= kNearStop : platform->position.z <= kFarStop)) return;
    speed += (target - speed) * 0.1f;
    const float dz = speed * kRideReach;
    if (ModelObject* drum = RoomSetObjMoved(kObjDrum)) {
      drum->rotation.x += speed;
      drum->position.z += dz;
    }
    if (ModelObject* moved = RoomSetObjMoved(kObjPlatform)) moved->position.z += dz;
    // The player gets the same dz as the platform and so keeps the offset given by PlayerAt before
    // the ride; x and y are not touched.
    if (ModelObject* player = g_PlayerUnit) player->position.z += dz;
    EvtWait(1);
  }
}
// A sound at the platform; a following one keeps to the platform's place while it rides.
uint32_t PlatformSound(int n, bool follow) {
  const ModelObject* platform = SetObjGet(kObjPlatform);
  return RoomSound(n, platform ? &platform->position : nullptr, follow ? platform : nullptr);
}
// Takes the event lock that RideEnd gives back, so a ride must always reach RideEnd. Progress flag
// 24 is set here only if there is a partner to command.
void RideBegin() {
  SceEventLock(0);
  RoomPauseRun(g_PlayerUnit, 1);
  if (ModelObject* partner = Partner()) {
    RoomPauseRun(partner, 1);
    BodyOn(partner, true);
    Command7();
  }
}
// Must be the caller's last call, since it ends the running task once the lock and the camera are
// given back.
void RideEnd() {
  RoomPauseRun(g_PlayerUnit, 0);
  RoomPauseRun(Partner(), 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}
// Areas 5 and 6 go off so that no second ride can start from them; Area7Reset turns them on again.
void RideStart(int camera) {
  RoomAreasEnable({5, 6}, 0);
  RoomSetObjMoved(kObjDrum);
  RoomSetObjMoved(kObjPlatform);
  RoomCamera(camera);
  PlatformSound(1, true);
}

// Rides from the far stop to the near one. The player is put at z -31958, which is 54 units ahead
// of the far stop at -32012.
void Area6Ride(uint32_t) {
  RoomGlobalOn(kGlobalRode);
  RideBegin();
  RideStart(2);
  PlayerAt(0.0f, 0.0f, -31958.0f);
  Ride(kRideTarget, true);
  PlatformSound(2, false);
  RideEnd();
}

// The partner's boarding: its motion from frame 45 at a fifth of the speed, then its control back.
MotionData g_boardMotion;
void PartnerBoard(uint32_t) {
  ModelObject* partner = Partner();
  const int block = g_SystemWork->game.costumeChoice == 2 ? kBlockBoardCostume : kBlockBoard;
  // Leaves before the body is switched off, so a missing partner or motion leaves nothing to
  // restore.
  if (!partner || !RoomMotionBind(&g_boardMotion, block)) return EvtTaskEnd();
  BodyOn(partner, false);
  ModelMotSet(partner, &g_boardMotion, 0, 45, 1, nullptr);
  partner->motion.speed = 0.2f;
  while ((partner = Partner()) && !RoomMotionEnded(partner)) EvtWait(1);
  // The loop reads the partner again after each wait, so null here means it went away during the
  // motion.
  if (partner) {
    partner->motion.speed = 1.0f;
    BodyOn(partner, true);
  }
  Command(1);
  EvtTaskEnd();
}

// The boarding scene plays only with progress flag 57 clear and AreaCanLeaveRoom true. Both cases
// then meet at the same player position and take the ride from the near stop back to the far one.
void Area5Ride(uint32_t) {
  RideBegin();
  if (!GameProgressFlagTest(kProgressNoJoin) && AreaCanLeaveRoom()) {
    RoomCamera(5);
    RoomPauseRun(g_PlayerUnit, 1);
    Place(g_PlayerUnit, Vec4{-154.0f, 0.0f, -17194.0f, 1.0f}, kPi);
    if (ModelObject* partner = Partner()) {
      Place(partner, Vec4{-549.0f, 0.0f, -14489.0f, 1.0f}, 2.72f);
      // Started as a task of its own, so the partner's motion runs beside the waits and the camera
      // below.
      RoomStart(PartnerBoard);
    }
    EvtWait(10);
    if (g_PlayerUnit) RoomSound(5, &g_PlayerUnit->position);
    EvtWait(45);
    RoomCameraWait();
    // PartnerBoard may still be waiting for its motion when the camera ends; the rest of that
    // motion then plays at full speed.
    if (ModelObject* partner = Partner()) partner->motion.speed = 1.0f;
  }
  Place(g_PlayerUnit, Vec4{-154.0f, 0.0f, -17194.0f, 1.0f}, kPi);
  // The player's body stays off until the ride is over, and is switched on again before RideEnd.
  BodyOn(g_PlayerUnit, false);
  RideStart(1);
  // 75 units from the near stop at -17345, an offset that Ride then keeps.
  PlayerAt(0.0f, 0.0f, -17270.0f);
  Ride(-kRideTarget, false);
  PlatformSound(2, true);
  BodyOn(g_PlayerUnit, true);
  RideEnd();
}

// ---- The lift ----------------------------------------------------------------------------------------------

St2LiftScene LiftScene(uint32_t which, bool arrive) {
  const float yaw = arrive ? -0.07f : 0.0f;
  return St2LiftScene{{kObjLiftA, kObjLiftB}, kBlockCarModel, kBlockCarTexture,
                      arrive ? kLift[which].arrive : kLift[which].depart, yaw, yaw, false};
}
// Lift 0 belongs to area 3 and lift 1 to area 4, the areas whose handlers call this.
void LiftDepart(uint32_t which) { St2LiftDepart(LiftScene(which, false), which ? 4 : 3); }
void LiftArrive(uint32_t which) {
  const LiftPlaces& p = kLift[which & 1];
  St2LiftArrive(LiftScene(which & 1, true), St2LiftAfter{p.playerAfter, p.partnerAfter, p.playerYaw, p.partnerYaw});
}

void Area3Lift(uint32_t) { LiftDepart(0); }
void Area4Lift(uint32_t) { LiftDepart(1); }

// Asks for the partner at the player's own place and yaw. Without a player nothing is spawned, so
// callers test Partner() before placing it.
void PartnerJoin() {
  if (!g_PlayerUnit) return;
  const Vec4& at = g_PlayerUnit->position;
  const float point[4] = {at.x, at.y, at.z, 1.0f};
  ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, point, g_PlayerUnit->rotation.y);
}

}  // namespace

void R210Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (StatFlagTest(kStatPartnerAlong)) {
    PartnerJoin();
    Command(1);
    GameProgressFlagClear(kProgressCommand7);
  }
  const uint16_t from = g_SystemWork->game.previousRoom;
  if (ScenesAllowed() && from == kRoomFrom) {
    // Entering from room 0x222 puts the partner at z -14875 under command 7 and marks it as along,
    // unless progress flag 57 is set.
    if (!GameProgressFlagTest(kProgressNoJoin)) {
      PartnerJoin();
      StatFlagSet(kStatPartnerAlong);
      if (ModelObject* partner = Partner()) {
        Place(partner, Vec4{0.0f, 0.0f, -14875.0f, 1.0f}, 3.14f);
        Command(7);
      }
      RoomProgressOn(kProgressCommand7);
    }
    // Done with or without the partner: the drum and the platform wait at the far stop, where the
    // ride of Area6Ride begins.
    for (int n : {kObjDrum, kObjPlatform})
      if (ModelObject* o = RoomSetObjMoved(n)) o->position.z = kFarStop;
  }
  RoomAreaSet(0, Area0Exit);
  RoomAreaSet(9, Area9Partner);
  RoomAreaSet(10, Area10Partner);
  RoomAreaSet(3, Area3Lift);
  RoomAreaSet(4, Area4Lift);
  if (ScenesAllowed() && from == kRoomSelf) {
    const uint8_t entrance = g_SystemWork->game.roomOption;
    // Entrances 1 and 2 become lifts 0 and 1; other values start no arrival.
    if (entrance == 1 || entrance == 2) RoomStart(LiftArrive, entrance - 1u);
  }
  // Stands after both places that can spawn the partner, so it covers either.
  if (ModelObject* partner = Partner()) {
    partner->body.flags &= static_cast<uint16_t>(~kBodyHeld);
    partner->body.flags |= kBodyFree;
  }
  RoomAreaSet(5, Area5Ride);
  RoomAreaSet(6, Area6Ride);
  RoomAreaSet(7, Area7Reset);
  RoomAreaSet(8, Area7Reset);
  RoomEffect(nullptr, 1, 0, 0xC01, 0);
  RoomEffect(nullptr, 1, 1, 0x901, 0);
  RoomEffect(nullptr, 1, 2, 0xA01, 0);
}

void R210Frame() {
  const ModelObject* player = g_PlayerUnit;
  if (!g_work || !player) return;
  // Sent again each frame while the player is below z -20000, so another command given there is
  // soon replaced by 7.
  if (player->position.z < -20000.0f) Command7();
  // Worked out anew each frame: a player at y 0 sets status flag 85, one at the lifts' y -2000
  // clears it.
  if (player->position.y > -1.0f)
    StatFlagSet(kStatHigh);
  else
    StatFlagClear(kStatHigh);
}
