// A character that answers the script operations and records them, and a fixture with a fresh
// character pool whose player-kind creator builds it.
#pragma once

#include <gtest/gtest.h>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/work.h"
#include "scenario/scenario_fixtures.h"

namespace actor_test {

// Counts the script operations it receives.
class ScriptUnit : public EnemyBase {
 public:
  int ScriptQueryDone() override { return ++calls, 11; }
  int ScriptQueryState() override { return ++calls, 12; }
  int ScriptHoldTest(const Vec4* a, const Vec4* b) override { return ++holdTests, lastA = a, lastB = b, hold; }
  void ScriptHoldSet() override { ++holdSets; }
  uint32_t ScriptCommandGet() override { return command; }
  void ScriptCommandTo(const Vec4* point, uint32_t c) override {
    command = c;
    target = *point;
    if (issuedCount < kIssuedMax) issuedCommands[issuedCount] = c, issuedPoints[issuedCount] = *point;
    ++issuedCount;
  }
  int ScriptBusyTest() override { return 21; }
  int ScriptBusyTest2() override { return 22; }
  int ScriptWaitTest() override { return 29; }
  int calls = 0, holdTests = 0, holdSets = 0;
  const Vec4* lastA = nullptr;  // the records the last hold test was given
  const Vec4* lastB = nullptr;
  uint32_t command = 0;
  Vec4 target{};
  int hold = 1;  // what the hold test answers
  static constexpr int kIssuedMax = 32;  // every command with its point
  uint32_t issuedCommands[kIssuedMax] = {};
  Vec4 issuedPoints[kIssuedMax] = {};
  int issuedCount = 0;
};
static_assert(sizeof(ScriptUnit) <= ENEMY_UNIT_SIZE);

inline int BuildScriptUnit(void* slot) {
  new (slot) ScriptUnit();
  return 1;
}

class ActorHandleTest : public scenario_test::ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    PlayerKindCreateHook = BuildScriptUnit;
    g_SystemWork->game.playerKind = 2;
  }
  void TearDown() override {
    PlayerKindCreateHook = nullptr;
    EnemyPoolClear();
    ScenarioTest::TearDown();
  }
  // A script unit of the id (built through the player-kind creator, then given the id).
  static ScriptUnit* New(uint8_t id) {
    auto* u = static_cast<ScriptUnit*>(g_EnemyPool.Create(EM_ID_PLAYER));
    if (u) u->id = id;
    return u;
  }
  // A unit whose every field answers something other than the neutral value.
  static ScriptUnit* Busy(uint8_t id) {
    ScriptUnit* u = New(id);
    u->flags |= UNIT_DATA_BOUND | UNIT_ACTIVE | UNIT_PAUSE_RUNNER | 0x1000;
    u->routine[0] = 3, u->routine[1] = 4;
    u->hp = 50, u->hpMax = 60, u->variant = 7, u->startKind = 9, u->scriptParam = 2.5f;
    u->placeFlags = 0xFF;
    u->stateBits = ~0u;
    u->hitRecord.timer = 4;
    u->playerDist2 = 1234.0f;
    u->position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    u->rotation = Vec4{0.1f, 0.2f, 0.3f, 0.0f};
    u->command = 6;
    return u;
  }
};

}  // namespace actor_test
