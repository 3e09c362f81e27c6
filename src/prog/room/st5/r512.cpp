// Room 0x512: a chapter's start. The first entry shows chapter card 23, plays the replayed scene of room
// r30a and, unless it was skipped, a scene of room r511, then opens the map screen. Six areas feed the
// room's group: each crossing thins the farthest off-screen enemies down to the area's keep count and
// binds the last of its pairs up to nine active common enemies.
#include <algorithm>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"

namespace {

enum : uint32_t { kFlagChapterStart = 0, kFlagReplaySkipped = 1 };
enum : uint16_t { kRoom = 0x512, kRoomAfter = 0x513 };
enum : int { kCard = 23, kActors = 21, kActiveCap = 9, kSceneFade = 2, kModule = 31 };
constexpr char kSceneReplay[] = "event/evd/r30as00.evd", kSceneNext[] = "event/evd/r511s00.evd";

struct R512Work {
  ActorHandle actors[kActors];
};
R512Work* g_work = nullptr;

void Black() { SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0); }
void Bind(int slot, int entry) { ActorBindSlot(slot, entry, 0, g_work->actors); }

// ---- The feed ----------------------------------------------------------------------------------------------

struct Pair {
  int slot, entry;
};
struct Feed {
  int area, keep, count;
  Pair pairs[5];
};
constexpr Feed kFeeds[6] = {{11, 8, 1, {{10, 12}}},
                            {12, 6, 3, {{0, 1}, {1, 2}, {11, 13}}},
                            {13, 7, 2, {{4, 5}, {5, 6}}},
                            {14, 6, 3, {{13, 15}, {14, 16}, {15, 17}}},
                            {15, 4, 5, {{16, 18}, {17, 19}, {18, 20}, {19, 21}, {20, 22}}},
                            {16, 7, 2, {{2, 3}, {3, 4}}}};

// The area's group thinned to its keep count, then the last min(k, 9 - n) of its k pairs bound in list
// order (n the active common enemies), a frame apart.
void FeedRun(const Feed& f) {
  ROOM_CALL(ActorCullFarthest, f.keep, kActors, 1, g_work->actors);
  const int n = SceCountEnemies(0x10, 0x20);
  const int bound = std::clamp(kActiveCap - n, 0, f.count);
  for (int k = f.count - bound; k < f.count; ++k) {
    if (k != f.count - bound) EvtWait(1);
    Bind(f.pairs[k].slot, f.pairs[k].entry);
  }
  EvtTaskEnd();
}
template <int Row>
void FeedArea(uint32_t) {
  FeedRun(kFeeds[Row]);
}
constexpr TaskEntry kFeedAreas[6] = {FeedArea<0>, FeedArea<1>, FeedArea<2>, FeedArea<3>, FeedArea<4>, FeedArea<5>};

void BindStart() {
  for (int k = 0; k < 4; ++k) Bind(6 + k, 7 + k);
  Bind(12, 14);
  if (g_SystemWork->game.previousRoom != kRoomAfter) return;
  for (const Pair& p : {Pair{16, 18}, Pair{17, 19}, Pair{18, 20}, Pair{20, 22}}) Bind(p.slot, p.entry);
  if (SceCountEnemies(0x10, 0x20) < kActiveCap) Bind(19, 21);
  AreaEnable(15, 0);
}

// ---- The chapter start --------------------------------------------------------------------------------------

void Emitters(int on) {
  for (int n : {0, 1}) ROOM_CALL(SndEmitterEnable, n, on);
}

void ChapterStart(uint32_t) {
  Emitters(0);
  EvtWait(1);
  RoomFlagOn(kFlagChapterStart);
  SceEventLock(0);
  St5ChapterCardShow(kCard, 1);
  SceEventUnlock(0);
  SceEventLock(0);
  RoomPlayScene(kSceneReplay, 0);
  if (!RoomFlagIs(kFlagReplaySkipped)) RoomPlayScene(kSceneNext, 0);
  SceEventUnlock(0);
  ROOM_CALL(AreaTrigger, 158);
  Black();
  EvtWait(1);
  Black();
  ROOM_CALL(SsRequest, SS_REQUEST_MAP, 1);
  Black();
  do EvtWait(1);
  while (!StatFlagTest(SS_STAT_MAY_OPEN));
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  Emitters(1);
  EvtTaskEnd();
}

// The replayed scene of room r30a, named "s00_512" in its file's header.
void SceneReplay(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME) {
    if (e->cut == 0 && e->frame == 0) FadeFromBlack(kSceneFade, 60, 0);
    if (e->cut == 7 && e->frame == 50) FadeToBlack(kSceneFade, 30);
  } else if (e->phase == EVT_PHASE_END) {
    FadeFromBlack(kSceneFade, 0, 0);
  } else if (e->phase == EVT_PHASE_SKIPPED) {
    RoomFlagOn(kFlagReplaySkipped);
  }
}

// The last four fields of the player's event record from room blocks 27 to 30.
void EventHooks() {
  PlBlock hooks[12] = {};
  for (int k = 0; k < 4; ++k) {
    hooks[8 + k].block = RoomDataBlock(27 + k, &hooks[8 + k].length);
    if (!hooks[8 + k].block) RoomFault("player event block %d", 27 + k);
  }
  PlSetEventHooks(hooks);
}

}  // namespace

void R512Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomFlagIs(kFlagChapterStart)) St5ChapterCardLoad();
  if (RoomFlagIs(kFlagChapterStart)) {
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  } else {
    EvtRegisterFunc("evt_r30as00_512_func", SceneReplay);
    RoomStart(ChapterStart);
  }
  EventHooks();
  ROOM_CALL(ReadModuleGet, kModule, nullptr, 0);
  BindStart();
  for (int k = 0; k < 6; ++k) RoomAreaSet(kFeeds[k].area, kFeedAreas[k]);
}

void R512Frame() {}
