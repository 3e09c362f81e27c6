// Noticing: the lighting start of kind 0x2f, the object taken or made in the hand and the throw readied
// only from near the player's height, and a call passed on only on its key frame.
#include "enemy/common/move/scripted_fixtures.h"

#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_notice.h"

namespace enemy_common_move_notice_test {

namespace {

using move_test::SoundLog;
using scripted_test::Keyed;
using scripted_test::ScriptedTest;

class NoticeTest : public ScriptedTest {};

// Start kind 0x2f enters the run-off at step 2: it plays the lighting motion, lights the held tool on
// its key frame (the armed bit and the sound 6/0x4c, not before) and only then runs for 120 frames
// before it runs on toward the player (17).
TEST_F(NoticeTest, StartKind2fLightsItsObjectBeforeItRunsOff) {
  PlayerAt({0, 0, 30000, 1});
  EmCommon* u = InState(10, {{0x39c, 6, 0x3a0, {{3, 0x4}}}});
  ASSERT_NE(u, nullptr);
  EnemyBase* tool = enemy_test::Plain(0x52, {0, 0, 100, 1});
  u->heldObject.Set(tool);
  u->heldKind = 4;
  u->routine[2] = 2;
  SoundLog::Calls().clear();
  int lit = -1;
  for (int f = 0; f < 12 && u->routine[2] >= 2; ++f) {
    Run(u);
    if (lit < 0 && (u->aiFlags & EM_AI_TOOL_RUNNING)) lit = f;
  }
  EXPECT_GE(lit, 2) << "lit on the key frame, not at once";
  EXPECT_EQ(SoundLog::Count(6, 0x4c), 1);
  EXPECT_EQ(u->routine[2], 0) << "back to the run's start";
  Run(u);
  EXPECT_EQ(u->stateTimer, 120);
  EXPECT_EQ(RunWhile(u, 10, 200), 120);
  EXPECT_EQ(u->routine[1], 17);
}

// The object comes into the hand on the reach's key frame. A kind-9 object is readied (15) from near the
// player's height and not more than 500 below him; a make in the hand (placement 0x10000) that fails
// leaves the hand empty; a pending object whose slot another unit took is never taken.
TEST_F(NoticeTest, TheHandTakesOrMakesItsObjectAndReadiesOnlyNearThePlayersHeight) {
  struct Case {
    const char* what;
    float y;
    uint32_t placeFlags;
    bool retaken;
    bool taken;
    bool readies;
  };
  for (const Case& c : {Case{"level", 0.0f, 0, false, true, true}, Case{"400 below", -400.0f, 0, false, true, true},
                        Case{"600 below", -600.0f, 0, false, true, false},
                        Case{"made, none made", 0.0f, 0x10000, false, false, false},
                        Case{"slot retaken", 0.0f, 0, true, false, false}}) {
    SCOPED_TRACE(c.what);
    ClearPool();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    player_ = nullptr;
    PlayerAt({0, 0, 3000, 1});
    Frames(1);
    EmCommon* u = InState(12, {{0x1d8, 5, 0x1dc, {{2, 0x4}}}}, {0, c.y, 0, 1});
    ASSERT_NE(u, nullptr);
    u->placeFlags = c.placeFlags;
    EnemyBase* pending = enemy_test::Plain(0x52, {0, 0, 100, 1});
    u->heldObject2.Set(pending);
    u->heldKind2 = 9;
    if (c.retaken) {
      g_EnemyPool.ReleaseNow(pending);
      ASSERT_EQ(enemy_test::Plain(0x52, {0, 0, 100, 1}), pending) << "the freed slot";
    }
    u->aiFlags |= EM_AI_SEES_PLAYER;
    u->routeDist[EM_ROUTE_PLAYER] = 1000.0f;
    RunWhile(u, 12, 20);
    EXPECT_EQ(u->heldObject.Get() == pending, c.taken);
    EXPECT_EQ(u->heldKind, c.taken ? 9 : 0);
    EXPECT_FALSE(u->heldObject2.Held()) << "the pending fields cleared";
    EXPECT_EQ(u->routine[1] == 15, c.readies);
  }
}

// The readying motion's key frame makes the held object ready (fuse 9999) with its glow and trail.
TEST_F(NoticeTest, TheReadyingKeyFrameLightsTheFuseAndTheTrail) {
  PlayerAt({0, 0, 30000, 1});
  EmCommon* u = InState(15, {{0x1f8, 6, 0x1fc, {{3, 0x1}}}});
  ASSERT_NE(u, nullptr);
  u->heldObject.Set(enemy_test::Plain(0x52, {0, 0, 100, 1}));
  u->heldKind = 9;
  Run(u, 2);
  EXPECT_EQ(u->fuseTimer, 0);
  RunWhile(u, 15, 20);
  EXPECT_EQ(u->fuseTimer, 9999);
  EXPECT_EQ(scripted.trails, std::vector<int>{4703}) << "bank 16 number 47, three copies";
}

// The shout turns toward the player by at most pi/16 a frame with the hand in pose 2; an order given
// meanwhile takes the enemy to 19 at the end of that very frame.
TEST_F(NoticeTest, TheShoutTurnsToThePlayerAndGivesWayToAnOrder) {
  PlayerAt({3000, 0, 0, 1});
  Frames(1);
  EmCommon* u = InState(13, {{0x1cc, 12, 0x1d0, {{4, 0x20}}}});
  ASSERT_NE(u, nullptr);
  Run(u);
  EXPECT_NEAR(u->rotation.y, 0.19634955f, 1e-4f);
  Run(u, 5);
  EXPECT_EQ(u->handPose, EM_HAND_POSE_2);
  const Vec4 to{0, 0, 9000, 1};
  u->OrderGoTo(&to, 1);
  Run(u);
  EXPECT_EQ(u->routine[1], 19);
}

// An answering enemy passes the call on (kind 3, at its place) only on its motion's key frame 0x10,
// and is busy (no new call heard) on every frame of it.
TEST_F(NoticeTest, ACallPassesOnOnlyOnTheAnsweringKeyFrame) {
  PlayerAt({0, 0, 30000, 1});
  EmCommon* u = InState(59, {{0x6c, 14, 0x70, {{10, 0x10}}}});
  ASSERT_NE(u, nullptr);
  Vec4 at;
  for (int f = 0; f < 4; ++f) {
    Run(u);
    EXPECT_TRUE(u->aiFlags & EM_AI_BUSY_STATE);
    EXPECT_EQ(AlertEventFind(&g_AlertEventPool, u->position, &at), 0) << "frame " << f;
  }
  RunWhile(u, 59, 20);
  EXPECT_EQ(AlertEventFind(&g_AlertEventPool, u->position, &at), 3);
  EXPECT_NE(u->routine[1], 59) << "chose an action at the end";
}

}  // namespace

}  // namespace enemy_common_move_notice_test
