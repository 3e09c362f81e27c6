// Room 0x215: one cut-scene, r215s00, with a quick-time prompt in its cut 10. Taken, r215s01 follows,
// the player stands at the exit and area 2 fires; missed, r215s02 plays and the script waits for the
// game over. A first part skipped adds r215s00c and sends the next start of r215s00 to its cut 9.
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t { kFlagPlayed = 0 };
// Game flags: the prompt still pending, the first part skipped. System flag 21 (0x400): the prompt won.
enum : uint32_t { kGlobalPending = 0, kGlobalSkipped = 1, kSysFlagWon = 21 };
enum : int { kCutNoSkip = 9, kCutPrompt = 10, kPromptLabel = 48, kPromptBucket = 5, kPromptUser = 66 };
enum : int { kPromptMode = 4, kAreaExit = 2 };

struct R215Work {
  uint8_t unused;
};
R215Work* g_work = nullptr;

void PromptTaken(void*, int32_t) { RoomGlobalOff(kGlobalPending); }

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) {
    if (FlagArrayTest(kGlobalSkipped)) {
      e->eventFlags |= EVT_FLAG_FF_TO_CUT;
      e->targetCut = kCutNoSkip;
      RoomTrace("EvtFastForward %d", kCutNoSkip);
      EvtFastForward(e, 1);
    }
  } else if (e->phase == EVT_PHASE_FRAME) {
    if (e->cut == kCutNoSkip) {
      EvtDisableSkip(e);
    } else if (e->cut == kCutPrompt) {
      EvtReleaseScreen(e);
      if (e->frame == 0) RoomTrace("PromptCut %d", FlagArrayTest(kGlobalPending) ? 1 : 0);
      if (FlagArrayTest(kGlobalPending))
        ActionPromptAdd(g_ActionPrompts, kPromptLabel, kPromptBucket, PromptTaken, nullptr, kPromptUser, kPromptMode, 0, 0);
      else
        EvtEnableSkip(e);
    }
  } else if (e->phase == EVT_PHASE_SKIPPED) {
    // A skip allowed again in cut 10 (the prompt taken) is no skip of the first part.
    if (!(e->eventFlags & EVT_FLAG_SKIP_NOW)) RoomGlobalOn(kGlobalSkipped);
  }
}

void Scene01(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 18 && e->frame == 90) {
    RoomTrace("FadeToBlack 2 30");
    FadeToBlack(2, 30, 0);
  }
}

void Scene02(EventInstance*, uint32_t) {}

void Cutscene(uint32_t) {
  SceEventLock(0);
  EvtWait(1);
  if (RoomFlagIs(kFlagPlayed)) {
    EvtTaskEnd();
    return;
  }
  RoomFlagOn(kFlagPlayed);
  EvtHoldFont(1);
  RoomGlobalOn(kGlobalPending);
  RoomPlayScene("event/evd/r215s00.evd", 0);
  if (FlagArrayTest(kGlobalSkipped)) RoomPlayScene("event/evd/r215s00c.evd", 0);
  if (FlagArrayTest(kGlobalPending)) {
    RoomPlayScene("event/evd/r215s02.evd", EVT_PLAY_HOLD);
    // The missed prompt's scene ends in the game over: the task waits for ever.
    for (;;) EvtWait(1);
  }
  RoomPlayScene("event/evd/r215s01.evd", 0);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{39050.0f, 3000.0f, 200.0f, 1.0f}, turn{0.0f, 1.5708f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  EvtHoldFont(0);
  SceEventUnlock(0);
  SysFlagSet(kSysFlagWon);
  RoomTrace("AreaTrigger %d", kAreaExit);
  AreaTrigger(kAreaExit);
  EvtTaskEnd();
}

}  // namespace

void R215Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r215s00_func", Scene00);
  EvtRegisterFunc("evt_r215s01_func", Scene01);
  EvtRegisterFunc("evt_r215s02_func", Scene02);
  if (RoomFlagIs(kFlagPlayed)) return;
  RoomTrace("EvtLoad event/evd/r215s00.evd");
  EvtLoad("event/evd/r215s00.evd", 0, nullptr, nullptr, 0, 0);
  RoomStart(Cutscene);
}

void R215Frame() {}
