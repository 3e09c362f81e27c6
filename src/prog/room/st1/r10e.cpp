// Room 0x10e: closed until progress flag 39; once open, the character it makes follows how the player
// came in (from the room itself by its entry mode, else by room flag 0), and it tells the next room
// that the player came from 0x119.
#include "prog/enemy/lib/em_set.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"

namespace {

constexpr uint16_t kRoom = 0x10e, kTold = 0x119;
enum : uint32_t { kProgressOpen = 39, kSysFlagKept = 23, kFlagChoice = 0 };
// The entry modes of a re-entry of the room itself.
enum : uint8_t { kEntryModeSet = 1, kEntryModeClear = 2 };

// The room's work block, never read.
struct R10eWork {
  uint32_t unused;
};
R10eWork* g_work = nullptr;

void Spawn(int entry) {
  RoomTrace("EmSpawnSetEntry %d", entry);
  EmSpawnSetEntry(entry, 1);
}

void AreasLater(uint32_t) {
  EvtWait(120);
  RoomAreasEnable({4, 5}, 1);
  EvtTaskEnd();
}

}  // namespace

void R10eInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!GameProgressFlagTest(kProgressOpen)) {
    AreaEnable(1, 0);
    return;
  }
  AreaEnable(0, 0);
  SystemWorkGame& game = g_SystemWork->game;
  if (game.previousRoom == kRoom && !SysFlagTest(kSysFlagKept)) {
    RoomAreasEnable({4, 5}, 0);
    ST1_START(AreasLater);
    if (game.roomOption == kEntryModeClear) {
      RoomFlagOff(kFlagChoice);
      Spawn(16);
    } else if (game.roomOption == kEntryModeSet) {
      RoomFlagOn(kFlagChoice);
      Spawn(14);
    } else {
      Spawn(15);
    }
  } else {
    Spawn(RoomFlagIs(kFlagChoice) ? 13 : 15);
  }
  game.previousRoom = kTold;
}

void R10eFrame() {}
