// Room 0x505: the drop bridge (set object 83, held up until the prop at set object 82 is shot), three
// one-shot doors, a wake-up watch over the first group and the room music 150 frames after entry.
// After the gate event of room 0x507 (progress flag 193) the later enemy set-up marks the first group
// killed once.
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/drop_bridge.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/collision/hit_system.h"

namespace {

enum : uint32_t { kFlagWoken = 6, kFlagMarked = 7 };

const St5Door kDoors[3] = {{7, 146, 3, 10, 0, 26, 87, 88, -1},
                           {8, 129, 4, 11, 0, 26, 89, 90, -1},
                           {9, 131, 5, 9, 0, 26, 91, 92, -1}};

void Watch(uint32_t) {
  EvtWait(1);
  St5WakeWhenAlerted({95, 96, 97, 99, 122, 123}, {95, 96, 97, 99, 122, 123});
  RoomFlagOn(kFlagWoken);
  EvtTaskEnd();
}

void Music(uint32_t) {
  EvtWait(150);
  ROOM_CALL(BgmRoomPlay, 1, 15, 1);
  EvtTaskEnd();
}

}  // namespace

void R505Init() {
  AreaSetPromptStyle(2, 1);
  const bool later = GameProgressFlagTest(ST5_PROGRESS_GATE_EVENT);
  if (later)
    RoomAreasEnable({13, 128}, 0);
  else
    RoomAreasEnable({168, 169, 170, 171}, 0);
  if (later && !RoomFlagIs(kFlagMarked)) {
    RoomFlagOn(kFlagMarked);
    St5MarkKilled({95, 96, 97, 98, 99, 115, 116, 117, 118, 119, 122, 123});
    St5BringIn(86);
  } else if (!later && !RoomFlagIs(kFlagWoken)) {
    RoomStart(Watch);
  }
  DropBridgeStart(kDropBridge505);
  HitSysSetSlotParams(&HitSysEat, 4, &g_St5WallRow4);
  EnemyBase* toppler = nullptr;
  if (EtcGetToppler(6, &toppler) && toppler) ROOM_CALL(EmTopplerSetZone, toppler, 0.0f, 3000.0f, 0.0f, 3000.0f);
  St5DoorsArm(kDoors, 3);
  RoomStart(Music);
  for (int instance : {0, 1}) St5SquareDeviceMotions(instance);
}

void R505Frame() { DropBridgeFrame(); }
