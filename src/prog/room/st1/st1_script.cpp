#include "prog/room/st1/st1_script.h"

#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {
enum : int { kSsEventMode = 1 };  // the item screen opened from an event
constexpr float kDegree = 0.017453292f;
}  // namespace

EnemyBase* St1BringIn(int entry, uint8_t tag) {
  RoomTrace("ActorFindEnemy %d", entry);
  return ActorFindEnemy(entry, -1, tag, 1, 1);
}

void St1BringIn(std::initializer_list<int> entries, uint8_t tag) {
  for (int entry : entries) St1BringIn(entry, tag);
}

void St1EntriesEnable(std::initializer_list<int> entries, int on) {
  for (int entry : entries) EmSetEntrySetFlag(entry, on);
}

void St1CameraOnPlayer() {
  ModelObject* player = g_PlayerUnit;
  if (!player) return;
  player->Update();
  const Vec4 floor = player->floor ? HitNormalAt(player->floor) : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  CamSetTargetMatrix(&player->world, player->floor ? &floor : nullptr);
  ROOM_CALL(CamInitRoom);
}

void St1PlayerSetDown(const Vec4& at, float yaw) {
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  St1CameraOnPlayer();
}

void St1FightMusicOn() { ROOM_CALL(BgmRoomPlay, 1, 3, 1); }
void St1FightMusicOff() { ROOM_CALL(BgmRoomStop, 3); }

void St1UseItHere(int message, int camera, int sound, bool holdsKey) {
  SceMessageEx(message, camera, sound, AREA_MESSAGE_KEEP_CAMERA);
  if (holdsKey)
    ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, kSsEventMode);
  else
    CamReturnToArea(0);
}

void St1DoorBar(int door, int modelBlock, int textureBlock) {
  EnemyBase* d = nullptr;
  if (!EtcGetDoor(door, &d)) return;
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(modelBlock, &modelLength);
  uint8_t* texture = RoomDataBlock(textureBlock, &textureLength);
  if (!model || !texture) return RoomFault("door bar blocks %d and %d", modelBlock, textureBlock);
  ROOM_CALL(EmDoorAddBar, d, PlacementData{model, modelLength, texture, textureLength}, 0, 0, 0);
}

void St1DoorPairTurn(int left, int right, bool animated) {
  ModelPart* a = RoomSetObjPart(left);
  ModelPart* b = RoomSetObjPart(right);
  constexpr float kOpen = 110.0f * kDegree;
  if (!animated) {
    if (a) a->rotation.y = -kOpen;
    if (b) b->rotation.y = kOpen;
    return;
  }
  RoomSound(26);
  for (int k = 0; k < 30; ++k) {
    if (a) a->rotation.y -= kOpen / 30.0f;
    if (b) b->rotation.y += kOpen / 30.0f;
    EvtWait(1);
  }
}
