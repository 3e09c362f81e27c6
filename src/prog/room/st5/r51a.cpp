// Room 0x51a: the scene r325s00 once from area 3 (room flag 0), then the door behind the player shut;
// entered again area 4 is on and the door shut at once. Two render-texture slots at every entry.
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/world/target/render_tex.h"

namespace {

enum : uint32_t { kFlagScene = 0 };
enum : int { kAreaScene = 3, kAreaDoor = 4, kTexMode = 2, kTexValue = 224 };
constexpr char kScene[] = "event/evd/r325s00.evd";

struct R51aWork {
  RenderTexSlot* texA;
  RenderTexSlot* texB;
};
R51aWork* g_work = nullptr;

void SceneEmpty(EventInstance*, uint32_t) {}

void DoorShut() {
  EnemyBase* door = nullptr;
  if (EtcGetDoor(0, &door) && door) ROOM_CALL(EmDoorClose, door);
}

void AreaScene(uint32_t) {
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene);
  AreaEnable(kAreaScene, 0);
  St5SoundsStop(false, {1, 2});
  RoomPlayScene(kScene, 0);
  EvtPlacePlayer(5012.0f, 2627.0f, 3984.0f, -1.73f);
  AreaEnable(kAreaDoor, 1);
  DoorShut();
  EvtTaskEnd();
}

}  // namespace

void R51aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r325s00_func", SceneEmpty);
  EvtRegisterFunc("evt_r325s99_func", SceneEmpty);
  if (!RoomFlagIs(kFlagScene)) {
    RoomAreaSet(kAreaScene, AreaScene);
    AreaEnable(kAreaDoor, 0);
  } else {
    AreaEnable(kAreaDoor, 1);
    DoorShut();
  }
  ROOM_CALL(FbTexSlotAllocMode, &g_work->texA, kTexValue, kTexMode);
  ROOM_CALL(FbTexSlotAllocMode, &g_work->texB, kTexValue, kTexMode);
}

void R51aFrame() {}
