// Shared by the enemy types' fuzz targets: the room a run plays in (the pools, the player as a plain
// unit, the room's marker points taken from the input) and its frames beside a player that circles the
// middle, each unit's place checked to stay a number.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace emfuzz {

inline bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline int BuildPlayer(void* slot) {
  new (slot) EnemyBase();
  return 1;
}

// The pools, the player (a plain unit) and the room's marker points (the block kept in `emi`).
inline EnemyBase* World(uint16_t room, std::vector<uint8_t>& emi) {
  SystemWorkGame& g = g_SystemWork->game;
  g.playerHp = g.playerHpMax = 1000;
  g.currentRoom = room;
  std::memset(g_SystemWork->room.roomFlagBits, 0, sizeof g_SystemWork->room.roomFlagBits);
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_HelperPool.Init(HELPER_POOL_DEFAULT);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);  // the last input's buffers are freed
  HitSysSat.Init(8);
  EmiBlockTake(nullptr, 0);
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = nullptr;
  if (!emi.empty() && EmiBlockTake(emi.data(), static_cast<uint32_t>(emi.size())))
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = emi.data();
  PlayerKindCreateHook = BuildPlayer;
  g.playerKind = 2;
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g.playerKind = 0;
  PlayerKindCreateHook = nullptr;
  g_PlayerUnit = player;
  return player;
}

// The frames of the run: the player circles at 3000; a unit's place must stay a number.
template <typename Step>
void Frames(EnemyBase* player, int n, const std::vector<EnemyBase*>& units, Step step) {
  for (int frame = 0; frame < n; ++frame) {
    const float a = 0.05f * frame;
    player->position = Vec4{3000.0f * std::sin(a), 0, 3000.0f * std::cos(a), 1};
    player->CalcMatrix();
    step(frame);
    EnemyPoolMoveAll();
    for (const EnemyBase* u : units)
      if (UnitIsLive(u) && !Finite(u->position)) {
        std::fprintf(stderr, "NaN frame %d type %x routine %d.%d.%d\n", frame, u->id, u->routine[0], u->routine[1],
                     u->routine[2]);
        std::abort();
      }
  }
}

}  // namespace emfuzz
