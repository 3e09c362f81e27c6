// Room 0x515: three one-time mechanisms opened by action prompts with a camera cut: the door of set
// object 20 (area 4) and two panels that slide 800 aside, set object 31 towards +x (area 3) and set
// object 34 towards -x (area 2). A later entry puts each opened one straight into its open place.
#include <cstdint>

#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : int { kSlideSteps = 30, kSlideSound = 27, kRightwards = 31 };
constexpr float kSlideStep = 26.666666f;  // 30 steps: 800

uint8_t* g_work = nullptr;  // the room's one byte, never read

const St5Door kDoor[1] = {{4, 131, 1, 4, 7, 24, 20, -1, -1}};

// Set object n slid its 30 steps, a frame apart with the sound when played, at once when set.
void Slide(uint32_t n, bool played) {
  const float step = n == kRightwards ? kSlideStep : -kSlideStep;
  ModelObject* o = RoomSetObjMoved(static_cast<int>(n));
  if (played) RoomSound(kSlideSound);
  for (int i = 0; i < kSlideSteps; ++i) {
    if (o) o->position.x += step;
    if (played) EvtWait(1);
  }
}
void SlideOpen(uint32_t n) { Slide(n, true); }
void SlideSet(uint32_t n) {
  Slide(n, false);
  EvtTaskEnd();
}

}  // namespace

void R515Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  St5DoorsArm(kDoor, 1);
  SceAreaOneShot(3, 130, 3, 3, SlideOpen, SlideSet, 31, 0);
  SceAreaOneShot(2, 132, 2, 2, SlideOpen, SlideSet, 34, 0);
}

void R515Frame() {}
