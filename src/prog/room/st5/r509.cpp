// Room 0x509: a passage whose exit area ends a chapter of the second scenario (its scene r509s00, then
// chapter 21's end with exit area 14). Set object 52 stands raised by 3600.
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"

namespace {

constexpr char kScene[] = "event/evd/r509s00.evd";
enum : int { kChapter = 21, kExitArea = 14, kRaised = 52 };

void Exit(uint32_t) {
  EvtWait(1);
  St5SoundsStop(true, {0, 1});
  RoomPlayScene(kScene, EVT_PLAY_FADE_IN);
  RoomTrace("SceChapterEndB %d %d", kChapter, kExitArea);
  SceChapterEndB(kChapter, kExitArea);
  EvtTaskEnd();
}

}  // namespace

void R509Init() {
  RoomSetObjSetY(kRaised, RoomSetObjY(kRaised) + 3600.0f);
  RoomAreasEnable({5, 10, 11}, 0);
  RoomAreaSet(13, Exit);
}

void R509Frame() {}
