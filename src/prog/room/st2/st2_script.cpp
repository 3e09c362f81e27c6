#include "prog/room/st2/st2_script.h"

#include "prog/enemy/actor/actor_sequence.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/frame/room_frame.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"

namespace {
enum : int { kSsEventMode = 1 };  // the screen opened from an event
}  // namespace

void St2ItemScreen() { ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, kSsEventMode); }

void St2LockedMessage(int message, uint16_t key) {
  SceMessageEx(0, -1, message, AREA_MESSAGE_KEEP_CAMERA);
  if (ItemCount(key) > 0)
    St2ItemScreen();
  else
    CamReturnToArea(0);
  EvtTaskEnd();
}

void St2BattleMusic(uint32_t) {
  bool on = false;
  for (;;) {
    const bool any = ActorNearestToPlayer(nullptr);
    if (any != on) {
      if (any)
        ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      else
        ROOM_CALL(BgmRoomStop, 3);
      on = any;
    }
    EvtWait(1);
  }
}
