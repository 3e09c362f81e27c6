// Room 0x203, the garrison: the set-up picks a layout by the game variant. Without it door lock 14 is
// open and the door of scenery instance 5 shut; with it lock 14 wants item 167 and the room is held by
// entries 70, 71, 72, 55, 57, 58, 59 (a wave comes when the item of area 138 is taken), or, once
// progress flag 15 is set, entries 52 to 54 patrol. Area 3 plays the scene r203s00; two one-shot areas
// open set object 23 and the door pair 27 and 26; a watcher plays the music while engaged enemies are
// near.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagScene = 3, kFlagObj23 = 4, kFlagDoor27 = 6 };
enum : uint32_t { kLock14 = 14, kProgressPatrols = 15, kStatPartnerBrought = 3 * 32 + 5, kGlobalNoScout = 64 };
enum : int { kSelector = 2, kInstanceDoor = 5, kItemKey = 167, kItemAreaWave = 138, kAreaWaveZone = 2 };
enum : uint8_t { kModule17 = 17 };
constexpr int kSlots = 13, kZoneFull = 4;
constexpr float kMusicRange2 = 900000000.0f;  // 30000 squared

struct R203Work {
  ActorHandle slots[kSlots];
  // In the patrol layout slot 3 is unbound: each patrol's current point.
  uint8_t patrolPoint[3];
  uint8_t musicOn;
};
R203Work* g_work = nullptr;

ActorHandle* Slot(int n) { return &g_work->slots[n]; }
// A slot bound to its entry (selector 2, not when its kill is booked, the entry's state bit left).
bool Bind(int slot, int entry) { return ActorBindEnemy(Slot(slot), entry, kSelector, 0, 1, 0); }
void Send(int slot, const Vec4& at, uint32_t command) { St2Send(Slot(slot), slot, at, command); }

// ---- The lock, the scout and the wave ---------------------------------------------------------------

void Area1Locked(uint32_t) { St2LockedMessage(3, kItemKey); }

void Key167Watch(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  AreaClearCallback(1);
  RoomDoorUnlockOn(kLock14);
  SceMessageEx(1, -1, 4, 0);
  EvtTaskEnd();
}

void Scout(uint32_t) {
  while (ActorTestOp(Slot(6)) != 1) EvtWait(1);
  Send(6, Vec4{-42953.0f, 4155.0f, -15051.0f, 1.0f}, 1);
  while (ActorGetAction(Slot(6)) == 1) EvtWait(1);
  Send(6, Vec4{-50199.0f, 4155.0f, -19637.0f, 1.0f}, 1);
  EvtWait(150);
  if (!FlagArrayTest(kGlobalNoScout) && g_PlayerUnit) Send(2, g_PlayerUnit->position, 13);
  EvtTaskEnd();
}

// The wave brings area 2 up to four of the garrison: 4 - n of entries 75 to 78 (none at four or more),
// entries 68 and 69, then the garrison's live slots 2, 3, 4 and 6 sent on (the 1st and 3rd to the front).
void Area138Reinforce(uint32_t) {
  AreaClearCallback(kItemAreaWave);
  AreaTrigger(kItemAreaWave);
  int inZone = 0;
  for (int slot = 2; slot <= 8; ++slot)
    if (ModelObject* unit = ActorGet(Slot(slot))) inZone += AreaHasObject(kAreaWaveZone, unit) ? 1 : 0;
  const Vec4 pointA{-61082.0f, 4189.0f, 1275.0f, 1.0f}, pointB{-65049.0f, 3156.0f, 8665.0f, 1.0f};
  const Vec4 gather{-58190.0f, 3156.0f, 9560.0f, 1.0f}, front{-52300.0f, 3166.0f, 8840.0f, 1.0f};
  const int more = kZoneFull - inZone;
  RoomTrace("Reinforce %d in area 2, %d more", inZone, more > 0 ? more : 0);
  for (int k = 0; k < more && k < 4; ++k) {
    Bind(9 + k, 75 + k);
    Send(9 + k, k % 2 == 0 ? pointA : pointB, 13);
  }
  for (int k = 0; k < 2; ++k) {
    Bind(k, 68 + k);
    Send(k, gather, 13);
  }
  const int onward[4] = {2, 3, 4, 6};  // by their place in this list, live or not
  for (int k = 0; k < 4; ++k) Send(onward[k], k % 2 == 0 ? front : gather, 13);
  EvtTaskEnd();
}

// ---- The patrols and the music ------------------------------------------------------------------------

const Vec4 kPatrolPoints[3] = {{-54690.0f, 3172.0f, 6440.0f, 1.0f},
                               {-38430.0f, 4155.0f, -9730.0f, 1.0f},
                               {-49710.0f, 4155.0f, -18410.0f, 1.0f}};

