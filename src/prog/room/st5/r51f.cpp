// Room 0x51f: no play room but the title's two extra modes. System flag 8 runs the event viewer over
// "SS/___/id51f.dat" (r51f_viewer.h), system flag 17 the side report over "SS/___/ysa_rep.dat"; the
// menu task steps them until one is left, offers the save screen when the title entered a mode whose
// unlock is still marked, and asks for the soft reset back to the title. The room keeps no state.
#include <cstdio>

#include "prog/menu/option/ysa_report.h"
#include "prog/room/frame/room_ending.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/r51f_viewer.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/menu/layout/layout.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/world/hud/hud.h"

namespace {

constexpr char kViewerFile[] = "SS/___/id51f.dat";
// The title's mode flags: system flag 8 the event viewer, 17 the side report.
constexpr uint32_t kSysViewer = SYS_FLAG_EXTRA_A, kSysReport = SYS_FLAG_EXTRA_B;
// Held while the menu runs: game flags 2 to 5 and 19, stop flags 0 to 6.
constexpr uint32_t kMenuGameFlags = GAME_FLAG_PARTNER_ONLY | GAME_FLAG_FREEZE_PLAYER | GAME_FLAG_FREEZE_EFFECTS |
                                    GAME_FLAG_FREEZE_ROOM_OBJECTS | GAME_FLAG_PARTNER_HELD;
constexpr uint32_t kMenuStopFlags = STOP_OTHERS | STOP_PLAYER | STOP_PARTNER | STOP_ROOM_OBJECTS | STOP_SET_OBJECTS |
                                    STOP_PARTICLES | STOP_SHADOWS;
// The mode bits the title records at a mode's start, which the save offer compares with the unlocks.
constexpr uint32_t kModeBits = SEEN_EXTRA_A | SEEN_EXTRA_B;
enum : int { kOpenDelay = 5, kMenuFadeSlot = 0, kSaveFadeSlot = 2, kSaveWait = 2 };

struct R51fWork {
  EventViewer* viewer;
  YsaReport* report;
};
R51fWork* g_work = nullptr;

// The viewer over the screen file, read whole at once; null, with one line naming the file, when the
// file cannot be read, its header or blocks do not hold, or its screen cannot be opened.
EventViewer* ViewerMake() {
  uint32_t size = 0;
  uint8_t* file = ROOM_CALL(GameLoadPackageNow, kViewerFile, &size);
  if (!file) return nullptr;  // the reader's line names the file
  char path[48] = {}, why[120] = {};
  GameLanguagePath(path, sizeof path, kViewerFile);
  ViewerData data;
  if (!ViewerDataCheck(file, size, &data, why, sizeof why)) {
    RoomFault("%s: %s; no viewer", path, why);
    return nullptr;
  }
  // The viewer lives in the room's memory area: it goes with the room.
  auto* v = static_cast<EventViewer*>(MemAllocClear(sizeof(EventViewer), nullptr, 0, 1, MEM_AREA_CURRENT, 16));
  if (!v) {
    RoomFault("%s: no memory for the viewer", path);
    return nullptr;
  }
  v->data = data;
  if (!ViewerOpen(v)) {
    RoomFault("%s: its texture pack or layout is refused; no viewer", path);
    return nullptr;
  }
  return v;
}

YsaReport* ReportMake() {
  ROOM_CALL(YsaReportLoad);
  if (!g_YsaReport.file) return nullptr;  // the reader's line names the file
  ROOM_CALL(YsaReportOpen, 0);
  return &g_YsaReport;
}

// The save offer: a mode the title started whose unlock is still marked in the progress bits.
bool SaveOffered() { return (g_OptionWork->progressBits & g_SystemWork->seenUnlocks & kModeBits) != 0; }

void Menu(uint32_t) {
  SystemWork& sw = *g_SystemWork;
  GameFlagsSetMask(kMenuGameFlags);
  StopFlagsSetMask(kMenuStopFlags);
  // Each frame every menu asked for steps; the first that is left ends the loop. A menu that could not
  // be made is left at once, and so is a room entered with neither mode.
  for (;;) {
    SceItemPortGet().SsSetOpenDelay(kOpenDelay);
    const uint32_t modes = sw.sysFlags & (kSysViewer | kSysReport);
    bool left = modes == 0 || !g_work;
    if (!left && (modes & kSysViewer)) left = !(g_work->viewer && ViewerStep(g_work->viewer));
    if (g_work && (modes & kSysReport)) left = !(g_work->report && YsaReportRun()) || left;
    if (left) break;
    EvtWait(1);
  }
  LayoutReset();
  SceEffectPortGet().FadeSet(kMenuFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  const bool offered = SaveOffered();
  if (offered) {
    SceEffectPortGet().FadeSet(kSaveFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
    EvtWait(kSaveWait);
    HudInit();
  }
  // The save screen (when offered) waited out, then the soft reset asked for.
  RoomEndingClose(offered ? ROOM_ENDING_SAVE_ALWAYS : ROOM_ENDING_SAVE_ANSWERED, 0);
  // The report's package lives in the room's area; the report keeps no pointer past the room.
  if (g_work && g_work->report) YsaReportClose();
  sw.stopFlags &= ~kMenuStopFlags;
  sw.room.gameFlags &= ~kMenuGameFlags;
  EvtTaskEnd();
}

}  // namespace

void R51fInit() {
  // Without its work block the menu still runs: it ends at once in the reset.
  if (RoomWorkTake(&g_work)) {
    const uint32_t flags = g_SystemWork->sysFlags;
    if (flags & kSysViewer) g_work->viewer = ViewerMake();
    if (flags & kSysReport) g_work->report = ReportMake();
  } else {
    RoomFault("no work block");
  }
  RoomStartNamed("r51f_task_menu", Menu);
}

void R51fFrame() {}
