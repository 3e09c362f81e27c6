// Shared by the room-object kinds' fuzz targets: a fresh room for every input in the room's memory area
// (4, freed whole first): the model, character, room-object and set-object pools, the effect system,
// the floor with its wall box in both collision systems, no event task left, and a player unit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/sys_assert.h"
#include "fuzz/world_fuzz.h"
#include "object/kinds/kind_blocks.h"
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace objectfuzz {

inline void Room(uint16_t room) {
  constexpr int kRoomArea = 4;
  static std::vector<uint8_t> floor;
  static const bool ready = [] {
    worldtest::WorkHeapOnce(48u << 20);
    SysAssertSetHandler([](const char*, const char* text) -> int {
      std::fputs(text, stderr);
      std::abort();
    });
    TaskInit();
    RoomDataInit();
    EffSoftReset();
    floor = kindblocks::FloorMesh();
    return MemAreaDefine(kRoomArea, MemHeapStart(), 40u << 20) == 1;
  }();
  if (!ready) std::abort();
  EvtTaskKillAll();
  MemAreaFreeAll(kRoomArea);
  MemSetArea(kRoomArea);
  g_SystemWork->game.currentRoom = room;
  g_SystemWork->motionScale = 1.0f;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(2048);
  g_DataPools[0].Init(256);
  EnemyPoolInit(48);
  ObjPoolInit(40);
  SetObjPoolInit(8);
  EffSystemInit();
  HitSystemInit(0, 64, floor.data(), static_cast<uint32_t>(floor.size()));
  HitSystemInit(1, 64, floor.data(), static_cast<uint32_t>(floor.size()));
  EvtTaskManagerClear(0);
  if (auto* p = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER))) {
    p->id = EM_ID_PLAYER;
    p->hp = 1000;
    p->Update();
    g_PlayerUnit = p;
  }
  g_SystemWork->game.playerHp = 1000;
}

}  // namespace objectfuzz
