/*
 * Calls the maths helpers with small inputs whose results can be worked out by hand, and with edge
 * cases where a plain formula would loop for ever or divide by zero. Some results are checked by a
 * second route: a plain loop for the angle wrap, single-axis matrices for the combined rotation,
 * products with the input for the inverses. The tests share no state and can run in any order.
 */
#include "prog/world/maths/game_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace world_maths_game_math_test {

namespace {

constexpr float kTol = 1e-4f;

// The wrap as a plain loop of subtractions (the result for ordinary angles).
float LoopWrap(float a) {
  while (a > kMathPi) a -= kMathTwoPi;
  while (a < -kMathPi) a += kMathTwoPi;
  return a;
}

TEST(GameMath, WrapAngleKeepsTheLoopResultAndEndsOnAnyInput) {
  EXPECT_NEAR(MathWrapAngle(7.0f * kMathPi), kMathPi, 1e-5f);
  EXPECT_NEAR(MathWrapAngle(-3.0f * kMathPi), -kMathPi, 1e-5f);
  // Pi itself is inside the range and must not flip to minus pi.
  EXPECT_EQ(MathWrapAngle(kMathPi), kMathPi);
  // Compared exactly, so the wrap must round as repeated subtraction does: 150 takes 24 steps and
  // ends near -0.796.
  for (float a : {0.1f, 3.2f, -3.2f, 12.0f, -40.0f, 150.0f}) EXPECT_EQ(MathWrapAngle(a), LoopWrap(a)) << a;
  // Huge and non-finite angles come back in range at once.
  for (float a : {1e30f, -3e12f, 1e9f}) {
    // Floats near 1e9 lie 64 apart, so taking 2 pi from one gives the same number back and
    // LoopWrap would never end.
    const float w = MathWrapAngle(a);
    EXPECT_LE(std::fabs(w), kMathPi) << a;
  }
  EXPECT_EQ(MathWrapAngle(std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(MathWrapAngle(-std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(MathWrapAngle(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(GameMath, TurnsNeverOvershootAndTakeTheShortWay) {
  const Vec4 a{0, 0, 0, 1}, ahead{0, 0, 10, 1};
  // The target yaw is 0 and 0.05 is left to turn, less than the limit of 0.1, so the step is the
  // whole remainder. From 0.3 below, the step is cut to -0.1.
  EXPECT_NEAR(MathYawStepTo(&a, &ahead, -0.05f, 0.1f), 0.05f, kTol);
  EXPECT_NEAR(MathYawStepTo(&a, &ahead, 0.3f, 0.1f), -0.1f, kTol);
  // The plain difference is -6; wrapped it becomes 2 pi - 6, about 0.283, which is under the limit
  // of 1.
  EXPECT_NEAR(MathAngleStep(3.0f, -3.0f, 1.0f), kMathTwoPi - 6.0f, kTol);  // positively through pi
  EXPECT_NEAR(MathAngleStep(-3.0f, 3.0f, 1.0f), 6.0f - kMathTwoPi, kTol);
  EXPECT_NEAR(MathAngleStep(0.0f, 2.0f, 0.5f), 0.5f, kTol);
  const Vec4 right{10, 0, 0, 1};
  EXPECT_NEAR(MathYawTo(&a, &right), kMathHalfPi, kTol);  // yaw is atan2(dx, dz)
}

TEST(GameMath, EulerMatricesInTheGameOrderAndBack) {
  for (const Vec4& angles : {Vec4{0.3f, -0.7f, 1.9f, 0}, Vec4{-2.5f, 1.2f, -0.4f, 0}, Vec4{0, 0.5f, 0, 0}}) {
    Mtx44 m, rx, ry, rz, t, expected;
    MtxMakeRotXYZ(&m, &angles);
    MtxMakeRotAxis(&rx, 'x', angles.x);
    MtxMakeRotAxis(&ry, 'y', angles.y);
    MtxMakeRotAxis(&rz, 'z', angles.z);
    // The right-hand matrix of MtxMul acts first, so the expected product is Z * Y * X.
    MtxMul(&ry, &rx, &t);  // X first
    MtxMul(&rz, &t, &expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected.m[i], kTol) << i;
    Vec4 back;
    // Two angle triples give the same rotation. The y angles here stay within half pi of zero,
    // which lets the same triple come back.
    MtxToEulerXYZ(&m, &back);
    EXPECT_NEAR(back.x, angles.x, kTol);
    EXPECT_NEAR(back.y, angles.y, kTol);
    EXPECT_NEAR(back.z, angles.z, kTol);
  }
}

TEST(GameMath, AffineInverseWithScaledAndZeroAxes) {
  const Vec4 angles{0.4f, 1.1f, -0.3f, 0};
  Mtx44 m, inv, product;
  MtxMakeRotXYZ(&m, &angles);
  // Unequal scales make a plain transpose wrong as the inverse.
  const Vec4 s{2.0f, 0.5f, 3.0f, 1};
  MtxMulScale(&m, &s);
  const Vec4 t{10, -20, 30, 1};
  MtxSetTrans(&m, &t);
  MtxInverseAffine(&m, &inv);
  MtxMul(&inv, &m, &product);  // m then inv
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.at(r, c), r == c ? 1.0f : 0.0f, 1e-4f) << r << c;
  // A zero scale flattens an axis, so no true inverse exists; the result need only be free of
  // infinities and NaN.
  const Vec4 zero{1.0f, 0.0f, 1.0f, 1};
  MtxMulScale(&m, &zero);
  MtxInverseAffine(&m, &inv);
  for (float v : inv.m) EXPECT_TRUE(std::isfinite(v));
}

TEST(GameMath, JumpVelocity) {
  const Vec4 from{0, 0, 0, 1}, to{100, 50, -20, 1};
  Vec4 v;
  MathJumpVelocity(&v, &from, &to, 0.0f);
  EXPECT_EQ(v.x, 100.0f);
  EXPECT_EQ(v.y, 50.0f);
  EXPECT_EQ(v.z, -20.0f);
  EXPECT_EQ(v.w, 1.0f);
  MathJumpVelocity(&v, &from, &from, 45.0f);
  // The numbers fit a rise of 45 under a deceleration of 20: 2.1213 up, the same down, starting at
  // 20 * 2.1213 = 42.43. w is one over the whole time, about 0.2357.
  EXPECT_NEAR(v.y, 42.43f, 0.01f);
  EXPECT_NEAR(v.w, 1.0f / (2.0f * 2.1213f), 1e-3f);
  EXPECT_EQ(v.x, 0.0f);
}

TEST(GameMath, DecelDistanceSumsThePositiveTermsAndEndsForAnyStep) {
  EXPECT_FLOAT_EQ(MathDecelDistance(10.0f, 3.0f), 22.0f);  // 10 + 7 + 4 + 1
  EXPECT_FLOAT_EQ(MathDecelDistance(10.0f, 10.0f), 10.0f);
  // A step of zero or less never brings the term down to zero, so the first term alone is
  // returned.
  EXPECT_FLOAT_EQ(MathDecelDistance(10.0f, 0.0f), 10.0f);
  EXPECT_FLOAT_EQ(MathDecelDistance(10.0f, -1.0f), 10.0f);
  const float big = MathDecelDistance(1e6f, 1e-3f);  // a billion terms: the closed form
  // The closed form is v * v / (2 * step) = 1e12 / 0.002 = 5e14. The ratio is compared because
  // floats of that size are too coarse for a small absolute tolerance.
  EXPECT_NEAR(big / 5e14f, 1.0f, 1e-3f);
  EXPECT_EQ(MathSqrt(0.0f), 0.0f);
}

TEST(GameMath, InverseOfAnNByNMatrixAndOfASingularOne) {
  const float a[9] = {4, 7, 2, 3, 6, 1, 2, 5, 3};
  float inv[9];
  const float det = MathMatInverseN(3, a, inv);
  // By the first row: 4 * 13 - 7 * 7 + 2 * 3 = 9.
  EXPECT_NEAR(det, 9.0f, 1e-4f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += a[r * 3 + k] * inv[k * 3 + c];
      EXPECT_NEAR(s, r == c ? 1.0f : 0.0f, 1e-4f);
    }
  const float singular[4] = {1, 2, 2, 4};
  // The nines show that a failed inversion leaves the output untouched.
  float out[4] = {9, 9, 9, 9};
  testing::internal::CaptureStderr();
  EXPECT_EQ(MathMatInverseN(2, singular, out), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can't calc Inverse Matrix !\n");
  for (float v : out) EXPECT_EQ(v, 9.0f);
}

TEST(GameMath, BSplineBasisSumsToOneAndReachesTheEnds) {
  for (int k = 0; k <= 3; ++k) {
    float b[6];
    for (float t : {0.0f, 0.7f, 2.5f, 4.9f}) {
      ASSERT_EQ(MathBSplineBasis(6, nullptr, t, k, b), 1);
      float sum = 0;
      for (float v : b) sum += v;
      EXPECT_NEAR(sum, 1.0f, 1e-4f) << "k " << k << " t " << t;
    }
    MathBSplineBasis(6, nullptr, 5.0f, k, b);  // the last knot: the last basis only
    EXPECT_NEAR(b[5], 1.0f, 1e-5f) << k;
    MathBSplineBasis(6, nullptr, 0.0f, k, b);
    EXPECT_NEAR(b[0], 1.0f, 1e-5f) << k;
  }
  float b[2];
  // Two basis functions are too few for k = 4, and the call reports that with 0.
  EXPECT_EQ(MathBSplineBasis(2, nullptr, 0.5f, 4, b), 0);
}

TEST(GameMath, VectorHelpers) {
  const Vec4 a{1, 0, 0, 1}, b{0, 1, 0, 1}, z{0, 0, 0, 1};
  EXPECT_NEAR(VecAngleBetween(&a, &b), kMathHalfPi, kTol);
  EXPECT_EQ(VecAngleBetween(&a, &z), 0.0f);
  Vec4 t;
  VecTurnToward(&a, 1.0f, &b, 1.0f, &t);  // half way
  EXPECT_NEAR(t.x, std::sqrt(0.5f), kTol);
  EXPECT_NEAR(t.y, std::sqrt(0.5f), kTol);
  float wa, wb;
  const Vec4 p{1.5f, 0.5f, 0, 1};
  // p is 1.5 a + 0.5 b. Its ray meets the line a-b at (0.75, 0.25), and the weights there are
  // scaled by 2.
  VecDecompose2(&p, &a, &b, &wa, &wb);
  EXPECT_NEAR(wa, 1.5f, kTol);
  EXPECT_NEAR(wb, 0.5f, kTol);
  // Opposite the meeting point the weights turn negative, so that they still rebuild p.
  const Vec4 opposite{-1.5f, -0.5f, 0, 1};
  VecDecompose2(&opposite, &a, &b, &wa, &wb);
  EXPECT_NEAR(wa, -1.5f, kTol);
  EXPECT_NEAR(wb, -0.5f, kTol);
  const Vec4 along{2, -2, 0, 1};  // parallel to a->b: no meeting point
  VecDecompose2(&along, &a, &b, &wa, &wb);
  EXPECT_EQ(wa, 0.0f);
  EXPECT_EQ(wb, 0.0f);
  Vec4 m{0, 0, 0, 1};
  const Vec4 target{3, 4, 0, 1};
  // A step of 2 along a distance of 5 covers 2/5 of the way, so x is 1.2. The next step of 5
  // exceeds the 3 left and lands exactly on the target.
  EXPECT_EQ(MathMoveToward(&m, &target, 2.0f), 0);
  EXPECT_NEAR(m.x, 1.2f, kTol);
  EXPECT_EQ(MathMoveToward(&m, &target, 5.0f), 1);
  EXPECT_EQ(m.x, 3.0f);
  const Vec4 c{10, 0, 0, 1};
  Vec4 hit;
  // The segment's nearest point to the centre is its end (3, 4, 0), about 8.06 away.
  EXPECT_EQ(MathSegmentSphereHit(&z, &target, &c, 1.0f, &hit), 0);
  const Vec4 far{20, 0, 0, 1};
  EXPECT_EQ(MathSegmentSphereHit(&z, &far, &c, 2.0f, &hit), 1);
  EXPECT_NEAR(hit.x, 8.0f, kTol);
}

}  // namespace

}  // namespace world_maths_game_math_test
