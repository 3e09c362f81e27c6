// Room 0x312: one door. Area 6's one-time prompt (item area 130, flag 2) swings set object 56 open by
// -110 degrees about y; on every later entry the door stands open from the first frame.
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"

namespace {

enum : uint32_t { kFlagDoor = 2, kDoorArgument = 130 };
enum : int { kArea = 6, kItemArea = 130, kCamera = 5, kDoorKind = 1, kDoorSound = 28, kObjDoor = 56 };

struct R312Work {
  uint8_t unused;
};
R312Work* g_work = nullptr;

// The door's swing, animated or at once; only the argument the room arms moves it.
void Door(uint32_t argument, int atOnce) {
  if (argument == kDoorArgument) SceDoorAnimate(kDoorKind, atOnce, kDoorSound, kObjDoor, -1, -1);
}
void DoorOpen(uint32_t argument) { Door(argument, 0); }
void DoorSetOpen(uint32_t argument) {
  Door(argument, 1);
  EvtTaskEnd();
}

}  // namespace

void R312Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  SceAreaOneShot(kArea, kItemArea, kFlagDoor, kCamera, DoorOpen, DoorSetOpen, kDoorArgument, 0);
}

void R312Frame() {}
