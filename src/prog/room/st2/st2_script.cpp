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
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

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

void St2MashCount(St2Mash* m) {
  if (++m->counter > 8) {
    m->counter = 8;
    m->power = m->power > 5 ? m->power - 5 : 0;
  }
}

void St2MashPress(St2Mash* m) {
  m->power += m->counter;
  m->counter = 0;
  if (m->power > 159) m->power = 159;
}

int St2MashLevel(const St2Mash& m) { return m.power / 20 > 7 ? 7 : m.power / 20; }

void St2PlayerBeside(const ModelObject* device, float x, float z) {
  ModelObject* player = g_PlayerUnit;
  if (!player || !device) return;
  const Vec4 local{x, 0.0f, z, 1.0f};
  Vec4 at{};
  MtxApplyPoint(&device->world, &local, &at);
  at.y = player->position.y, at.w = 1.0f;
  const Vec4 turn{0.0f, device->rotation.y - 1.5707964f, 0.0f, 0.0f};
  ModelSetPos(player, &at);
  ModelSetRot(player, &turn);
}
