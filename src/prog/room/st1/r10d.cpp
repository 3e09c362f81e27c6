// Room 0x10d: a passage with nothing of its own; the set-up only takes its work block.
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"

namespace {

// The room's work block, never read.
struct R10dWork {
  uint8_t unused;
};
R10dWork* g_work = nullptr;

}  // namespace

void R10dInit() {
  if (!RoomWorkTake(&g_work)) RoomFault("no work block");
}

void R10dFrame() {}
