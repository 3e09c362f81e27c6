// Room 0x304: area 2 plays r304s00 once and opens the map screen behind a held black fade; area 3 sends
// entries 77 and 78 at the player once; two doors open once. Back from room 0x305, entry 37 of set 6
// stands near the entrance. The room reserves two frame-buffer texture slots.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

// R304Init picks between the first-visit hooks and the state left behind by an earlier visit,
// using the room flags. Cutscene and Scene00 work as a pair: the first plays the event and then
// requests the map, while the second is called by the event under its registered name and sets the
// fade at its end phase. The registration therefore has to come before area 2 can start the scene.
// R304Frame is empty, so everything happens at entry or in tasks.
enum : uint32_t { kFlagScene = 0, kFlagPair = 1, kFlagDoor4 = 2, kFlagDoor5 = 3 };
enum : uint32_t { kProgressScene = 75 };
enum : int { kEmitter = 0, kEntryEntrance = 37, kSetEntrance = 6, kSsEventMode = 1, kFadeSlot = 1 };
enum : int32_t { kSlotModeValue = 256, kSlotMode = 1 };
enum : uint32_t { kSceneEffectId = 2048 };
constexpr uint32_t kOpaqueBlack = 0xff000000u;

struct R304Work {
  RenderTexSlot* screenSlot1;
  RenderTexSlot* screenSlot2;
  ActorHandle entranceEnemy;
};
R304Work* g_work = nullptr;

void Scene00(EventInstance* e, uint32_t) {
  // Only the end phase acts: the black is up before RoomPlayScene's caller goes on to place the
  // player and ask for the map.
  if (e->phase == EVT_PHASE_END) SceEffectPortGet().FadeSet(kFadeSlot, 0, kOpaqueBlack, 0, 0);
}

void Cutscene(uint32_t) {
  // The flag is tested and set before anything that can wait, so a second start of this task ends
  // at once.
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene);
  RoomProgressOn(kProgressScene);
  AreaEnable(2, 0);
  // The music starts again below, but the emitter stays off, and R304Init switches it off again on
  // later visits.
  ROOM_CALL(SndEmitterEnable, kEmitter, 0);
  ROOM_CALL(BgmRoomStop, 1);
  RoomEffect(nullptr, 1, 1, kSceneEffectId, 0);
  RoomPlayScene("event/evd/r304s00.evd", EVT_FLAG_FADE_END);
  EvtPlacePlayer(3353.23f, 0.00109f, -3010.35f, -2.89014f);
  ROOM_CALL(SsRequest, SS_REQUEST_MAP, kSsEventMode);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  EvtTaskEnd();
}

void Area3Enemies(uint32_t) {
  AreaEnable(3, 0);
  RoomFlagOn(kFlagPair);
  for (int entry : {77, 78}) {
    // The handle lives for one pass only; nothing in the room follows these two enemies
    // afterwards.
    ActorHandle h;
    const bool bound = ActorBindEnemy(&h, entry, -1, 1, 1, 1);
    RoomTrace("ActorBindEnemy %d %s", entry, bound ? "made" : "none");
    // The player test is needed because the address of its position is taken here.
    if (bound && g_PlayerUnit) ActorCallOp16(&h, &g_PlayerUnit->position, 13);
  }
  EvtTaskEnd();
}

void Door4Open(uint32_t a) { SceDoorAnimate(7, 0, 24, static_cast<int>(a), -1, -1); }
void Door4Done(uint32_t a) {
  SceDoorAnimate(7, 1, 24, static_cast<int>(a), -1, -1);
  EvtTaskEnd();
}
void Door5Open(uint32_t a) { SceDoorAnimate(2, 0, 28, static_cast<int>(a), -1, -1); }
void Door5Done(uint32_t a) {
  SceDoorAnimate(2, 1, 28, static_cast<int>(a), -1, -1);
  EvtTaskEnd();
}

}  // namespace

void R304Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R304Work& w = *g_work;
  EvtRegisterFunc("evt_r304s00_func", Scene00);
  if (RoomFlagIs(kFlagScene)) {
    ROOM_CALL(SndEmitterEnable, kEmitter, 0);
    RoomEffect(nullptr, 1, 1, 0, 0);
  } else {
    RoomAreaSet(2, Cutscene);
    RoomEffect(nullptr, 1, 0, 0, 0);
  }
  if (!RoomFlagIs(kFlagPair)) RoomAreaSet(3, Area3Enemies);
  // The order of the tests matters: the entrance enemy is bound only when the player comes from
  // room 0x305, and placed only if that binding worked.
  if (g_SystemWork->game.previousRoom == 0x305 &&
      ActorBindEnemy(&w.entranceEnemy, kEntryEntrance, kSetEntrance, 0, 1, 1)) {
    RoomTrace("Entrance enemy placed");
    ActorPlace(&w.entranceEnemy, -13750.0f, 0.0f, 4860.0f, 1.59f);
  }
  SceAreaOneShot(4, 129, kFlagDoor4, 2, Door4Open, Door4Done, 23, 0);
  SceAreaOneShot(5, 130, kFlagDoor5, 1, Door5Open, Door5Done, 32, 0);
  // Both slots are reserved on every entry that got a work block, whatever the flags say; their
  // pointers are kept in that block.
  FbTexSlotAllocMode(&w.screenSlot1, kSlotModeValue, kSlotMode);
  FbTexSlotAllocMode(&w.screenSlot2, kSlotModeValue, kSlotMode);
}

void R304Frame() {}
