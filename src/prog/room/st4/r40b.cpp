// Room 0x40b of the side story: no vaulting through the panels of instances 10 and 11, set object 6
// hidden, entries 122 to 124 brought in the first time area 2 is reached, and the item of area 129
// taken at area 1 under camera 6 until shop flag 28 says it is gone.
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st4/st4_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"

namespace {

enum : uint32_t { kFlagGroup = 0, kShopItemGone = 28 };
enum : int { kItemArea = 129, kCamera = 6, kObjHidden = 6 };

struct R40bWork {
  uint8_t unused;
};
R40bWork* g_work = nullptr;

void Area1(uint32_t) {
  St4PickupUnderCamera(kItemArea, kCamera, 1, nullptr);
  EvtTaskEnd();
}

void Area2Watch(uint32_t) {
  while (!AreaIsTouched(2)) EvtWait(1);
  RoomFlagOn(kFlagGroup);
  for (int e : {122, 123, 124}) St4Make(e, 1);
  EvtTaskEnd();
}

}  // namespace

void R40bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  for (int instance : {10, 11}) {
    EnemyBase* panel = nullptr;
    if (EtcGetVaultPanel(instance, &panel) && panel) ROOM_CALL(EmVaultPanelAllow, panel, 0, 0);
  }
  RoomUnitShow(SetObjGet(kObjHidden), false);
  if (!RoomFlagIs(kFlagGroup)) RoomStart(Area2Watch);
  if (!ShopFlagTest(kShopItemGone)) {
    St4PickupOffered(kItemArea);
    RoomAreaSet(1, Area1);
  }
}

void R40bFrame() {}
