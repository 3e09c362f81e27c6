// Room 0x120, the end of the stage's last chapter and the room a new game enters first: up to three
// closing scenes (the shop screen first after a finished game), then the player goes to room 0x100.
#include "prog/effect/fade/fade.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/sound/movie/movie.h"
#include "prog/world/target/render_tex.h"

namespace {

// The room's work block: the frame-buffer texture slot it keeps for its stay.
struct R120Work {
  RenderTexSlot* slot;
};
R120Work* g_work = nullptr;

constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr int kSceneFade = 2;
constexpr int kShopFade = 1;
constexpr uint16_t kNextRoom = 0x100;
constexpr int32_t kSlotModeValue = 256;
constexpr int32_t kSlotMode = 1;

void BlackNow(int slot) { FadeSet(slot, 0, kOpaqueBlack, 0, 0.0f, 0); }

// A skip is kept in a progress flag because the scene callbacks and EndingTask share no other
// state. EndingTask tests it before scenes 00 and 01, so one skip drops whatever remains.
void Skipped() { GameProgressFlagSet(ROOM_PROGRESS_SCENE_SKIPPED); }

// EndingTask blacks out this fade slot before the scene, so the picture is only revealed from
// frame 120 of cut 0. Cut 8 fades to black again, and Scene01 starts by fading out of that.
void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME) {
    if (e->cut == 0 && e->frame == 120) FadeFromBlack(kSceneFade, 60);
    if (e->cut == 8 && e->frame == 50) FadeToBlack(kSceneFade, 60);
  } else if (e->phase == EVT_PHASE_SKIPPED) {
    Skipped();
  }
}

void Scene01(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME) {
    if (e->cut == 0 && e->frame == 0) FadeFromBlack(kSceneFade, 150);
    if (e->cut == 14 && e->frame == 370) FadeToBlack(kSceneFade, 215);
  } else if (e->phase == EVT_PHASE_END) {
    SysFlagSet(ROOM_SYS_FLAG_SCENE);
  } else if (e->phase == EVT_PHASE_SKIPPED) {
    Skipped();
  }
}

void Scene99(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) BlackNow(kSceneFade);
  else if (e->phase == EVT_PHASE_SKIPPED) Skipped();
}

void EndingTask(uint32_t) {
  SceEventLock(0);
  SysFlagSet(ROOM_STOP_FLAG_SEQUENCE);
  EvtWait(1);
  if (g_SystemWork->game.playthroughCount != 0) {
    BlackNow(kShopFade);
    ROOM_CALL(SsRequest, SS_REQUEST_SHOP, 0);
    EvtWait(1);
  }
  SceEventUnlock(0);
  SceEventLock(0);
  // Cleared before the first scene, or a skip left from earlier would suppress scenes 00 and 01.
  // Scene 99 is played without testing the flag.
  GameProgressFlagClear(ROOM_PROGRESS_SCENE_SKIPPED);
  SysSetDisplaySuspend(1);
  RoomPlayScene("event/evd/r120s99.evd", 0);
  BlackNow(kSceneFade);
  EvtWait(1);
  // The movie request carries a skip bit of its own, so it is folded into the same flag that the
  // scene callbacks set.
  if (g_MovieRequest.flags & MOVIE_REQ_SKIP) Skipped();
  if (!GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED)) RoomPlayScene("event/evd/r120s00.evd", 0);
  if (!GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED)) RoomPlayScene("event/evd/r120s01.evd", 0);
  BlackNow(kSceneFade);
  EvtWait(1);
  SceEventUnlock(0);
  SysFlagClear(ROOM_STOP_FLAG_SEQUENCE);
  // Scene01 sets this flag at its end too; setting it here covers the runs in which that scene was
  // skipped or not played.
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  const Vec4 position{-109450.0f, -515.0f, 820.0f, 1.0f};
  const Vec4 angles{};
  ROOM_CALL(SceJumpRoom, kNextRoom, &position, &angles, 0, 0);
  EvtTaskEnd();
}

}  // namespace

// Without a work block nothing is started, since the slot allocation at the end writes through
// g_work. The callbacks are registered before the task that plays their scenes.
void R120Init() {
  if (!RoomWorkTake(&g_work)) return;
  EvtRegisterFunc("evt_r120s00_func", Scene00);
  EvtRegisterFunc("evt_r120s01_func", Scene01);
  EvtRegisterFunc("evt_r120s99_func", Scene99);
  RoomTaskStart(EndingTask, 0, ROOM_TASK_INHERIT);
  FbTexSlotAllocMode(&g_work->slot, kSlotModeValue, kSlotMode);
}

void R120Frame() {}
