// Room 0x306: two key locks and three doors. The lock of area 4 takes item 132 and works only once game
// flag 64 is set (the item stays); the lock of area 5 takes item 146 and uses it up. Each prompt opens
// the item screen for a player who carries a fitting item; a watcher answers the choice. Once progress
// flag 51 is set, entries 48 and 49 wait here (where entries 46 and 47 stand, back from room 0x30b) under
// a battle-music watcher; before that the room music plays.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"

namespace {

enum : uint32_t { kFlagDoor11 = 0, kFlagDoor12 = 1, kFlagDoor13 = 2 };
enum : uint32_t { kLock132 = 18, kLock146 = 23, kGlobalKeyWorks = 64, kProgressGuards = 51, kShopEffect = 26 };
enum : uint16_t { kItem132 = 132, kItem146 = 146 };
enum : int { kSet = 6, kSsEventMode = 1 };

struct R306Work {
  RoomUnitRef doorLeaf20;
  RoomUnitRef doorLeaf21;
  ActorHandle enemy48;
  ActorHandle enemy49;
};
R306Work* g_work = nullptr;

void ItemScreen() { ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, kSsEventMode); }

// ---- The locks -----------------------------------------------------------------------------------------

void Key132Prompt(uint32_t) {
  RoomSound(5);
  SceMessageEx(3, 5, -1, 0);
  if (ItemCount(kItem132) > 0) ItemScreen();
  EvtTaskEnd();
}

// Runs for the whole stay: every choice of item 132 is answered, before and after the lock opened.
void Key132Watch(uint32_t) {
  for (;;) {
    while (!ItemTakeUsed(kItem132)) EvtWait(1);
    if (FlagArrayTest(kGlobalKeyWorks)) {
      RoomSound(4);
      RoomMessage(4, 0);
      RoomDoorUnlockOn(kLock132);
      AreaClearCallback(4);
      AreaEnable(6, 0);
    } else {
      RoomTrace("Item 132 does not work yet");
      RoomMessage(2, 0);
    }
  }
}

void Key146Prompt(uint32_t) {
  RoomSound(5);
  SceMessageEx(0, 6, -1, 0);
  if (ItemCount(kItem132) > 0 || ItemCount(kItem146) > 0) ItemScreen();
  EvtTaskEnd();
}

void Key146Watch(uint32_t) {
  while (!ItemTakeUsed(kItem146)) EvtWait(1);
  ItemUseOne(kItem146);
  RoomSound(4);
  RoomMessage(1, 0);
  RoomDoorUnlockOn(kLock146);
  AreaClearCallback(5);
  EvtTaskEnd();
}

// ---- The guards and the music ----------------------------------------------------------------------------

void BattleMusic(uint32_t) {
  bool on = false;
  for (;; EvtWait(1)) {
    const bool near = ActorNearestToPlayer(nullptr);
    if (near && !on) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      on = true;
    } else if (!near && on) {
      ROOM_CALL(BgmRoomStop, 3);
      on = false;
    }
  }
}

void Guards() {
  R306Work& w = *g_work;
  ActorBindEnemy(&w.enemy48, 48, kSet, 0, 1, 1);
  ActorBindEnemy(&w.enemy49, 49, kSet, 0, 1, 1);
  if (g_SystemWork->game.previousRoom == 0x30b) {
    St3PlaceAtEntry(&w.enemy48, 46);
    St3PlaceAtEntry(&w.enemy49, 47);
  }
  ROOM_CALL(BgmSetRoomSoundSet, 0x306, 1);
  RoomStart(BattleMusic);
}

// ---- The doors -----------------------------------------------------------------------------------------

void DoorOpen(uint32_t a) { SceDoorAnimate(7, 0, 24, static_cast<int>(a), -1, -1); }
void DoorDone(uint32_t a) {
  SceDoorAnimate(7, 1, -1, static_cast<int>(a), -1, -1);
  EvtTaskEnd();
}
void DoubleDoor(uint32_t a, int atOnce) {
  const int sound = atOnce ? -1 : 3;
  if (a == 25)
    SceDoorAnimate(0, atOnce, sound, 25, 26, -1);
  else
    SceDoorAnimate(0, atOnce, sound, 27, 28, -1);
}
void DoubleDoorOpen(uint32_t a) { DoubleDoor(a, 0); }
void DoubleDoorDone(uint32_t a) {
  DoubleDoor(a, 1);
  EvtTaskEnd();
}

}  // namespace

void R306Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R306Work& w = *g_work;
  EnemyBase* leaf20 = nullptr;
  EnemyBase* leaf21 = nullptr;
  EtcGetDoor(20, &leaf20);
  EtcGetDoor(21, &leaf21);
  RoomUnitSet(&w.doorLeaf20, leaf20);
  RoomUnitSet(&w.doorLeaf21, leaf21);
  if (leaf20 && leaf21) ROOM_CALL(EmDoorLinkPair, leaf20, leaf21);
  if (RoomDoorUnlockIs(kLock132))
    AreaEnable(6, 0);
  else
    RoomAreaSet(4, Key132Prompt);
  RoomStart(Key132Watch);
  if (!RoomDoorUnlockIs(kLock146)) {
    RoomAreaSet(5, Key146Prompt);
    RoomStart(Key146Watch);
  }
  RoomEffect(nullptr, 1, ShopFlagTest(kShopEffect) ? 1 : 0, 1, 0);
  if (GameProgressFlagTest(kProgressGuards))
    Guards();
  else
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  SceAreaOneShot(11, 128, kFlagDoor11, 9, DoorOpen, DoorDone, 23, 0);
  SceAreaOneShot(12, 132, kFlagDoor12, 8, DoubleDoorOpen, DoubleDoorDone, 25, 0);
  SceAreaOneShot(13, 131, kFlagDoor13, 7, DoubleDoorOpen, DoubleDoorDone, 27, 0);
}

void R306Frame() {}
