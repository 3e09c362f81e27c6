// Room 0x40a of the side story: a single door (set object 23) and two double doors (25/26, 27/28)
// that open once, the scenery double door of instances 20 and 21, entries 108 to 113 brought in when
// the item of area 136 is taken (or at area 5 once both shop flags 28 and 29 are set), and the arrival
// from room 0x406: the player climbs in on the motion of block 29 under the play lock.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st4/st4_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagDoor23 = 1, kFlagDoor25 = 2, kFlagDoor27 = 3 };
enum : uint32_t { kShopFlagA = 28, kShopFlagB = 29 };
enum : uint16_t { kFromUnused = 0x407, kFromHall = 0x406 };
enum : int { kModule = 31, kItemArea = 136, kArrivalBlock = 29, kArrivalBlend = 15, kStepSound = 20 };
enum : int { kGroupFirst = 108, kGroupLast = 113, kFrameMask = 0x3FFF, kFootstepFrame = 30 };
enum : uint32_t { kArrivalFlags = 0x201 };
constexpr Vec4 kArrivalAt{773.0f, 4010.0f, 939.0f, 1.0f};
constexpr float kArrivalYaw = 1.59f;

struct R40aWork {
  MotionData arrival;
};
R40aWork* g_work = nullptr;

void Group() {
  for (int e = kGroupFirst; e <= kGroupLast; ++e) St4Make(e, 1);
}

void Area5(uint32_t) {
  if (ShopFlagTest(kShopFlagA) && ShopFlagTest(kShopFlagB)) Group();
  EvtTaskEnd();
}

void ItemWatch(uint32_t) {
  while (!AreaIsItemTaken(kItemArea)) EvtWait(1);
  Group();
  EvtTaskEnd();
}

// From room 0x406: the player placed on the ledge and climbing in on block 29's motion; his body's
// height is kept across it.
void Arrival(uint32_t) {
  SceEventLock(0);
  EvtWait(1);
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  if (!player) {
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  const float height = player->body.height;
  player->SetPauseRun(1);
  const Vec4 turn{0.0f, kArrivalYaw, 0.0f, 0.0f};
  ModelSetPos(player, &kArrivalAt);
  ModelSetRot(player, &turn);
  RoomEffect(player, 1, 4, 1, 0);
  int frames = 0;
  if (RoomMotionBind(&g_work->arrival, kArrivalBlock)) {
    ModelMotSet(player, &g_work->arrival, kArrivalBlend, 0, kArrivalFlags, nullptr);
    frames = MotDataFrameWord(&g_work->arrival) & kFrameMask;
  }
  EvtWait(kFootstepFrame);
  RoomSoundOf(ROOM_SOUND_FOOT, kStepSound, &player->position);
  if (frames > kFootstepFrame) EvtWait(frames - kFootstepFrame);
  player->SetPauseRun(0);
  player->body.height = height;
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

}  // namespace

void R40aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ROOM_CALL(ReadModuleGet, kModule, nullptr, 0);
  RoomAreaSet(5, Area5);
  RoomStart(ItemWatch);
  // Stage 4 has no room 0x407: this branch waits for a room that would lead here.
  if (g_SystemWork->game.previousRoom == kFromUnused) {
    ActorHandle h;
    ActorBindEnemy(&h, 101, -1, 1, 1, 1);
    ActorSetStatus(&h, 1);
  }
  if (g_SystemWork->game.previousRoom == kFromHall) RoomStart(Arrival);
  St4DoorsArm({{8, 128, kFlagDoor23, 9, 7, 24, 23, -1},
               {9, 135, kFlagDoor25, 8, 0, 3, 25, 26},
               {10, 131, kFlagDoor27, 7, 0, 3, 27, 28}});
  EnemyBase* leafA = nullptr;
  EnemyBase* leafB = nullptr;
  if (EtcGetDoor(20, &leafA) && EtcGetDoor(21, &leafB) && leafA && leafB) ROOM_CALL(EmDoorLinkPair, leafA, leafB);
}

void R40aFrame() {}
