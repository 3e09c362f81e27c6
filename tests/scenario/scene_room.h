// A room for the scenario engine's tests, fuzz targets and benchmarks: room 0x105 selected with full hit
// points, and the pools a room's set-up makes (characters, model nodes, set objects, hit slots, event
// tasks and instances). Free of the test framework.
#pragma once

#include <cstdint>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"

namespace scene_test {

inline void RoomPools(uint32_t characters, uint32_t setObjects, uint32_t nodes, uint32_t hitSlots) {
  RoomDataInit();
  g_SystemWork->game.currentRoom = 0x105;
  RoomSelect(0x105);
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 1000;
  g_SystemWork->game.partnerHp = 600;
  EnemyPoolClear();
  EnemyPoolInit(characters);
  ModelNodePoolInit(0, nodes);
  ModelNodePoolInit(1, nodes);
  SetObjPoolInit(setObjects);
  HitSystemInit(0, hitSlots, nullptr, 0);
  HitSystemInit(1, hitSlots, nullptr, 0);
  EvtTaskManagerClear(0);
  EvtSystemRoomInit(2);
}

}  // namespace scene_test
