// Room 0x330: a pair of gates, locked until the first visit's scene at area 3. The scene waits for the
// partner: while it cannot follow, message 118 shows and the area stays armed. Otherwise the gates
// open under camera 1, the chapter's closing scene plays and chapter 17 ends, the same when skipped.
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

enum : uint32_t { kFlagScene = 0 };
enum : uint32_t { kLockLeft = 124, kProgressGatesOpen = 94, kProgressChapterEnd = 84 };
enum : int { kAreaScene = 3, kGateA = 10, kGateB = 11, kChapter = 17, kMessageWait = 118, kOpenWaits = 15 };
enum : int { kObjHiddenA = 40, kObjHiddenB = 41, kEmitterExit = 0 };
enum : int32_t { kTexSlotMode = 1 };
// The message's open flags and font: answer cursor on, window 0, colour 0, the standard font record.
enum : uint32_t { kMessageFlags = 1 };
enum : int { kMessageFont = 4 };

struct R330Work {
  RenderTexSlot* texA;
  RenderTexSlot* texB;
  uint8_t reserved[2224 - 2 * sizeof(RenderTexSlot*)];
};
R330Work* g_work = nullptr;

EnemyBase* Gate(int n) {
  EnemyBase* gate = nullptr;
  return EtcGetGate(n, &gate) ? gate : nullptr;
}

// The player and the partner (when present) in or out of their scripted state, running in the pause
// while in it.
void ActorsScripted(bool on) {
  for (ModelObject* unit : {g_PlayerUnit, g_PartnerUnit}) {
    if (!unit) continue;
    if (on) SceUnitEventBegin(unit);
    else SceUnitEventEnd(unit, 0);
    RoomPauseRun(unit, on ? 1 : 0);
  }
}

void SceneEnd(uint32_t) {
  for (int n : {kGateA, kGateB}) {
    EnemyBase* gate = Gate(n);
    if (!gate) continue;
    RoomPauseRun(gate, 1);
    ROOM_CALL(EmGateSetLock, gate, 0);
    ROOM_CALL(EmGateSetClosed, gate);
  }
  ActorsScripted(false);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{7806.0f, -4649.0f, 7377.0f, 1.0f}, turn{0.0f, -1.66f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomProgressOn(kProgressChapterEnd);
  ROOM_CALL(SceChapterEnd, kChapter, -1);
  ROOM_CALL(SndEmitterPlay, kEmitterExit);
  EvtTaskEnd();
}

void Area3Scene(uint32_t) {
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  if (!AreaCanLeaveRoom()) {
    RoomTrace("MesOpen %d", kMessageWait);
    SceMessagePortGet().MesWindowOpen(kMessageWait, SCE_MESSAGE_X, RoomMessageY(), kMessageFlags, 0, 0, kMessageFont);
    AreaEnable(kAreaScene, 1);  // armed for the next try, also when the area fires only once
    return EvtTaskEnd();
  }
  RoomDoorUnlockOn(kLockLeft);
  RoomFlagOn(kFlagScene);
  RoomProgressOn(kProgressGatesOpen);
  AreaEnable(kAreaScene, 0);
  for (int n : {kGateA, kGateB})
    if (EnemyBase* gate = Gate(n)) ROOM_CALL(EmGateSetLock, gate, 0);
  SceEventLock(0);
  SndStopGameSe();
  RoomSkipArm(SceneEnd, -1);
  ActorsScripted(true);
  RoomCamera(1);
  for (int i = 0; i < kOpenWaits; ++i) EvtWait(1);
  for (int n : {kGateA, kGateB}) RoomPauseRun(Gate(n), 0);
  ActorsScripted(false);
  CamReturnToArea(0);
  RoomSkipDisarm();
  RoomPlayScene("event/evd/r330s00.evd", 0);
  EvtPlacePlayer(6922.65f, -4566.88f, 7348.69f, -1.50996f);
  RoomSkipDisarm();
  SceneEnd(0);
}

void Scene00(EventInstance*, uint32_t) {}

}  // namespace

void R330Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R330Work& w = *g_work;
  EnemyBase *gateA = Gate(kGateA), *gateB = Gate(kGateB);
  if (gateA && gateB) ROOM_CALL(EmGateLinkPair, gateA, gateB);
  EvtRegisterFunc("evt_r330s00_func", Scene00);
  if (!RoomFlagIs(kFlagScene)) {
    RoomAreaSet(kAreaScene, Area3Scene);
    for (EnemyBase* gate : {gateA, gateB})
      if (gate) ROOM_CALL(EmGateSetLock, gate, 1);
  }
  FbTexSlotAllocMode(&w.texA, 0, kTexSlotMode);
  FbTexSlotAllocMode(&w.texB, 0, kTexSlotMode);
  RoomSetObjsShow({kObjHiddenA, kObjHiddenB}, false);
}

void R330Frame() {}
