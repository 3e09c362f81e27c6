// Obstacles: the bash cut short when nothing is left ahead, the vault panel broken in one blow by a
// held tool and struck otherwise (only while it is the unit the check found), and the step-over that
// never changes the enemy's height.
#include "enemy/common/move/scripted_fixtures.h"

#include "prog/enemy/common/move/em_move_obstacles.h"

namespace enemy_common_move_obstacles_test {

namespace {

using scripted_test::Keyed;
using scripted_test::ScriptedTest;

class ObstaclesTest : public ScriptedTest {};

// With no door and no toppling prop ahead at key event 0x4 the bash switches to the short key table
// (step 2, then 3; the test gives the table an entry of its own) and ends with attackCooldown 15; its
// frames hold the exposed body bit.
TEST_F(ObstaclesTest, ABashThatFindsNothingAtItsKeyFrameEndsShortAndBacksOff) {
  PlayerAt({0, 0, 30000, 1});
  EmCommon* u = InState(61, {{0x1e4, 12, 0x1e8, {{3, 0x4}, {8, 0x1}}}, {0x1ec, 12, 0x1ec, {}}});
  ASSERT_NE(u, nullptr);
  Run(u, 2);
  const uint8_t* full = u->chosenKeys.entries;
  EXPECT_EQ(u->routine[2], 1);
  EXPECT_TRUE(u->body.flags & EM_BODY_EXPOSED);
  EXPECT_EQ(u->exposeFrames, 2);
  Run(u, 3);
  EXPECT_EQ(u->routine[2], 3) << "cut short on the short table";
  EXPECT_NE(u->chosenKeys.entries, full);
  EXPECT_EQ(u->motion.table, &u->chosenKeys);
  RunWhile(u, 61, 30);
  EXPECT_NE(u->routine[1], 61);
  EXPECT_EQ(u->attackCooldown, 15);
}

// On key event 0x1 a live panel with 2 or more hit points is struck, unless the enemy holds its tool
// (kind 4): then it breaks at once and is forgotten. A panel whose slot another unit took is neither.
TEST_F(ObstaclesTest, AHeldToolBreaksAVaultPanelInOneBlow) {
  struct Case {
    const char* what;
    bool tool, retaken;
    size_t strikes;
    bool forgotten;
  };
  for (const Case& c : {Case{"bare hands", false, false, 1, false}, Case{"tool", true, false, 0, true},
                        Case{"slot retaken", false, true, 0, true}}) {
    SCOPED_TRACE(c.what);
    scripted.strikes.clear();
    PlayerAt({0, 0, 30000, 1});
    EmCommon* u = InState(63, {{0x1e4, 8, 0x1e8, {{4, 0x1}}}, {0x3a4, 8, 0x3a8, {{4, 0x1}}}});
    ASSERT_NE(u, nullptr);
    EnemyBase* panel = enemy_test::Plain(0x56, {0, 0, 600, 1}, 100);
    u->vaultPanel.Set(panel);
    if (c.tool) u->heldObject.Set(enemy_test::Plain(0x52, {0, 0, 100, 1})), u->heldKind = 4;
    if (c.retaken) {
      g_EnemyPool.ReleaseNow(panel);
      ASSERT_EQ(enemy_test::Plain(0x56, {0, 0, 600, 1}, 100), panel);
    }
    RunWhile(u, 63, 20);
    EXPECT_EQ(scripted.strikes.size(), c.strikes);
    EXPECT_EQ(u->vaultPanel.Held(), !c.forgotten);
    EXPECT_EQ(u->attackCooldown, 15);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The step-over eases into the stored point (a fifth of the rest a frame) but drops its height: the
// enemy stays at its own level however high the point lies; the start flags are cleared at its end.
TEST_F(ObstaclesTest, TheStepOverNeverChangesTheEnemysHeight) {
  PlayerAt({0, 0, 30000, 1});
  EmCommon* u = InState(60, {{0x7c, 10, 0x80, {{5, 0x4}}}}, {0, 200, 0, 1});
  ASSERT_NE(u, nullptr);
  u->jumpStart = Vec4{0, 900, 1000, 1};
  u->senseFlagA = u->senseFlagB = 1;
  Run(u);
  EXPECT_NEAR(u->position.z, 200.0f, 1.0f) << "a fifth of 1000";
  const int frames = RunWhile(u, 60, 30);
  EXPECT_GT(frames, 5);
  EXPECT_NEAR(u->position.z, 1000.0f, 120.0f);
  EXPECT_EQ(u->position.y, 200.0f);
  EXPECT_EQ(u->senseFlagA + u->senseFlagB, 0);
}

}  // namespace

}  // namespace enemy_common_move_obstacles_test
