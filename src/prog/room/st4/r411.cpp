// Room 0x411 of the side story, the ambush. Area 15 shuts the door of instance 1 behind the player and
// brings the leader (entry 225) with entries 226 to 229; the door opens again (door-unlock flag 126)
// once the leader is gone, and a late pair (217, 218) comes when nine or fewer of the leader's kind
// live. Area 2 brings entries 214 and 215 at the player while seven or fewer of that kind live. Entered
// again after the ambush started, the door is shut and watched again.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st4/st4_script.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flag 3 is set by nothing here: a flag area of the room's data may set it.
enum : uint32_t { kFlagAmbush = 0, kFlagArea2 = 1, kFlagLatePair = 2, kFlagDoorLeft = 3, kLockDoor = 126 };
enum : int { kLeader = 225, kEtcDoor = 1, kArea = 15, kAmbushCamera = 2, kLatePairLimit = 9, kArea2Limit = 7 };
enum : uint32_t { kToArea = 1, kAtPlayer = 11 };

struct R411Work {
  RoomUnitRef door;
};
R411Work* g_work = nullptr;

int LeaderKind() { return EmSetEntryGetType(kLeader); }
int LeaderKindLive() { return SceCountEnemies(LeaderKind(), -1); }
EnemyBase* Door() { return RoomUnit<EnemyBase>(g_work->door); }

// The leader and its four, bound (tag 0) into `group` in the order 225 to 229.
void BindAmbush(ActorHandle (&group)[5]) {
  for (int k = 0; k < 5; ++k) ActorBindEnemy(&group[k], kLeader + k, -1, 0, 1, 1);
}

void LatePair(uint32_t) {
  while (!RoomFlagIs(kFlagAmbush)) EvtWait(1);
  EvtWait(15);
  while (LeaderKindLive() > kLatePairLimit) EvtWait(1);
  RoomFlagOn(kFlagLatePair);
  St4Make(217, 0);
  St4Make(218, 0);
  EvtTaskEnd();
}

void DoorWatch(uint32_t) {
  EvtWait(1);
  St4ReleaseSetNumbers({200, 201});
  ActorHandle leader;
  ActorBindEnemy(&leader, kLeader, -1, 0, 1, 1);
  while (ActorIsActive(&leader)) EvtWait(1);
  ActorHandle h;
  ActorBindEnemy(&h, 205, -1, 1, 1, 1);
  RoomFlagOff(kFlagDoorLeft);
  RoomDoorUnlockOn(kLockDoor);
  AreaEnable(kArea, 0);
  if (EnemyBase* door = Door()) ROOM_CALL(EmDoorRelease, door);
  RoomStart(LatePair);
  EvtTaskEnd();
}

void AmbushEnd(uint32_t) {
  ActorHandle group[5];
  BindAmbush(group);
  for (ActorHandle& h : group) ActorSetPauseRun(&h, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Ambush(uint32_t) {
  SceMessageEx(0, -1, 0, 0);
  RoomFlagOn(kFlagAmbush);
  ActorHandle group[5];
  BindAmbush(group);
  AreaClearCallback(kArea);
  RoomStart(DoorWatch);
  SceEventLock(0);
  for (ActorHandle& h : group) ActorSetPauseRun(&h, 1);
  for (int k = 1; k < 5; ++k) St4SendToArea(&group[k], 10 + k, kToArea);
  St4SendToArea(&group[0], 10, kToArea);
  RoomSkipArm(AmbushEnd, -1);
  RoomCamera(kAmbushCamera);
  RoomCameraWait();
  RoomSkipDisarm();
  AmbushEnd(0);
}

void Area2(uint32_t) {
  RoomFlagOn(kFlagArea2);
  if (LeaderKindLive() <= kArea2Limit) {
    for (int e : {214, 215}) {
      ActorHandle h;
      ActorBindEnemy(&h, e, -1, 0, 1, 1);
      St4SendToPlayer(&h, kAtPlayer);
    }
  }
  EvtTaskEnd();
}

void DoorShut() {
  if (EnemyBase* door = Door()) ROOM_CALL(EmDoorClose, door);
  AreaEnable(kArea, 1);
}

}  // namespace

void R411Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EnemyBase* door = nullptr;
  if (EtcGetDoor(kEtcDoor, &door)) RoomUnitSet(&g_work->door, door);
  if (RoomFlagIs(kFlagAmbush)) {
    if (RoomFlagIs(kFlagDoorLeft)) {
      AreaEnable(kArea, 0);
    } else {
      DoorShut();
      RoomStart(DoorWatch);
    }
  } else {
    DoorShut();
    RoomAreaSet(kArea, Ambush);
  }
  if (!RoomFlagIs(kFlagArea2)) RoomAreaSet(2, Area2);
  ROOM_CALL(ReadModuleGet, static_cast<uint8_t>(LeaderKind()), nullptr, 0);
}

void R411Frame() {}
