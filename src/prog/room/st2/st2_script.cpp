#include "prog/room/st2/st2_script.h"

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/frame/room_frame.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"

namespace {
enum : int { kSsEventMode = 1 };  // the screen opened from an event
}  // namespace

void St2ItemScreen() { ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, kSsEventMode); }

void St2LockedMessage(int sound, uint16_t key) {
  SceMessageEx(0, -1, sound, AREA_MESSAGE_KEEP_CAMERA);
  if (ItemCount(key) > 0)
    St2ItemScreen();
  else
    CamReturnToArea(0);
  EvtTaskEnd();
}

void St2Send(const ActorHandle* slot, int index, const Vec4& at, uint32_t value) {
  if (!ActorIsLive(slot)) return;
  RoomTrace("Send %d to %.0f %.0f %.0f value %u", index, at.x, at.y, at.z, value);
  ActorCallOp16(slot, &at, value);
}
