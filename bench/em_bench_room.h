// The enemy benchmarks' room: the pools sized for `units` (and `extraParts` more model parts for units
// with many), a main collision system of four slots for the bench's planes, and a player at the middle
// with full hit points.
#pragma once

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/work_heap.h"

inline void EmBenchRoom(int units, int extraParts = 0) {
  worldtest::WorkHeapOnce(64u << 20);
  ModelPoolsSelect(0);
  g_PartPools[0].Init(units * 55 + extraParts);
  g_DataPools[0].Init(units * 20 + extraParts / 4);
  g_HelperPool.Init(HELPER_POOL_DEFAULT);
  g_EnemyPool.InitRoom(units + 4);
  HitSysSat.Init(4);
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  player->position = Vec4{0, 0, 0, 1};
  player->CalcMatrix();
  g_PlayerUnit = player;
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 1000;
}
