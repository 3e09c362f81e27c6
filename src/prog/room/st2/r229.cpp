// Room 0x229, the small water room: the player gets the room's water effects and draw kind 5, a
// communicator call comes in once (room flag 2) and area 3 plays the movie once (room flag 0). Set
// objects 10, 12, 13 and 14 wear one render-texture surface, set object 15 another. Nothing runs per
// frame.
#include "prog/effect/area/eff_area.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/frame/room_surface.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagMovie = 0, kFlagCall = 2, kProgressVisited = 70, kCall = 17 };
enum : int { kAreaMovie = 3, kEffectA = 0, kEffectB = 3, kObjSecond = 15 };
enum : uint8_t { kPlayerDrawKind = 5, kSlotMode = 1, kSecondDrawMode = 1 };
enum : uint32_t { kEffectGroupsMovie = 2, kEffectGroupsNone = 0 };
constexpr int kNoChannel = -1;

struct R229Work {
  RenderTexSlot* screenA;
  RenderTexSlot* screenB;
  int32_t musicChannel;  // the channel the movie's end fades; -1 none
};
R229Work* g_work = nullptr;
RoomSurfaceRecord g_records[2];

// The player's water effects: three (bank, number) pairs.
const int32_t kWater[6] = {1, 33, 1, 34, 1, 35};

void Screens() {
  if (RenderTexSlot* s = RoomSurfaceSetUp(&g_work->screenA, &g_records[0], kEffectA, {10, 12, 13, 14})) s->mode = kSlotMode;
  if (RenderTexSlot* s = RoomSurfaceSetUp(&g_work->screenB, &g_records[1], kEffectB, {kObjSecond}, kSecondDrawMode))
    s->mode = kSlotMode;
}

void Call(uint32_t) {
  RoomFlagOn(kFlagCall);
  ROOM_CALL(SsCommCall, kCall, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  EvtTaskEnd();
}

// The movie's end (also its skip): the music channel is faded only once one was taken.
void MovieEnd(uint32_t) {
  RoomPauseRun(g_PlayerUnit, 0);
  if (g_work->musicChannel != kNoChannel) ROOM_CALL(BgmControl, g_work->musicChannel, BGM_FADE, 200, 0);
  SceEventUnlock(0);
  SndAmbienceDuck(0, 0);
  EffAreaForceGroups(kEffectGroupsNone);
  EvtTaskEnd();
}

void Area3Movie(uint32_t) {
  RoomFlagOn(kFlagMovie);
  while (!ScePlayerIsFree()) EvtWait(1);
  EffAreaForceGroups(kEffectGroupsMovie);
  RoomSkipArm(MovieEnd, -1);
  SceEventLock(0);
  RoomPauseRun(g_PlayerUnit, 1);
  ROOM_CALL(MovieStart, "movie/r229_ev2.sfd", 0);
  EvtWait(1);
  g_work->musicChannel = kNoChannel;
  RoomSkipDisarm();
  MovieEnd(0);
}

}  // namespace

void R229Init() {
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->musicChannel = kNoChannel;  // no channel before the movie runs: a skip at once fades none
  if (!RoomFlagIs(kFlagMovie)) RoomAreaSet(kAreaMovie, Area3Movie);
  if (!RoomFlagIs(kFlagCall)) RoomStart(Call);
  Screens();
  PlSetWaterEffects(kWater);
  if (ModelObject* player = g_PlayerUnit) player->drawClass = kPlayerDrawKind;
  RoomProgressOn(kProgressVisited);
}

void R229Frame() {}
