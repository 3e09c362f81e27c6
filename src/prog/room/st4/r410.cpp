// Room 0x410 of the side story: two one-shot doors, the double door of set objects 15 and 16 on area 2
// and the single door of set object 20 on area 3; each stands open at once on every later entry.
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st4/st4_script.h"

namespace {

enum : uint32_t { kFlagDoubleDoor = 0, kFlagDoor = 1 };

struct R410Work {
  uint8_t unused;
};
R410Work* g_work = nullptr;

}  // namespace

void R410Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  St4DoorsArm({{2, 130, kFlagDoubleDoor, 3, 0, 6, 15, 16}, {3, 128, kFlagDoor, 4, 9, 24, 20, -1}});
}

void R410Frame() {}
