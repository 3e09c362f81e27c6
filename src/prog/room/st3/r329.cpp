// Room 0x329: the first visit plays its scene, after which the partner joins at the player's side, the
// room takes its second sound set and the scenery stands in the scene's end state (set objects 41 to 44
// back at their places, 46, 47, 50 and 51 shown, 43, 48 and 49 hidden, effects 3 and 4). A return visit
// builds that scenery at once and leaves emitters 0 and 1 as the room data set them. Doors 0 and 1 are
// one double door.
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/setobj/set_object_place.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagScene = 0 };
enum : uint32_t { kLockA = 103, kLockB = 111, kProgressJoined = 65, kStatusPartnerSpawn = 101,
                  kStatusCleared = 52 };
enum : int { kEntryModule = 149, kPartnerType = 1, kPartnerFollow = 1, kSoundSet = 1, kFadeSlot = 2,
             kFadeFrames = 30, kEffectId = 1 };
enum : uint16_t { kRoom = 0x329 };
constexpr uint32_t kOpaqueBlack = 0xff000000u, kFadeFromOpaque = 0x80000000u;

struct R329Work {
  uint8_t unused;
};
R329Work* g_work = nullptr;

void EmittersOn(int on) {
  for (int n : {0, 1}) {
    RoomTrace("SndEmitterEnable %d %d", n, on);
    SndEmitterEnable(n, on);
  }
}

void EndEffects() {
  for (int number : {3, 4}) RoomEffect(nullptr, 1, number, kEffectId, 0);
}

// The scenery objects the scene moved, back at their records' places.
void SceneryBack() {
  for (int n : {41, 42, 43, 44}) {
    SetObjPlacement place;
    ModelObject* o = SetObjGet(n);
    if (!o || !SetObjGetPlacement(n, &place)) continue;
    ModelSetPos(o, &place.position);
    ModelSetRot(o, &place.rotation);
  }
}

void PartnerJoins(ModelObject* player) {
  if (!player) return;
  ROOM_CALL(ScePlayerPortGet().PartnerSpawn, kPartnerType, &player->position.x, player->rotation.y);
  St3PartnerCommand(kPartnerFollow);
  if (ModelObject* partner = g_PartnerUnit) {
    ModelSetPos(partner, &player->position);
    ModelSetRot(partner, &player->rotation);
  }
}

void Scene(uint32_t) {
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene);
  RoomDoorUnlockOff(kLockA);
  RoomDoorUnlockOff(kLockB);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(1);
  RoomPlayScene("event/evd/r329s00.evd", 0);
  EvtPlacePlayer(13360.3f, -10000.0f, -6398.14f, 3.12643f);
  SceEffectPortGet().FadeSet(kFadeSlot, kOpaqueBlack, 0, kFadeFrames, kFadeFromOpaque);
  ModelObject* player = g_PlayerUnit;
  if (player) {
    const Vec4 at{-1890.0f, -922.0f, -662.0f, 1.0f}, turn{0.0f, -1.5f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  RoomProgressOn(kProgressJoined);
  StatFlagSet(kStatusPartnerSpawn);
  PartnerJoins(player);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, kSoundSet);
  for (int stream : {0, 1}) ROOM_CALL(SndAmbienceStart, stream, 0);
  EmittersOn(1);
  StatFlagClear(kStatusCleared);
  SceneryBack();
  RoomSetObjsShow({48, 49, 43}, false);
  RoomSetObjsShow({46, 47, 51, 50}, true);
  EndEffects();
  SceEventUnlock(0);
  EvtTaskEnd();
}

void SceneFunc(EventInstance*, uint32_t) {}

}  // namespace

void R329Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // The scene's header names room 0x51d, so its callback is registered under that name.
  EvtRegisterFunc("evt_r329s00_51d_func", SceneFunc);
  EvtRegisterFunc("evt_r329s99_func", SceneFunc);
  if (!RoomFlagIs(kFlagScene)) {
    StatFlagSet(kStatusPartnerSpawn);
    RoomStart(Scene);
    ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryModule), nullptr, 0);
    RoomSetObjsShow({48, 49}, true);
    RoomSetObjsShow({46, 47}, false);
    EmittersOn(0);
  } else {
    RoomSetObjsShow({48, 49}, false);
    RoomSetObjsShow({46, 47}, true);
    RoomSetObjShow(43, false);
    EndEffects();
  }
  EnemyBase *door0 = nullptr, *door1 = nullptr;
  EtcGetDoor(0, &door0);
  EtcGetDoor(1, &door1);
  if (door0 && door1) ROOM_CALL(EmDoorLinkPair, door0, door1);
}

void R329Frame() {}
