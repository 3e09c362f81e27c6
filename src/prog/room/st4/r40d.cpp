// Room 0x40d of the side story, the power switch. Taking the item of area 129 cuts the power: the gates
// of instances 0 and 1 close and lock, door-unlock flags 127 and 128 are cleared, both lamps go dark and
// a hum starts. The switch of area 2 asks its question and, answered, brings the power back and the
// enemies with it. Either sequence may be skipped into the same end. The room's flags rebuild the
// state it was left in; leaving by area 1's door after the cut removes the common enemies.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st4/st4_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t {
  kFlagPowerCut = 0,
  kFlagPowerBack = 1,
  kFlagGroupA = 2,
  kFlagGroupB = 3,
  kFlagArea5 = 4,
  kFlagDoorUsed = 5,
  kFlagDoor8 = 6,
};
enum : uint32_t { kLockA = 127, kLockB = 128, kShopItemGone = 35 };
enum : int { kItemArea = 129, kItemCamera = 9, kLampCameraA = 6, kLampCameraB = 7, kHumSound = 9 };
enum : int { kTypeFirst = 16, kTypeLast = 32, kHostileLimit = 10 };
constexpr Vec4 kHumAt{-5257.0f, 1000.0f, -2704.0f, 1.0f};

struct R40dWork {
  RoomUnitRef gates[2];
  uint32_t lampGroups[2];  // lamp 0's and lamp 1's effect groups
  uint32_t sharedGroup;
  EventTaskSlot* humTask;
};
R40dWork* g_work = nullptr;

// ---- The lamps, the gates and the hum ------------------------------------------------------------------

void Lamp(int lamp, bool on) {
  R40dWork& w = *g_work;
  const uint32_t group = w.lampGroups[lamp == 1 ? 1 : 0];
  RoomEffectsEnd(group);
  RoomEffectsEnd(w.sharedGroup);
  if (on) {
    RoomEffect(nullptr, 1, lamp == 1 ? 4 : 3, 1, group);
  } else {
    RoomEffect(nullptr, 1, lamp == 1 ? 2 : 1, 1, group);
    RoomEffect(nullptr, 1, 5, 1, w.sharedGroup);
  }
}
void Lamps(bool on) {
  Lamp(0, on);
  Lamp(1, on);
}

// One lamp changing under its camera, with the switch's and the lamp's sounds.
void ShowLamp(int camera, int lamp, bool on) {
  RoomCamera(camera);
  EvtWait(15);
  RoomSound(6);
  Lamp(lamp, on);
  EvtWait(10);
  RoomSound(on ? 5 : 4);
  EvtWait(15);
  RoomCameraWait();
}

EnemyBase* Gate(int k) { return RoomUnit<EnemyBase>(g_work->gates[k]); }
void GatesLock(int on, bool close) {
  for (int k = 0; k < 2; ++k) {
    EnemyBase* gate = Gate(k);
    if (!gate) continue;
    ROOM_CALL(EmGateSetLock, gate, on);
    if (close) ROOM_CALL(EmGateSetClosed, gate);
  }
}

void Hum(uint32_t) {
  EvtWait(1);
  for (;;) {
    RoomSound(kHumSound, &kHumAt);
    EvtWait(30);
  }
}

// ---- The groups ----------------------------------------------------------------------------------------

// The k-th entry of a group (from 0) comes while fewer than 11 - k hostiles live.
bool HostilesAllow(int hostiles, int k) { return hostiles < kHostileLimit + 1 - k; }

void HostileGroup(uint32_t flag, std::initializer_list<int> entries) {
  if (RoomFlagIs(flag)) return;
  RoomFlagOn(flag);
  const int h = SceCountHostiles();
  int k = 0;
  for (int e : entries)
    if (HostilesAllow(h, k++)) St4Make(e, 1);
}

// Entries 146, 145 and 144 wait, by the live hostiles of this run, until area 5 lets them go.
void Area5Watch(uint32_t) {
  const int h = SceCountHostiles();
  const int entries[3] = {146, 145, 144};
  const bool bound[3] = {HostilesAllow(h, 0), HostilesAllow(h, 1), HostilesAllow(h, 2)};
  ActorHandle handles[3];
  for (int k = 0; k < 3; ++k)
    if (bound[k]) ActorBindEnemy(&handles[k], entries[k], -1, 1, 1, 1);
  while (!AreaIsTouched(5)) EvtWait(1);
  RoomFlagOn(kFlagArea5);
  for (int k = 0; k < 3; ++k) {
    if (!bound[k]) continue;
    ActorSetMode(&handles[k], 0);
    g_SystemWork->game.enemySet[entries[k]][EM_SET_ENTRY_BEHAVIOUR] = 0;
  }
  EvtTaskEnd();
}

