// Room 0x40c of the side story: one hinged door (set objects 21 and 20) that area 1 opens once with
// item area 128's pickup shown. The second leaf hangs from the first and folds back before both swing
// open as one; on every later entry the door stands open at once.
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagDoor = 1, kDoorArgument = 128 };
enum : int { kArea = 1, kItemArea = 128, kCamera = 3, kShowItem = 1 };
enum : int { kKind = 19, kSound = 10, kLeadSound = 9, kFirst = 21, kSecond = 20, kNoItem = -1 };
enum : int { kFoldFrames = 40, kFoldWait = 15 };
constexpr float kPi = 3.14159265f;

struct R40cWork {
  uint8_t unused;
};
R40cWork* g_work = nullptr;

bool Hinged(int kind) { return kind == 19 || kind == 20; }

// Both set objects moved by hand; for the hinged kinds with both present, the second's root hung from
// the first at their offset. Whether it is.
bool HangLeaf(int kind, int first, int second) {
  ModelObject* a = RoomSetObjMoved(first);
  ModelObject* b = RoomSetObjMoved(second);
  if (!Hinged(kind) || !a || !b) return false;
  const Vec4 offset{b->position.x - a->position.x, b->position.y - a->position.y, b->position.z - a->position.z, 1.0f};
  const Vec4 none{};
  ModelAttachRoot(b, a, &offset, &none);
  return true;
}

// The door of kind 19 or 20: the second leaf folded back by a half turn about z (eased over 40 frames,
// then 15 more) before the door animation, unless at once.
void HingedDoor(int kind, int instant, int sound, int first, int second, int item, int leadSound) {
  const bool hung = HangLeaf(kind, first, second);
  if (!instant) {
    if (leadSound != -1) RoomSound(leadSound);
    if (hung) {
      Mover fold{};
      MoverInit(&fold);
      const Vec4 by{0.0f, 0.0f, -kPi, 0.0f};
      MoverStartEx(&fold, SetObjGet(second), kFoldFrames, &by, 20.0f, 20.0f, MOVER_TURN_ROOT_PART);
      while (MoverStep(&fold)) EvtWait(1);
      EvtWait(kFoldWait);
    }
  }
  SceDoorAnimate(kind, instant, sound, first, second, item);
}

void DoorOpen(uint32_t argument) {
  if (argument == kDoorArgument) HingedDoor(kKind, 0, kSound, kFirst, kSecond, kNoItem, kLeadSound);
}

void DoorOpened(uint32_t argument) {
  if (argument == kDoorArgument) {
    HangLeaf(kKind, kFirst, kSecond);
    SceDoorAnimate(kKind, 1, kSound, kFirst, kSecond, kNoItem);
  }
  EvtTaskEnd();
}

}  // namespace

void R40cInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  SceAreaOneShot(kArea, kItemArea, kFlagDoor, kCamera, DoorOpen, DoorOpened, kDoorArgument, kShowItem);
}

void R40cFrame() {}
