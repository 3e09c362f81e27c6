// The sequence helpers over the character pool (the nearest held character, the culls of far
// hostiles) and the route tasks walking a character through its points.
#include "prog/enemy/actor/actor_sequence.h"

#include <gtest/gtest.h>

#include "enemy/actor/actor_fixtures.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_route.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/scenario/event/evt_task.h"

namespace enemy_actor_actor_sequence_test {

namespace {

using actor_test::ActorHandleTest;
using actor_test::ScriptUnit;

constexpr uint32_t kActive = 1u << 5;

// An active common-family character at (x, 0, z); the player stands at the origin (no player unit).
ScriptUnit* Hostile(float x, float z) {
  ScriptUnit* u = static_cast<ScriptUnit*>(g_EnemyPool.Create(EM_ID_PLAYER));
  u->id = 0x10;
  u->stateBits = kActive;
  u->position = Vec4{x, 0.0f, z, 1.0f};
  return u;
}

using ActorSequenceTest = ActorHandleTest;

TEST_F(ActorSequenceTest, NearestHeldCharacterToThePlayer) {
  float d = -1.0f;
  EXPECT_FALSE(ActorNearestToPlayer(&d));
  EXPECT_EQ(d, 0.0f);
  ScriptUnit* far = Hostile(300.0f, 400.0f);
  ScriptUnit* near = Hostile(0.0f, 30.0f);
  ScriptUnit* free = Hostile(0.0f, 5.0f);
  free->hold = 0;  // not held: not counted
  EXPECT_TRUE(ActorNearestToPlayer(nullptr));
  EXPECT_TRUE(ActorNearestToPlayer(&d));
  EXPECT_FLOAT_EQ(d, 30.0f);
  near->id = 0x30;  // no kind that answers the hold query
  EXPECT_TRUE(ActorNearestToPlayer(&d));
  EXPECT_FLOAT_EQ(d, 500.0f);
  (void)far;
}

TEST_F(ActorSequenceTest, CullReleasesTheFarthestUntilTheLimitAndSparesNearAndExcludedOnes) {
  ActorHandle handles[5];
  ScriptUnit* units[5] = {Hostile(0.0f, 2000.0f), Hostile(0.0f, 50.0f), Hostile(0.0f, 9000.0f),
                          Hostile(0.0f, 5000.0f), Hostile(0.0f, 7000.0f)};
  for (int i = 0; i < 5; ++i) ActorBindUnit(&handles[i], units[i], 0);
  units[4]->variant = 13;  // a variant that is never culled
  ASSERT_EQ(SceCountHostiles(), 5);
  EXPECT_EQ(ActorCullFarthest(5, 5, 0, handles), 0);  // at the limit: nothing
  EXPECT_EQ(ActorCullFarthest(3, 5, 0, handles), 2);
  EXPECT_FALSE(UnitIsLive(units[2]));  // 9000 first
  EXPECT_FALSE(UnitIsLive(units[3]));  // then 5000
  EXPECT_EQ(handles[2].unit, nullptr);
  EXPECT_TRUE(UnitIsLive(units[4]));
  // Down to 0: the one 50 away (2500 squared) stays, as does the excluded variant.
  EXPECT_EQ(ActorCullFarthest(0, 5, 0, handles), 1);
  EXPECT_FALSE(UnitIsLive(units[0]));
  EXPECT_TRUE(UnitIsLive(units[1]));
  EXPECT_TRUE(UnitIsLive(units[4]));
}

TEST_F(ActorSequenceTest, PoolCullTakesCommonFamilyCharactersOnly) {
  ScriptUnit* common = Hostile(0.0f, 4000.0f);
  ScriptUnit* other = Hostile(0.0f, 8000.0f);
  other->id = 0x30;  // hostile, but not of the common family
  ScriptUnit* kept = Hostile(0.0f, 6000.0f);
  kept->placeFlags = ACTOR_STATUS_NO_CULL;
  EXPECT_EQ(EnemyCullFarthest(0, 0), 1);
  EXPECT_FALSE(UnitIsLive(common));
  EXPECT_TRUE(UnitIsLive(other));
  EXPECT_TRUE(UnitIsLive(kept));
}

TEST_F(ActorSequenceTest, TheAlertTestForwardsToThePool) {
  EXPECT_FALSE(EmPoolAnyStateBit0());
  Hostile(0.0f, 0.0f)->stateBits |= 1u;
  EXPECT_TRUE(EmPoolAnyStateBit0());
}

// ---- Route tasks ------------------------------------------------------------------------------------

class ActorRouteTest : public ActorHandleTest {
 protected:
  void SetUp() override {
    ActorHandleTest::SetUp();
    EvtTaskManagerClear(0);
    unit = Hostile(0.0f, 0.0f);
    unit->setNumber = 9;
    unit->hold = 0;
  }
  void TearDown() override {
    EvtTaskKillAll();
    ActorHandleTest::TearDown();
  }
  // One frame of the event tasks, after which the character has left its command.
  void Frame() {
    EvtRunTasks();
    unit->command = 0;
  }
  ScriptUnit* unit = nullptr;
  ActorRoute route;
  const Vec4 points[3] = {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}};
};

TEST_F(ActorRouteTest, TheLoopRouteCirclesThroughItsPoints) {
  ASSERT_TRUE(ActorStartScript(&route, 9, points, 3, 0, 0));
  for (int frame = 0; frame < 5; ++frame) Frame();
  ASSERT_EQ(unit->issuedCount, 5);
  const float xs[5] = {1, 2, 3, 1, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(unit->issuedCommands[i], ACTOR_CMD_CIRCUIT);
    EXPECT_EQ(unit->issuedPoints[i].x, xs[i]) << i;
  }
  ActorRouteStop(&route);
  Frame();
  EXPECT_EQ(unit->routine[0], 1);
  EXPECT_EQ(unit->issuedCommands[5], ACTOR_CMD_NONE);
  EXPECT_EQ(unit->issuedCount, 6);  // the stopped task issued nothing more
}

TEST_F(ActorRouteTest, TheWalkRouteIssuesTheLastPointTwiceAndEnds) {
  ASSERT_TRUE(ActorRouteStartWalk(&route, 9, points, 3, 0, 0));
  for (int frame = 0; frame < 6; ++frame) Frame();
  ASSERT_EQ(unit->issuedCount, 4);
  EXPECT_EQ(unit->issuedCommands[2], ACTOR_CMD_WALK);
  EXPECT_EQ(unit->issuedCommands[3], ACTOR_CMD_WALK_END);
  EXPECT_EQ(unit->issuedPoints[3].x, 3.0f);
}

TEST_F(ActorRouteTest, ARouteOnACharacterThatIsGoneFailsOrEnds) {
  EXPECT_FALSE(ActorRouteStartWalk(&route, 10, points, 3, 0, 0));  // no character with that number
  ASSERT_TRUE(ActorRouteStartHold(&route, 9, points, 3, 0, 0));
  Frame();
  EXPECT_EQ(unit->issuedCount, 1);
  unit->stateBits = 0;  // no longer active: the task ends
  Frame();
  Frame();
  EXPECT_EQ(unit->issuedCount, 1);
  // A count past the entries is cut to 15.
  Vec4 many[20] = {};
  ActorRouteSetPoints(&route, many, 20);
  EXPECT_EQ(route.count, ACTOR_ROUTE_ENTRIES);
}

}  // namespace

}  // namespace enemy_actor_actor_sequence_test
