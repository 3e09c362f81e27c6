#include "prog/room/st2/st2_script.h"

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/motion/motion_data.h"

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

void St2BlockFault(int block) {
  RoomFault("st2/r%03x.dat: no block %d", static_cast<unsigned>(g_SystemWork->game.currentRoom), block);
}

bool St2MotionBind(MotionData* out, int block) {
  uint32_t length = 0;
  if (!RoomDataBlock(block, &length)) {
    *out = MotionData{};
    St2BlockFault(block);
    return false;
  }
  return RoomMotionBind(out, block);
}

void St2DoorHook(int area, TaskEntry hook) { AreaSetDoorHook(area, hook, 0); }

bool St2CoreProp(PlacementData* out) {
  enum : uint32_t { kSlotModel = 7, kSlotTexture = 8 };
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(kSlotModel, &modelLength);
  const uint8_t* texture = CoreDataSlot(kSlotTexture, &textureLength);
  if (!model || !texture) {
    RoomFault("no prop data in core slots %u and %u", kSlotModel, kSlotTexture);
    return false;
  }
  *out = PlacementData{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength};
  return true;
}

void St2RhythmCount(St2Rhythm* r, const St2RhythmLaw& law) {
  if (++r->gap > law.gapMax) {
    r->gap = law.gapMax;
    r->power = r->power > law.drain ? r->power - law.drain : 0;
  }
}

void St2RhythmPress(St2Rhythm* r, const St2RhythmLaw& law) {
  r->power += r->gap;
  r->gap = 0;
  if (r->power > law.powerMax) r->power = law.powerMax;
}

int St2RhythmLevel(const St2Rhythm& r, const St2RhythmLaw& law) {
  const int level = r.power / law.perLevel;
  return level > law.topLevel ? law.topLevel : level;
}

int St2RetimeFrame(int frame, int oldCount, int newCount) {
  const int next = frame * newCount / (oldCount > 0 ? oldCount : 1) + 1;
  return next >= newCount ? 0 : next;
}