void DoorUsed(uint32_t) {
  RoomFlagOn(kFlagDoorUsed);
  ROOM_CALL(SceRemoveEnemies, kTypeFirst, kTypeLast);
  for (int e : {137, 138, 139}) EmSetEntrySetFlag(e, 1);
}

// ---- The power ---------------------------------------------------------------------------------------------

void Switch(uint32_t);

// Both lamps switched under their cameras in the play lock, skippable into `end`, which ends the task.
void PowerSequence(bool on, TaskEntry end) {
  RoomSkipArm(end, -1);
  SceEventLock(1);
  ShowLamp(kLampCameraA, 0, on);
  ShowLamp(kLampCameraB, 1, on);
  RoomSkipDisarm();
  end(0);
}

void PowerOffEnd(uint32_t) {
  Lamps(false);
  RoomDoorUnlockOff(kLockA);
  RoomDoorUnlockOff(kLockB);
  CamReturnToArea(0);
  SceEventUnlock(0);
  HostileGroup(kFlagGroupB, {154, 155, 156});
  g_work->humTask = RoomStart(Hum);
  EvtTaskEnd();
}

void PowerOff(uint32_t) {
  RoomFlagOn(kFlagPowerCut);
  AreaSetDoorHook(1, DoorUsed, 0);
  RoomAreaSet(2, Switch);
  RoomAreasEnable({3, 4}, 1);
  GatesLock(1, true);
  PowerSequence(false, PowerOffEnd);
}

void PowerOnEnd(uint32_t) {
  R40dWork& w = *g_work;
  Lamps(true);
  RoomDoorUnlockOn(kLockA);
  RoomDoorUnlockOn(kLockB);
  CamReturnToArea(0);
  if (RoomTaskRuns(w.humTask, Hum)) EvtTaskKill(w.humTask);
  w.humTask = nullptr;
  SceEventUnlock(0);
  HostileGroup(kFlagGroupA, {149, 150, 151, 152});
  RoomStart(Area5Watch);
  EvtTaskEnd();
}

void Switch(uint32_t) {
  if (!RoomFlagIs(kFlagPowerCut)) {
    RoomMessage(2, 0);
    return EvtTaskEnd();
  }
  RoomMessage(0, 0);
  const int answer = static_cast<int8_t>(SceWaitAnswer());  // the cancel's byte 0xff is -1
  RoomTrace("Answer %d", answer);
  if (answer == -1 || answer == 0 || answer == 2) return EvtTaskEnd();
  RoomSound(7);
  AreaEnable(2, 0);
  RoomFlagOn(kFlagPowerBack);
  RoomAreasEnable({3, 4}, 0);
  GatesLock(0, false);
  PowerSequence(true, PowerOnEnd);
}

void ItemArea(uint32_t) {
  St4PickupUnderCamera(kItemArea, kItemCamera, 7, PowerOff);
  EvtTaskEnd();
}

}  // namespace

void R40dInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R40dWork& w = *g_work;
  for (int k = 0; k < 2; ++k) {
    EnemyBase* gate = nullptr;
    if (EtcGetGate(k, &gate)) RoomUnitSet(&w.gates[k], gate);
  }
  w.lampGroups[0] = RoomEffectGroup();
  w.lampGroups[1] = RoomEffectGroup();
  w.sharedGroup = RoomEffectGroup();
  if (!RoomFlagIs(kFlagPowerCut)) {
    Lamps(true);
    RoomAreaSet(2, Switch);
    RoomAreasEnable({3, 4}, 0);
  } else {
    if (!RoomFlagIs(kFlagDoorUsed)) AreaSetDoorHook(1, DoorUsed, 0);
    if (RoomFlagIs(kFlagPowerBack)) {
      Lamps(true);
      RoomAreasEnable({3, 4}, 0);
      if (!RoomFlagIs(kFlagArea5)) RoomStart(Area5Watch);
    } else {
      Lamps(false);
      RoomAreaSet(2, Switch);
      GatesLock(1, false);
      w.humTask = RoomStart(Hum);
    }
  }
  if (!ShopFlagTest(kShopItemGone)) {
    St4PickupOffered(kItemArea);
    RoomAreaSet(7, ItemArea);
  }
  St4DoorsArm({{8, 131, kFlagDoor8, -1, 9, 24, 48, -1}});
}

void R40dFrame() {}
