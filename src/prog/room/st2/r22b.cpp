// Room 0x22b, the close of a chapter: on the first entry the scene r22bs00 plays once under its own
// fade timetable, then the chapter-end sequence of chapter 10 takes over. Room flag 0 is set before the
// scene starts, so no later entry plays it again; such an entry starts nothing and loads nothing.
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"

namespace {

enum : uint32_t { kFlagPlayed = 0 };
enum : int { kChapter = 10, kFadeSlot = 2 };

// The smallest work block: the room keeps nothing of its own.
struct R22bWork {
  uint8_t unused;
};
R22bWork* g_work = nullptr;

// The scene's fades by (cut, frame): from black or to black over so many frames.
struct FadeRow {
  int cut, frame;
  bool toBlack;
  int frames;
};
constexpr FadeRow kFades[] = {{0, 0, false, 25}, {0, 78, true, 12}, {1, 0, false, 12}, {1, 123, true, 6},
                              {2, 0, true, 0},   {2, 6, false, 5},  {5, 89, true, 25}};

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase != EVT_PHASE_FRAME) return;
  for (const FadeRow& row : kFades) {
    if (row.cut != e->cut || row.frame != e->frame) continue;
    RoomTrace("%s %d %d", row.toBlack ? "FadeToBlack" : "FadeFromBlack", kFadeSlot, row.frames);
    if (row.toBlack) FadeToBlack(kFadeSlot, row.frames, 0);
    else FadeFromBlack(kFadeSlot, row.frames, 0);
  }
}

void ChapterEnd(uint32_t) {
  if (RoomFlagIs(kFlagPlayed)) return EvtTaskEnd();
  RoomFlagOn(kFlagPlayed);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  RoomPlayScene("event/evd/r22bs00.evd", 0);
  ROOM_CALL(SceChapterEnd, kChapter, 0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtTaskEnd();
}

}  // namespace

void R22bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r22bs00_func", Scene00);
  if (RoomFlagIs(kFlagPlayed)) return;
  RoomStart(ChapterEnd, 0, ROOM_TASK_SYSTEM_PAUSE);
  RoomTrace("EvtLoad event/evd/r22bs00.evd");
  EvtLoad("event/evd/r22bs00.evd", 0, nullptr, nullptr, 0, 0);
}

void R22bFrame() {}
