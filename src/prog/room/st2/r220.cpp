// Room 0x220, the elevator car: the car (set object 5) carries the player 3000 units, with two sliding
// doors (set objects 7 and 6) that close before a departure and open after an arrival. An entry from
// room 0x221 or 0x22b plays the arrival ride; area 3's prompt starts the departure, whose end runs area
// 0's own handler (the room exit). Nothing runs per frame.
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : int { kObjCar = 5, kObjDoorB = 6, kObjDoorA = 7, kAreaExit = 0, kAreaDepart = 3, kCameraDepart = 1 };
enum : int { kSoundArrive = 0, kSoundArrived = 1, kSoundDoors = 2, kSoundDepart = 4 };
enum : uint16_t { kRoomLanding = 0x221, kRoomBelow = 0x22b };
constexpr uint32_t kSysFlagsNoArrival = 0x80100u;
enum : uint8_t { kPromptStyle = 1 };
enum : int { kDoorFrames = 60, kDoorBFrom = 25, kRideFrames = 90, kFadeFrom = 60, kFadeFrames = 30 };
constexpr float kRise = 3000.0f;

struct R220Work {
  Mover doorMoverA, doorMoverB;
};
R220Work* g_work = nullptr;

struct DoorRow {
  int object;
  float x, z;
  uint32_t frames;
};
constexpr DoorRow kDoors[2] = {{kObjDoorA, -195.0f, 8986.0f, 60}, {kObjDoorB, -240.0f, 9029.0f, 30}};

// The doors: at set-up the movers start toward the open places (reversed at once when they stand
// open); else they close (reversed) or open (forward) over 60 frames, door B from frame 25.
void Doors(bool open, bool setUp) {
  ModelObject* a = SetObjGet(kObjDoorA);
  ModelObject* b = SetObjGet(kObjDoorB);
  if (!a || !b) return;
  Mover* movers[2] = {&g_work->doorMoverA, &g_work->doorMoverB};
  if (setUp) {
    ModelObject* units[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
      const Vec4 offset{kDoors[k].x - units[k]->position.x, 0.0f, kDoors[k].z - units[k]->position.z, 0.0f};
      MoverStart(movers[k], units[k], kDoors[k].frames, &offset, 30.0f, 20.0f);
      MoverSetParams(movers[k], 10, 10, 1.0f, 0.3f, 1.0f);
      if (open) MoverSetReverse(movers[k], 1);
    }
    return;
  }
  for (Mover* m : movers) MoverSetReverse(m, open ? 0 : 1);
  RoomSound(kSoundDoors);
  for (int f = 0; f < kDoorFrames; ++f) {
    MoverStep(movers[0]);
    if (f >= kDoorBFrom) MoverStep(movers[1]);
    EvtWait(1);
  }
}

// The ride: departure (arrival 0) rises with the doors shut and ends in area 0's handler; the arrival
// comes down from 3000 above and opens the doors.
void Elevator(uint32_t arrival) {
  ModelObject* car = RoomSetObjMoved(kObjCar);
  if (!car) return EvtTaskEnd();
  RoomUnitShow(car, true);
  const bool departure = arrival == 0;
  Mover ride;
  MoverInit(&ride);
  const Vec4 rise{0.0f, kRise, 0.0f, 0.0f};
  MoverStart(&ride, car, kRideFrames, &rise, 40.0f, 0.0f);
  MoverSetParams(&ride, 10, 10, 2.0f, 0.5f, 2.0f);
  SceEventLock(0);
  ModelObject* player = g_PlayerUnit;
  MoverAddRider(&ride, player);
  RoomPauseRun(player, 1);
  if (departure) {
    RoomCamera(kCameraDepart);
    Doors(false, false);
    EvtWait(15);
    RoomSound(kSoundDepart);
  } else {
    RoomSound(kSoundArrive);
    MoverSetReverse(&ride, 1);
  }
  for (int f = 0; f < kRideFrames; ++f) {
    MoverStep(&ride);
    if (departure && f == kFadeFrom) SceEffectPortGet().FadeSet(1, 0, 0xff000000u, kFadeFrames, 0);
    EvtWait(1);
  }
  if (departure) {
    ROOM_CALL(AreaTrigger, kAreaExit);
  } else {
    RoomSound(kSoundArrived);
    Doors(true, false);
  }
  RoomPauseRun(player, 0);
  CamReturnToArea(0);
  SceEventUnlock(2);
  EvtTaskEnd();
}

void Area3Depart(uint32_t) {
  ROOM_CALL(BgmRoomStop, 3);
  Elevator(0);
}

}  // namespace

void R220Init() {
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  const uint16_t from = g_SystemWork->game.previousRoom;
  if ((from != kRoomLanding && from != kRoomBelow) || (g_SystemWork->sysFlags & kSysFlagsNoArrival)) {
    Doors(true, true);
  } else {
    Doors(false, true);
    RoomStart(Elevator, 1);
  }
  RoomAreaSet(kAreaDepart, Area3Depart);
  AreaSetPromptStyle(kAreaDepart, kPromptStyle);
}

void R220Frame() {}
