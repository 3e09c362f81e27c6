// Room 0x517: area 10 plays a cut-scene with a quick-time prompt at cut 19. Answered, the closing scene
// plays and the chapter ends; missed, the failure scene plays and the game is over. A scene skipped
// once makes every later attempt start at cut 16 and add its continuation. The scene's callback is
// registered under the name its event file carries (room r617). Emitter 1 follows global flag 9.
#include <cstdint>

#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t { kGlobalAnswered = 0, kGlobalVariant = 5, kGlobalFastForwarded = 8, kGlobalEmitter = 9 };
enum : uint32_t { kSysFlagNoEntryScenes = 25 };
constexpr uint32_t kGameFlagPrompts = 0x80000000u >> 23;  // game flag 23: the action prompts held back
enum : int { kAreaQte = 10, kEmitter = 1, kPromptCut = 19, kPromptAfter = 80, kResumeCut = 16 };
enum : int { kChapter = 23, kChapterDoor = 1, kPromptCaption = 65, kPromptBucket = 5, kPromptFlags = 66 };
constexpr char kScene[] = "event/evd/r517s01.evd", kSceneMore[] = "event/evd/r517s01c.evd",
               kSuccess[] = "event/evd/r317s05.evd", kFailure[] = "event/evd/r317s06.evd";

uint8_t* g_work = nullptr;  // the room's one byte, never read

void EmitterFollowsFlag(uint32_t) {
  bool was = FlagArrayTest(kGlobalEmitter) != 0;
  for (;;) {
    const bool now = FlagArrayTest(kGlobalEmitter) != 0;
    if (now != was) {
      ROOM_CALL(SndEmitterEnable, kEmitter, now ? 1 : 0);
      was = now;
    }
    EvtWait(1);
  }
}

void PromptHit(void*, int32_t) { RoomGlobalOn(kGlobalAnswered); }

void Scene617s01(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) {
    if (!FlagArrayTest(kGlobalFastForwarded)) return;
    e->eventFlags |= EVT_FLAG_FF_TO_CUT;
    e->targetCut = kResumeCut;
    RoomTrace("EvtFastForward %d", kResumeCut);
    EvtFastForward(e, 1);
    EvtDisableSkip(e);
  } else if (e->phase == EVT_PHASE_FRAME) {
    if (e->cut == kResumeCut) EvtDisableSkip(e);
    if (e->cut != kPromptCut || e->frame <= kPromptAfter) return;
    g_SystemWork->room.gameFlags &= ~kGameFlagPrompts;
    if (FlagArrayTest(kGlobalAnswered)) return EvtEnableSkip(e);
    EvtReleaseScreen(e);
    ActionPromptAdd(g_ActionPrompts, kPromptCaption, kPromptBucket, PromptHit, nullptr, kPromptFlags,
                    FlagArrayTest(kGlobalVariant) ? 3 : 4, 0, 0);
  } else if (e->phase == EVT_PHASE_SKIPPED && !(e->eventFlags & EVT_FLAG_SKIP_NOW)) {
    RoomGlobalOn(kGlobalFastForwarded);
  }
}

void Qte(uint32_t) {
  for (int i = 0; i < 125; ++i) {
    g_SystemWork->room.gameFlags |= GAME_FLAG_INPUT_LOCKED;
    EvtWait(1);
  }
  ROOM_CALL(SceSoundPortGet().SndStopGameSe);
  EvtWait(10);
  ROOM_CALL(SndEmitterEnable, kEmitter, 0);
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  if (MathRand() >= 128)
    RoomGlobalOn(kGlobalVariant);
  else
    RoomGlobalOff(kGlobalVariant);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  RoomPlayScene(kScene, EVT_PLAY_KEEP_PLAYER);
  if (FlagArrayTest(kGlobalFastForwarded)) RoomPlayScene(kSceneMore, EVT_PLAY_KEEP_PLAYER);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  if (!FlagArrayTest(kGlobalAnswered)) {
    SysFlagClear(kSysFlagNoEntryScenes);
    RoomFailureScene(kFailure, EVT_PLAY_GAME_OVER | EVT_PLAY_HOLD);
  }
  RoomPlayScene(kSuccess, EVT_PLAY_KEEP_PLAYER | EVT_PLAY_FADE_IN);
  EvtHoldFont(0);
  SceEventUnlock(0);
  ROOM_CALL(SceChapterEndB, kChapter, kChapterDoor);
  EvtTaskEnd();
}

}  // namespace

void R517Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomAreaSet(kAreaQte, Qte);
  EvtRegisterFunc("evt_r617s01_func", Scene617s01);
  if (ModelObject* o = SetObjGet(42)) {
    const Vec4 at{0.0f, 10825.0f, 0.0f, 1.0f};
    ModelSetPos(o, &at);
  }
  ROOM_START(EmitterFollowsFlag);
  ROOM_CALL(SndEmitterEnable, kEmitter, 0);
}

void R517Frame() {}
