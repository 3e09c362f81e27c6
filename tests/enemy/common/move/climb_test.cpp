// Climbing: the ladder's step count against the mount and the loop, the ladder pushed away under every
// climber, the hop's rise from the floor ahead, the drop's fall and landing, and the level leap down
// until its key frame.
#include "enemy/common/move/scripted_fixtures.h"

#include <cmath>

#include "prog/enemy/common/move/em_move_climb.h"

namespace enemy_common_move_climb_test {

namespace {

using scripted_test::Keyed;
using scripted_test::ScriptedTest;

class ClimbTest : public ScriptedTest {
 protected:
  // An enemy climbing the ladder (a room unit at z 1000, facing +z) from the given step.
  EmCommon* OnLadder(ModelObject* ladder, uint8_t step = 0) {
    EmCommon* u = InState(64, {{0x2f0, 6, 0x2f4, {}}, {0x2f8, 6, 0x2fc, {}}, {0x300, 6, 0x304, {}}});
    if (!u) return nullptr;
    u->deviceObject.Set(ladder);
    Run(u);
    if (step) u->routine[2] = step;
    return u;
  }
};

// The mount takes 4 off the step count and a climbing cycle 2: a ladder of 4 steps tops out right after
// the mount, one of 8 climbs; the ladder's step count comes from the device.
TEST_F(ClimbTest, ALadderOfFourStepsEndsAfterTheMount) {
  for (int steps : {4, 8}) {
    SCOPED_TRACE(steps);
    scripted.deviceSteps = steps;
    PlayerAt({0, 0, 30000, 1});
    EnemyBase* ladder = enemy_test::Plain(0x60, {0, 0, 1000, 1});
    EmCommon* u = OnLadder(ladder);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->stateTimer, steps);
    int f = 0;
    while (u->routine[2] == 1 && f < 20) Run(u), ++f;
    EXPECT_EQ(u->routine[2], steps == 4 ? 4 : 2);
    EXPECT_EQ(u->stateTimer, steps - 4);
    EXPECT_NEAR(std::fabs(u->rotation.y), 3.14159f, 1e-3f) << "facing the ladder";
    g_EnemyPool.ReleaseNow(u);
  }
}

// The wall climb's mount turns toward the climbing yaw by at most pi/8 a frame and stays there.
TEST_F(ClimbTest, TheWallClimbTurnsToItsYawByAnEighthOfPiAFrame) {
  PlayerAt({0, 0, 30000, 1});
  EmCommon* u = InState(65, {{0x310, 30, 0x314, {}}}, {0, 0, 0, 1}, 8);
  ASSERT_NE(u, nullptr);
  u->chosenYaw = 1.0f;
  u->alarmPoint = Vec4{0, 0, 100, 1};
  const float kPi8 = 0.3926991f;
  for (float expected : {kPi8, 2 * kPi8, 1.0f, 1.0f}) {
    Run(u);
    ASSERT_EQ(u->routine[1], 65);
    EXPECT_NEAR(u->rotation.y, expected, 1e-4f);
  }
}

// A ladder pushed away (device state 3) knocks down every enemy on it, the one mounting too: damage
// sub-state 6 with the hit at the player's place. A ladder whose slot another unit took is no ladder:
// the climb ends at once.
TEST_F(ClimbTest, PushingTheLadderAwayKnocksEveryClimberDown) {
  PlayerAt({0, 0, 1500, 1});
  Frames(1);
  EnemyBase* ladder = enemy_test::Plain(0x60, {0, 0, 1000, 1});
  EmCommon* mounting = OnLadder(ladder);
  EmCommon* climbing = OnLadder(ladder, 2);
  ASSERT_NE(climbing, nullptr);
  Run(climbing);
  EXPECT_EQ(climbing->routine[2], 3);
  scripted.deviceState = 3;
  Run(mounting), Run(climbing);
  for (EmCommon* u : {mounting, climbing}) {
    EXPECT_EQ(move_test::MoveTest::Bytes4(u), "2 6 0 0");
    EXPECT_EQ(u->hitRecord.position.z, 1500.0f);
  }
  EmCommon* late = InState(64, {});
  late->deviceObject.Set(ladder);
  g_EnemyPool.ReleaseNow(ladder);
  ASSERT_EQ(enemy_test::Plain(0x60, {0, 0, 1000, 1}), ladder) << "the freed slot";
  Run(late);
  EXPECT_NE(late->routine[1], 64);
  EXPECT_EQ(late->attackCooldown, 15);
}

// Raising a ladder: the enemy eases to its stand point beside the ladder, the ladder plays its motion
// set 1 on frame 31, the enemy holds it (the next hit lets go) from then until frame 113, when the
// ladder is forgotten.
TEST_F(ClimbTest, RaisingALadderPlaysItOnce31FramesInAndForgetsItAt113) {
  PlayerAt({0, 0, -30000, 1});
  EnemyBase* ladder = enemy_test::Plain(0x60, {0, 0, 0, 1});
  EmCommon* u = InState(66, {{0x2e8, 150, 0, {}}}, {200, 0, 1000, 1});
  ASSERT_NE(u, nullptr);
  u->deviceObject.Set(ladder);
  Run(u, 30);
  EXPECT_TRUE(scripted.plays.empty());
  EXPECT_FALSE(u->aiFlags & EM_AI_DEVICE_IN_USE);
  Run(u);
  EXPECT_EQ(scripted.plays, std::vector<int>{1});
  EXPECT_TRUE(u->aiFlags & EM_AI_DEVICE_IN_USE);
  EXPECT_NEAR(u->position.z, 1432.8f, 1.0f) << "at the stand point";
  Run(u, 81);
  EXPECT_TRUE(u->deviceObject.Held());
  Run(u);
  EXPECT_FALSE(u->deviceObject.Held());
  EXPECT_EQ(scripted.plays.size(), 1u);
}

// The hop's rise is the floor 4000 ahead less the enemy's height (found from 600 above it), but none at
// all when that floor lies above 1000 or below 0, whatever the enemy's own height.
TEST_F(ClimbTest, TheHopRisesOnlyToAFloorBetweenZeroAnd1000) {
  PlayerAt({0, 0, -30000, 1});
  struct Case {
    float floor, rise;
  };
  int n = 0;
  for (const Case& c : {Case{600.0f, -100.0f}, Case{1200.0f, 0.0f}, Case{-100.0f, 0.0f}, Case{1000.0f, 300.0f}}) {
    SCOPED_TRACE(c.floor);
    const float z = 20000.0f * static_cast<float>(n++);
    Floor(c.floor, z + 3000.0f, z + 5000.0f);
    EmCommon* u = InState(68, {{0x230, 10, 0x234, {}}}, {0, 700, z, 1});
    ASSERT_NE(u, nullptr);
    Run(u);
    EXPECT_FLOAT_EQ(u->bodyYaw, c.rise);
  }
}

// A drop steps off, falls at 400 a frame and 20 more each frame, lands on the floor found under it (the
// landing sound 8/5), and ends with attackCooldown 15; its alert goes out on key event 0x10.
TEST_F(ClimbTest, ADropFallsToTheFloorAndLandsOnIt) {
  PlayerAt({0, 0, -30000, 1});
  Floor(-2000.0f, -3000.0f, 3000.0f);
  EmCommon* u = InState(67, {{0x84, 4, 0x88, {{2, 0x10}}}, {0x94, 6, 0, {}}}, {0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  move_test::SoundLog::Calls().clear();
  int f = 0;
  while (u->routine[2] < 3 && f < 10) Run(u), ++f;
  Vec4 at;
  EXPECT_EQ(AlertEventFind(&g_AlertEventPool, Vec4{0, 0, 0, 1}, &at), 3);
  EXPECT_EQ(u->routine[2], 3);
  EXPECT_FLOAT_EQ(u->position.y, -400.0f) << "the fall's first frame with the step that starts it";
  Run(u);
  EXPECT_FLOAT_EQ(u->position.y, -820.0f);
  while (u->routine[2] == 3 && f < 40) Run(u), ++f;
  EXPECT_GE(u->routine[2], 4);
  EXPECT_FLOAT_EQ(u->position.y, -2000.0f);
  EXPECT_EQ(move_test::SoundLog::Count(8, 5), 1);
  RunWhile(u, 67, 20);
  EXPECT_NE(u->routine[1], 67);
  EXPECT_EQ(u->attackCooldown, 15);
}

// A leap whose landing lies 500 below has no gravity before key event 0x4: the enemy keeps its height
// while airborne (key 0x40), then falls at 33.3 a frame more each frame; a level leap rises first.
TEST_F(ClimbTest, ALeapLanding500BelowMovesLevelUntilItsKeyFrame) {
  PlayerAt({0, 0, -30000, 1});
  const Keyed leap{0x680, 16, 0x684, {{1, 0x40}, {2, 0x40}, {3, 0x40}, {4, 0x40}, {5, 0x44}, {6, 0x40}, {7, 0x40}}};
  EmCommon* u = InState(69, {leap}, {0, 1000, 0, 1});
  ASSERT_NE(u, nullptr);
  u->alarmPoint = Vec4{0, 500, 2000, 1};
  u->chosenYaw = 0.0f;
  Run(u);
  EXPECT_NEAR(u->bodyYaw, 0.0f, 1e-4f);
  std::vector<float> heights;
  for (int f = 0; f < 8; ++f) Run(u), heights.push_back(u->position.y);
  EXPECT_EQ(heights[2], 1000.0f);
  EXPECT_LT(heights[7], 1000.0f - 30.0f) << "falling from key event 0x4";
  EXPECT_GT(u->position.z, 500.0f) << "the landing's correction a tenth a frame";

  EmCommon* level = InState(69, {leap}, {3000, 0, 0, 1});
  level->alarmPoint = Vec4{3000, 0, 2000, 1};
  Run(level, 3);
  EXPECT_GT(level->position.y, 50.0f);
}

}  // namespace

}  // namespace enemy_common_move_climb_test
