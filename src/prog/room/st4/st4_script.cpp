/*
 * Gives room scripts their recurring steps: binding data blocks, making and ordering characters,
 * running an item pickup and driving one-time doors. The doors alone keep state between calls:
 * arming copies the rows into a file-level table, and the area callbacks later get only a row
 * index with which to find their door. Taking a pickup under a camera waits over several frames,
 * so it has to run inside an event task.
 */
#include "prog/room/st4/st4_script.h"

#include "prog/effect/light/light_manager.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kPickupLight = 127 };
enum : uint32_t { kDoorRows = 4 };

St4Door g_doors[kDoorRows];
uint32_t g_doorCount = 0;

// The index is checked against the current count, since arming again may leave fewer rows than an
// older callback expects.
void DoorOpen(uint32_t row) {
  if (row >= g_doorCount) return;
  const St4Door& d = g_doors[row];
  SceDoorAnimate(d.kind, 0, d.sound, d.first, d.second, -1);
}
void DoorDone(uint32_t row) {
  // A row out of range skips the animation but still reaches the task's end below.
  if (row < g_doorCount) {
    const St4Door& d = g_doors[row];
    SceDoorAnimate(d.kind, 1, -1, d.first, d.second, -1);
  }
  EvtTaskEnd();
}

}  // namespace

void St4BlockFault(int block) {
  RoomFault("st4/r%03x.dat: no block %d", static_cast<unsigned>(g_SystemWork->game.currentRoom), block);
}

void St4EventHooks(const int (&blocks)[12]) {
  // Cleared first, so that an entry of -1 passes on an empty hook.
  PlBlock hooks[12] = {};
  for (int k = 0; k < 12; ++k) {
    if (blocks[k] < 0) continue;
    hooks[k].block = RoomDataBlock(blocks[k], &hooks[k].length);
    if (!hooks[k].block) St4BlockFault(blocks[k]);
  }
  PlSetEventHooks(hooks);
}

EnemyBase* St4Make(int entry, uint8_t tag) {
  EnemyBase* made = ActorFindEnemy(entry, -1, tag, 1, 1);
  RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  return made;
}

void St4SendToPlayer(const ActorHandle* handle, uint32_t order) {
  if (g_PlayerUnit) ActorCallOp16(handle, &g_PlayerUnit->position, order);
}

void St4SendToArea(const ActorHandle* handle, int area, uint32_t order) {
  const Vec4 centre = RoomAreaCentre(area);
  ActorCallOp16(handle, &centre, order);
}

void St4ReleaseSetNumbers(std::initializer_list<int> numbers) {
  for (int n : numbers) {
    EnemyBase* unit = EmFindBySetNo(n);
    if (!unit) continue;
    RoomTrace("Release %d", n);
    g_EnemyPool.Release(unit);
  }
}

void St4PickupOffered(int itemArea) {
  AreaEnable(itemArea, 1);
  RoomPauseRun(AreaGetItemUnit(itemArea), 1);
}

bool St4PickupUnderCamera(int itemArea, int camera, int area, TaskEntry then) {
  SceEventLock(0);
  ROOM_CALL(LightGroupEnable, kPickupLight);
  RoomPauseRun(AreaGetItemUnit(itemArea), 1);
  RoomCamera(camera);
  RoomCameraWait();
  ROOM_CALL(AreaTrigger, itemArea);
  // The frame between the trigger and the test lets the pickup register before it is read.
  EvtWait(1);
  const bool taken = AreaIsItemTaken(itemArea) != 0;
  if (taken) {
    AreaEnable(area, 0);
    if (then) RoomStart(then);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  return taken;
}

void St4DoorsArm(std::initializer_list<St4Door> doors) {
  g_doorCount = 0;
  // Rows past the fourth are dropped without a fault.
  for (const St4Door& d : doors)
    if (g_doorCount < kDoorRows) g_doors[g_doorCount++] = d;
  // Arming waits until the table is full, because both callbacks test their row against the final
  // count.
  for (uint32_t row = 0; row < g_doorCount; ++row) {
    const St4Door& d = g_doors[row];
    SceAreaOneShot(d.area, d.itemArea, d.flag, d.camera, DoorOpen, DoorDone, row, 0);
  }
}
