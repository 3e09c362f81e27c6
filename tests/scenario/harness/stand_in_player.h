// The player's stand-in for the game-loop tests of the scenario engine (the game loop makes no player
// without a player package): a unit of the character pool that does the player's pad step, the action
// requests (status flags 1 and 2) and the prompt press (status flag 17), at a place, with model data
// bound when given (a skeleton for what hangs on its joints).
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <utility>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace scene_test {

struct StandInPlayer : EnemyBase {
  void Move() override {
    const uint64_t trg = g_PadWork.TRG, on = g_PadWork.ON;
    for (const auto& [flag, set] : {std::pair{1u, (trg & (1ull << 10)) != 0}, std::pair{2u, (on & (1ull << 10)) != 0},
                                     std::pair{17u, (trg & (1ull << 40)) != 0}}) {
      if (set)
        StatFlagSet(flag);
      else
        StatFlagClear(flag);
    }
  }
};
static_assert(sizeof(StandInPlayer) <= ENEMY_UNIT_SIZE);

// The stand-in made the player (g_PlayerUnit) at the place; null (a test failure) when the pool is full.
inline StandInPlayer* StandIn(const Vec4& at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}, uint8_t* model = nullptr,
                              uint32_t modelLength = 0, uint8_t* textures = nullptr, uint32_t textureLength = 0) {
  BaseObject* slot = g_EnemyPool.Create(EM_ID_PLACEHOLDER);
  EXPECT_NE(slot, nullptr);
  if (!slot) return nullptr;
  const uint32_t flags = slot->flags, serial = slot->slotSerial;
  BaseObject* next = slot->next;
  static_cast<EnemyBase*>(slot)->~EnemyBase();
  auto* p = new (slot) StandInPlayer();
  p->flags = flags, p->slotSerial = serial, p->next = next;
  p->id = EM_ID_PLAYER;
  p->hp = 1000;
  if (model) {
    EXPECT_TRUE(ModelSetData(p, model, modelLength, textures, textureLength));
  }
  ModelSetPos(p, &at);
  p->Update();
  g_PlayerUnit = p;
  return p;
}

}  // namespace scene_test
