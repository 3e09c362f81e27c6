// Scripted moves: the eased move's phases and way, reversal, shakes off, the fall that bounces onto
// the floor height, followers carried by a turn, and the slide onto a target.
#include "prog/world/mover/mover.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/world/maths/game_math.h"
#include "world/model_pools.h"

namespace world_mover_mover_test {

namespace {

using MoverTest = worldtest::ModelPools;

constexpr float kTol = 1e-3f;

// The last two arguments are percentages of the frame count: 30 of 10 frames gives a ramp of 3
// frames at each end and leaves 4 for the cruise.
TEST_F(MoverTest, TenFramesAtThirtyThirtyRunThreeFourThree) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  Mover mv;
  const Vec4 offset{100, 0, 0, 0};
  MoverStart(&mv, &m, 10, &offset, 30, 30);
  EXPECT_TRUE(m.flags & UNIT_MOVER_ATTACHED);
  std::vector<float> xs;
  // A step that moves the unit returns true, so the list gets one x per frame and the eleventh
  // call ends the loop. The size check stops the test if the move never ends.
  while (MoverStep(&mv)) {
    xs.push_back(m.position.x);
    ASSERT_LT(xs.size(), 20u);
  }
  EXPECT_EQ(mv.accelFrames, 3u);
  EXPECT_EQ(mv.cruiseFrames, 4u);
  EXPECT_EQ(mv.decelFrames, 3u);
  ASSERT_EQ(xs.size(), 10u);
  EXPECT_NEAR(m.position.x, 100.0f, kTol);
  // The cruise covers 0.4 / 0.7 of the way at an even speed, and the ramps join it smoothly.
  const float cruise = 100.0f * 0.4f / 0.7f;
  // xs[2] is the end of the speed-up and xs[6] the end of the cruise. An even ramp covers half of
  // what the same time at full speed would, so 0.15 + 0.4 + 0.15 = 0.7 full-speed shares carry the
  // whole 100, and the cruise gets about 57.1, or 14.3 a frame.
  EXPECT_NEAR(xs[6] - xs[2], cruise, 1e-2f);
  EXPECT_NEAR(xs[3] - xs[2], cruise / 4.0f, 1e-2f);
  EXPECT_NEAR(xs[9], 100.0f, 1e-2f);
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i], xs[i - 1]);
  EXPECT_FALSE(MoverStep(&mv));  // stays over
}

TEST_F(MoverTest, SharesAboveOneAreScaledAndNoneGiveAnEvenSpeed) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  Mover mv;
  const Vec4 offset{0, 0, 60, 0};
  MoverStart(&mv, &m, 12, &offset, 70, 60);
  MoverStep(&mv);
  // 70 + 60 is more than 100, so each share is divided by the sum: 70 / 130 = 0.538 and 60 / 130 =
  // 0.462, which leaves no share for a cruise.
  EXPECT_NEAR(mv.accelShare, 0.538f, 1e-3f);
  EXPECT_NEAR(mv.decelShare, 0.462f, 1e-3f);
  while (MoverStep(&mv)) {
  }
  EXPECT_NEAR(m.position.z, 60.0f, kTol);

  MoverStart(&mv, &m, 6, &offset, 0, 0);
  // An offset counts from where the unit stands at the start, here the 60 reached by the first
  // move. Without ramps, 60 over 6 frames is 10 a frame.
  const float start = m.position.z;
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(MoverStep(&mv));
    EXPECT_NEAR(m.position.z - start, 10.0f * i, kTol) << i;
  }
  EXPECT_FALSE(MoverStep(&mv));
}

// Rounding the ramps up can make them longer than the move: the phases are cut to fit.
TEST_F(MoverTest, RampsNeverOutlastTheMove) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  Mover mv;
  const Vec4 offset{0, 30, 0, 0};
  // Each ramp is half of one frame, which rounds up to a whole one, so uncut they would take 2
  // frames in a move of 1.
  MoverStart(&mv, &m, 1, &offset, 50, 50);
  int steps = 0;
  while (MoverStep(&mv)) ASSERT_LT(++steps, 5);
  EXPECT_LE(mv.accelFrames + mv.cruiseFrames + mv.decelFrames, 1u);
  EXPECT_NEAR(m.position.y, 30.0f, kTol);
  // A phase may be left with no frames, and its length must not end up as a zero divisor in these
  // rates.
  for (float v : {mv.velocity.y, mv.acceleration.y, mv.deceleration.y}) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(MoverTest, ReversePlaysBackWithTheSharesSwapped) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  m.position = Vec4{5, 0, 0, 1};
  Mover mv;
  const Vec4 offset{50, 0, 0, 0};
  MoverStart(&mv, &m, 10, &offset, 20, 40);
  MoverSetReverse(&mv, 1);
  // Reversing swaps the ends of the way: the unit starts from 5 + 50 = 55 and runs back to 5.
  EXPECT_NEAR(m.position.x, 55.0f, kTol);  // placed on the offset pose
  EXPECT_FLOAT_EQ(mv.accelShare, 0.4f);
  EXPECT_FLOAT_EQ(mv.decelShare, 0.2f);
  while (MoverStep(&mv)) {
  }
  EXPECT_NEAR(m.position.x, 5.0f, kTol);
  // Stopping puts the unit back on the pose where the current direction starts, 55 while reversed.
  // Finishing puts it on the pose where the direction ends, which is 55 again once the move runs
  // forward.
  MoverStop(&mv);
  EXPECT_NEAR(m.position.x, 55.0f, kTol);
  MoverSetReverse(&mv, 0);
  MoverFinish(&mv);
  EXPECT_NEAR(m.position.x, 55.0f, kTol);
}

