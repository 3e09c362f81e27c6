// Room 0x328: no script; the set-up takes a one-byte work block that nothing reads.
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"

namespace {

struct R328Work {
  uint8_t unused;
};
R328Work* g_work = nullptr;

}  // namespace

void R328Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
}

void R328Frame() {}