void Patrol(uint32_t n) {
  const int slot = static_cast<int>(n % 3);
  uint8_t& point = g_work->patrolPoint[slot];
  point = static_cast<uint8_t>(slot);
  for (;;) {
    if (ActorTestOp(Slot(slot)) == 1 || !ActorIsActive(Slot(slot))) break;
    if (ActorGetAction(Slot(slot)) != 6) {
      point = static_cast<uint8_t>((point + 1) % 3);
      RoomTrace("Patrol %d to point %d", slot, point);
      Send(slot, kPatrolPoints[point], 6);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

// An engaged family enemy of types 0x10 to 0x20 within 30000 of the player.
bool FightNear() { return ActorFamilyEngagedNear(g_PlayerUnit, kMusicRange2); }

void FightMusic(uint32_t) {
  for (;;) {
    const bool near = FightNear();
    if (near && !g_work->musicOn) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      g_work->musicOn = 1;
    } else if (!near && g_work->musicOn) {
      ROOM_CALL(BgmRoomStop, 3);
      g_work->musicOn = 0;
    }
    EvtWait(1);
  }
}

// ---- The scene and the doors ----------------------------------------------------------------------

void Scene00(EventInstance*, uint32_t) {}

void Area3Cutscene(uint32_t) {
  RoomFlagOn(kFlagScene);
  SceEventLock(0);
  RoomPlayScene("event/evd/r203s00.evd", 0);
  EvtPlacePlayer(-27822.5f, 4155.77f, -7861.77f, 0.76103f);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{-27823.0f, 4155.0f, -7863.0f, 1.0f}, turn{0.0f, -2.45f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
    if (ModelObject* partner = g_PartnerUnit) {
      ModelSetPos(partner, &player->position);
      ModelSetRot(partner, &player->rotation);
      ScePlayerPortGet().PartnerCommand(1, 0);
    }
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomSnapshotSave();
  EvtTaskEnd();
}

void Obj23Open(uint32_t object) { SceDoorAnimate(5, 0, 91, static_cast<int>(object), -1, -1); }
void Obj23Opened(uint32_t object) {
  SceDoorAnimate(5, 1, -1, static_cast<int>(object), -1, -1);
  EvtTaskEnd();
}
void Door27Open(uint32_t) { SceDoorAnimate(0, 0, 26, 27, 26, -1); }
void Door27Opened(uint32_t) {
  SceDoorAnimate(0, 1, -1, 27, 26, -1);
  EvtTaskEnd();
}

}  // namespace

void R203Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  const bool variant = g_SystemWork->game.normalDifficulty != 0;
  if (!variant) {
    RoomDoorUnlockOn(kLock14);
    EnemyBase* door = nullptr;
    if (EtcGetDoor(kInstanceDoor, &door))
      ROOM_CALL(EmDoorClose, door);
    else
      RoomFault("no door at instance %d", kInstanceDoor);
  } else {
    AreaEnable(6, 0);
  }
  ROOM_CALL(ReadModuleGet, kModule17, nullptr, 0);
  if (GameProgressFlagTest(kProgressPatrols)) {
    for (int entry : {39, 41}) {
      const EnemyBase* made = ActorFindEnemy(entry, -1, 0, 1, 0);
      RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
    }
    if (variant)
      for (int k = 0; k < 3; ++k)
        if (Bind(k, 52 + k)) RoomStart(Patrol, static_cast<uint32_t>(k));
  } else if (variant) {
    const int entries[7] = {70, 71, 72, 55, 57, 58, 59};
    for (int k = 0; k < 7; ++k) Bind(2 + k, entries[k]);
    RoomAreaSet(kItemAreaWave, Area138Reinforce);
    RoomStart(Scout);
  }
  if (!RoomDoorUnlockIs(kLock14)) {
    RoomAreaSet(1, Area1Locked);
    RoomStart(Key167Watch);
  }
  if (!RoomFlagIs(kFlagScene)) {
    if (!StatFlagTest(kStatPartnerBrought) && g_PlayerUnit) {
      StatFlagSet(kStatPartnerBrought);
      const Vec4& at = g_PlayerUnit->position;
      const float point[4] = {at.x, at.y, at.z, 1.0f};
      ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, point, g_PlayerUnit->rotation.y);
      ScePlayerPortGet().PartnerCommand(1, 0);
    }
    RoomAreaSet(3, Area3Cutscene);
    EvtRegisterFunc("evt_r203s00_func", Scene00);
  }
  RoomStart(FightMusic);
  SceAreaOneShot(7, 138, kFlagObj23, 3, Obj23Open, Obj23Opened, 23, 0);
  SceAreaOneShot(8, 136, kFlagDoor27, 4, Door27Open, Door27Opened, 0, 0);
}

void R203Frame() {}