TEST_F(MoverTest, TurnsCarryFollowersRoundTheUnit) {
  ModelObject m, f;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  ASSERT_NE(Bind(&f, worldtest::ThreeJoints()), nullptr);
  m.position = Vec4{10, 0, 0, 1};
  // The position was written directly, so the matrices are brought up to date before the turn
  // starts.
  m.MatrixUpdate();
  f.position = Vec4{20, 0, 0, 1};
  Mover mv;
  const Vec4 turn{0, kMathHalfPi, 0, 0};
  MoverStartEx(&mv, &m, 4, &turn, 0, 0, 0);
  // The follower is hung on after the start and before the first step. It stands 20 - 10 = 10 from
  // the unit along +x, so it should end at (10, 0, -10).
  mv.followers[0] = &f;
  int steps = 0;
  while (MoverStep(&mv)) ++steps;
  EXPECT_EQ(steps, 4);
  EXPECT_NEAR(m.rotation.y, kMathHalfPi, kTol);
  EXPECT_NEAR(m.position.x, 10.0f, kTol);  // a turn-only move
  // A quarter turn about y takes +x to -z; the follower keeps its distance.
  EXPECT_NEAR(f.position.x, 10.0f, 1e-2f);
  EXPECT_NEAR(f.position.z, -10.0f, 1e-2f);
}

TEST_F(MoverTest, ADropBouncesUntilTheGravityStepAndLandsOnTheFloor) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  m.position = Vec4{3, 100, 4, 1};
  Mover mv;
  const Vec4 still{0, 0, 0, 0};
  // Gravity changes the vertical speed by -2 a step, the floor lies 100 below the start, at y = 0,
  // and a landing sends the unit up again with half its speed.
  MoverStartDrop(&mv, &m, &still, -2.0f, -100.0f, 0.5f);
  int steps = 0, bounces = 0;
  float lastVy = 0.0f;
  while (MoverStep(&mv)) {
    // A bounce shows as the vertical speed turning from zero or downward to upward between two
    // steps.
    if (mv.velocity.y > 0.0f && lastVy <= 0.0f) ++bounces;
    lastVy = mv.velocity.y;
    EXPECT_GE(m.position.y, -kTol);
    ASSERT_LT(++steps, 1000);
  }
  EXPECT_GE(bounces, 2);
  EXPECT_LE(std::fabs(mv.velocity.y), 2.0f);  // half the last speed no larger than the gravity step
  EXPECT_FLOAT_EQ(m.position.y, 0.0f);
  EXPECT_FLOAT_EQ(m.position.x, 3.0f);
  EXPECT_FLOAT_EQ(m.position.z, 4.0f);
}

TEST_F(MoverTest, NoUnitChangesNothing) {
  Mover mv;
  const Vec4 offset{1, 2, 3, 0};
  // With a null unit the step reports the move as over and leaves the frame counter at 0.
  MoverBegin(&mv, 5, &offset, nullptr, 10, 10, 0);
  EXPECT_FALSE(MoverStep(&mv));
  EXPECT_EQ(mv.frame, 0u);
  Mover none;
  none.kind = MOVER_KIND_NONE;
  EXPECT_FALSE(MoverStep(&none));
}

TEST_F(MoverTest, ASlideReachesItsTargetAndEndsIdle) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  // The flag is set by hand so that the test can see it taken off for the slide, where root motion
  // would also move the unit, and given back at the end.
  m.motion.playFlags = MOT_PLAY_ROOT_MOTION;
  UnitSlide s;
  UnitSlideInit(&s);
  UnitSlideStep(&s);  // idle: nothing
  const Vec4 target{40, 0, 20, 1}, turn{0, 1.0f, 0, 0};
  UnitSlideStart(&s, &m, &target, &turn, 4);
  EXPECT_FALSE(m.motion.playFlags & MOT_PLAY_ROOT_MOTION);
  // Tracking comes before the step in each frame. The fourth pass both reaches the target and
  // returns the slide to idle.
  for (int i = 0; i < 4; ++i) {
    UnitSlideTrack(&s);
    UnitSlideStep(&s);
  }
  EXPECT_NEAR(m.position.x, 40.0f, kTol);
  EXPECT_NEAR(m.position.z, 20.0f, kTol);
  EXPECT_NEAR(m.rotation.y, 1.0f, kTol);
  EXPECT_EQ(s.framesLeft, UNIT_SLIDE_IDLE);
  EXPECT_TRUE(m.motion.playFlags & MOT_PLAY_ROOT_MOTION);
}

}  // namespace

}  // namespace world_mover_mover_test
