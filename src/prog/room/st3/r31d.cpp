// Room 0x31d: one double door (set objects 53 and 54) that the action button on area 7 opens once;
// on every later entry both leaves stand open at once and the area is off.
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"

namespace {

enum : uint32_t { kFlagOpened = 0 };
enum : int { kAreaDoor = 7, kItemArea = 133, kCamera = 2, kLeafA = 53, kLeafB = 54, kDoorKind = 0, kSound = 26 };
enum : int { kNoItemUnit = -1, kNoItemShown = 0 };
// The one-shot's argument (the door functions name their leaves themselves).
enum : uint32_t { kOneShotArgument = 53 };

struct R31dWork {
  uint8_t unused;
};
R31dWork* g_work = nullptr;

void DoorOpen(uint32_t) { SceDoorAnimate(kDoorKind, 0, kSound, kLeafA, kLeafB, kNoItemUnit); }
void DoorOpened(uint32_t) {
  SceDoorAnimate(kDoorKind, 1, kSound, kLeafA, kLeafB, kNoItemUnit);
  EvtTaskEnd();
}

}  // namespace

void R31dInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  SceAreaOneShot(kAreaDoor, kItemArea, kFlagOpened, kCamera, DoorOpen, DoorOpened, kOneShotArgument, kNoItemShown);
}

void R31dFrame() {}
