// Room 0x331: a passage under the stage countdown. The first visit's scene on area 3 sends the player on
// to room 0x332; entered after progress flag 54, the second scene plays at once (also in the system
// pause) and sends him on to room 0x333, the countdown restarted at its time at the scene's start less
// the scene's whole length (0 at the least). Without flag 54 the room's music words are muted.
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"

namespace {

enum : uint32_t { kFlagSceneA = 0, kFlagSceneB = 1 };
enum : uint32_t { kProgressReturn = 54, kStatusPartnerFree = 96, kStatusPassed = 101 };
enum : uint16_t { kRoom = 0x331, kRoomOn = 0x332, kRoomEnd = 0x333 };
enum : int { kAreaScene = 3, kFadeSlot = 2, kFadeFrames = 40, kPartnerRelease = 2 };
// The sound-word selector both ambience halves use (the live words only).
enum : uint32_t { kSoundWordsBothHalves = 3 };
enum : uint32_t { kSoundSetPassage = 1, kSoundSetReturn = 2 };
constexpr char kSceneA[] = "event/evd/r331s00.evd", kSceneB[] = "event/evd/r331s10.evd";

struct R331Work {
  int32_t savedTime;  // the countdown's frames at the second scene's start
};
R331Work* g_work = nullptr;

void SceneA(uint32_t) {
  if (RoomFlagIs(kFlagSceneA)) return EvtTaskEnd();
  RoomFlagOn(kFlagSceneA);
  AreaEnable(kAreaScene, 0);
  SceEventLock(0);
  RoomPlayScene(kSceneA, 0);
  SceEventUnlock(0);
  StatFlagSet(kStatusPartnerFree);
  St3PartnerCommand(kPartnerRelease);
  StatFlagClear(kStatusPassed);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  const Vec4 position{-42000.0f, 15800.0f, 46900.0f, 1.0f}, angles{};
  ROOM_CALL(SceJumpRoom, kRoomOn, &position, &angles, 0, 2);
  EvtTaskEnd();
}

void SceneB(uint32_t) {
  if (RoomFlagIs(kFlagSceneB)) return EvtTaskEnd();
  RoomFlagOn(kFlagSceneB);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(1);
  SceEventLock(0);
  RoomPlayScene(kSceneB, 0);
  SceEffectPortGet().FadeSet(kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);  // stays black
  SceEventUnlock(0);
  StatFlagSet(kStatusPassed);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, kSoundSetPassage);
  for (int stream : {0, 1}) ROOM_CALL(SndAmbienceStart, stream, 0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  const Vec4 position{-646166.0f, -12718.0f, -588290.0f, 1.0f}, angles{0.0f, -1.78f, 0.0f, 0.0f};
  ROOM_CALL(SceJumpRoom, kRoomEnd, &position, &angles, 0, 1);
  EvtTaskEnd();
}

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 4 && e->frame == e->cutFrames - kFadeFrames)
    FadeToBlack(kFadeSlot, kFadeFrames);
  if (e->phase == EVT_PHASE_END) SysFlagSet(ROOM_SYS_FLAG_SCENE);
}

// The countdown goes on from its start time less the scene's total frames, however many frames the
// scene was shown (a skip takes off the whole length too).
void Scene10(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) g_work->savedTime = St3CountdownFrames();
  if (e->phase == EVT_PHASE_FRAME) {
    if (e->cut == 0 && e->frame == 0) FadeFromBlack(kFadeSlot, kFadeFrames);
    if (e->cut == 2 && e->frame == e->cutFrames - kFadeFrames) FadeToBlack(kFadeSlot, kFadeFrames);
  }
  if (e->phase == EVT_PHASE_END) {
    RoomTrace("St3CountdownStart %d", g_work->savedTime - e->eventLength);
    St3CountdownStart(g_work->savedTime - e->eventLength);
    St3CountdownResume();
    SysFlagSet(ROOM_SYS_FLAG_SCENE);
  }
}

}  // namespace

void R331Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r331s00_func", Scene00);
  EvtRegisterFunc("evt_r331s10_func", Scene10);
  if (!RoomFlagIs(kFlagSceneA)) RoomAreaSet(kAreaScene, SceneA);
  if (GameProgressFlagTest(kProgressReturn)) {
    ROOM_CALL(SndSoundWordsClearRestart, kSoundWordsBothHalves, 0);
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, kSoundSetReturn);
    RoomStart(SceneB, 0, ROOM_TASK_SYSTEM_PAUSE);
    ROOM_CALL(St3CountdownResume);
  } else {
    ROOM_CALL(SndSoundWordsSetRestart, kSoundWordsBothHalves, 0);
  }
}

void R331Frame() {
  if (g_work) St3CountdownCheck();
}
