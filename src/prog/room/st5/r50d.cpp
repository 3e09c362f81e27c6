// Room 0x50d: five one-shot doors, EtcModel door 17 held shut with its message, and a group of five
// entries that comes in waves: area 20 binds them while fewer than eight common enemies are active,
// area 21 thins the group and lets it be made again (the two areas take turns). Item 27 picked up in
// the room sets progress flags 199 and 200.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/motion/motion.h"

namespace {

enum : uint32_t { kFlagDoorMessage = 7 };
enum : uint32_t { kGlobalDoorMessage = 64, kProgressItemA = 199, kProgressItemB = 200 };
enum : uint16_t { kRoomBefore = 0x50e, kItem = 27 };
enum : int { kDoor = 17, kAreaDoor = 2, kAreaAfterDoor = 5, kAreaWave = 20, kAreaRegroup = 21 };
enum : int { kSlots = 11, kGroup = 5, kWaveCap = 8, kKeep = 0 };
// Slot n of the group binds kGroupEntries[n].
constexpr int kGroupEntries[kGroup] = {15, 20, 21, 22, 23};

const St5Door kDoors[5] = {{7, 136, 2, 9, 8, 91, 33, -1, -1},
                           {8, 144, 3, 10, 9, 91, 35, -1, -1},
                           {12, 138, 4, 11, 9, 91, 38, -1, -1},
                           {11, 128, 5, 12, 9, 91, 39, -1, -1},
                           {14, 145, 6, 13, 15, 27, 42, -1, -1}};

struct R50dWork {
  RoomUnitRef door;  // EtcModel door 17
  ActorHandle group[kSlots];
  MotionData traverse;
};
R50dWork* g_work = nullptr;

void Bind(int slot) { ActorBindEnemy(&g_work->group[slot], kGroupEntries[slot], -1, 0, 1, 1); }

void BindGroup() {
  for (int slot = 0; slot < kGroup; ++slot) Bind(slot);
  AreaEnable(kAreaWave, 0);
}

void Regroup(uint32_t) {
  ROOM_CALL(ActorCullFarthest, kKeep, kSlots, 1, g_work->group);
  for (int n : kGroupEntries) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] &= ~EM_SET_STATE_CREATED;
  AreaEnable(kAreaWave, 1);
  EvtTaskEnd();
}

void Wave(uint32_t) {
  ROOM_CALL(ActorCullFarthest, kKeep, kSlots, 1, g_work->group);
  for (int slot = 0; slot < kGroup && SceCountEnemies(0x10, 0x20) < kWaveCap; ++slot) {
    Bind(slot);
    EvtWait(1);
  }
  AreaEnable(kAreaRegroup, 1);
  EvtTaskEnd();
}

// The door held shut: the first use shows its message under camera 7 and opens area 5.
void Door(uint32_t) {
  if (!RoomFlagIs(kFlagDoorMessage)) {
    SceEventLock(0);
    RoomCamera(7);
    RoomSound(3);
    RoomCameraWait();
    RoomMessage(0, 0);
    RoomFlagOn(kFlagDoorMessage);
    AreaEnable(kAreaAfterDoor, 1);
    SceEventUnlock(0);
  } else {
    RoomSound(3);
    RoomMessage(FlagArrayTest(kGlobalDoorMessage) ? 1 : 0, 0);
  }
  EvtTaskEnd();
}

void ItemWatch(uint32_t) {
  while (ItemCount(kItem) == 0) EvtWait(1);
  RoomProgressOn(kProgressItemA);
  RoomProgressOn(kProgressItemB);
  EvtTaskEnd();
}

}  // namespace

void R50dInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  St5TraverseSet(4, 31, &g_work->traverse);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(kDoor, &door) && door) {
    RoomUnitSet(&g_work->door, door);
    ROOM_CALL(EmDoorClose, door);
    RoomAreaSet(kAreaDoor, Door);
  }
  if (!RoomFlagIs(kFlagDoorMessage)) AreaEnable(kAreaAfterDoor, 0);
  St5DoorsArm(kDoors, 5);
  AreaSetPromptStyle(13, 1);
  if (g_SystemWork->game.previousRoom == kRoomBefore) BindGroup();
  RoomAreaSet(kAreaRegroup, Regroup);
  RoomAreaSet(kAreaWave, Wave);
  RoomStart(ItemWatch);
}

void R50dFrame() {}
