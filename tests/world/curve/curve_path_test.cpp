// Keyed paths sampled by time and fitted curves evaluated by parameter, with the blocks they are read
// from checked against their lengths.
#include "prog/world/curve/curve_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prog/runtime/draw/room_block.h"
#include "prog/world/maths/game_math.h"
#include "world/model_pools.h"

namespace world_curve_curve_path_test {

namespace {

using worldtest::Bytes;

struct K {
  float x, y, z, time;
  uint8_t joints = 0;
  uint8_t joint = 0;
};

std::vector<uint8_t> Path(const std::vector<K>& keys) {
  Bytes b;
  b.U16(0, static_cast<uint16_t>(keys.size()));
  uint32_t at = CURVE_PATH_HEADER;
  for (const K& k : keys) {
    b.F32(at, k.x), b.F32(at + 4, k.y), b.F32(at + 8, k.z);
    b.F32(at + 12, 0), b.F32(at + 16, 1), b.F32(at + 20, 0);  // up
    b.F32(at + 24, k.time);
    b.U8(at + 28, k.joint);
    b.U8(at + 31, k.joints);
    b.U8(at + 32, 100);
    at += CURVE_KEY_SIZE;
  }
  b.Fit(at);
  return b.b;
}

std::vector<uint8_t> Points(int8_t degree, const std::vector<Vec4>& points, int8_t count = -128) {
  Bytes b;
  b.U8(0, static_cast<uint8_t>(degree));
  b.U8(7, static_cast<uint8_t>(count == -128 ? static_cast<int8_t>(points.size()) : count));
  uint32_t at = CURVE_POINTS_HEADER;
  for (const Vec4& p : points) b.F32(at, p.x), b.F32(at + 4, p.y), b.F32(at + 8, p.z), at += CURVE_POINT_SIZE;
  b.Fit(at);
  return b.b;
}

const std::vector<K> kThree = {{0, 0, 0, 0}, {10, 0, 0, 10}, {10, 20, 0, 30}};

TEST(CurvePath, BindChecksTheBlock) {
  CurvePath path;
  std::vector<uint8_t> good = Path(kThree);
  EXPECT_TRUE(CurvePathBind(good.data(), uint32_t(good.size()), &path));
  EXPECT_EQ(path.count, 3);
  EXPECT_FALSE(CurvePathBind(good.data(), uint32_t(good.size()) - 1, &path));  // the last key cut short
  EXPECT_NE(std::string(RoomBlockLastError()).find("curve path"), std::string::npos);
  EXPECT_EQ(path.count, 0);
  std::vector<uint8_t> none = Path({});
  EXPECT_FALSE(CurvePathBind(none.data(), uint32_t(none.size()), &path));
  std::vector<uint8_t> four = Path({{0, 0, 0, 0, 4}, {1, 0, 0, 1}});
  EXPECT_FALSE(CurvePathBind(four.data(), uint32_t(four.size()), &path));  // more bound joints than a key holds
  EXPECT_FALSE(CurvePathBind(good.data(), 2, &path));
}

TEST(CurvePath, SamplesBetweenKeysAndFailsOutsideTheTimes) {
  std::vector<uint8_t> b = Path(kThree);
  CurvePath path;
  ASSERT_TRUE(CurvePathBind(b.data(), uint32_t(b.size()), &path));
  EXPECT_FLOAT_EQ(CurveGetEndTime(&path), 30.0f);
  EXPECT_FALSE(CurvePathIsBound(&path));
  uint16_t index = 0;
  Vec4 out{};
  ASSERT_TRUE(CurveSampleLinear(&path, 0.0f, &index, &out));  // time 0: the first key
  EXPECT_FLOAT_EQ(out.x, 0.0f);
  ASSERT_TRUE(CurveSampleLinear(&path, 5.0f, &index, &out));
  EXPECT_FLOAT_EQ(out.x, 5.0f);
  ASSERT_TRUE(CurveSampleLinear(&path, 20.0f, &index, &out));
  EXPECT_FLOAT_EQ(out.x, 10.0f);
  EXPECT_FLOAT_EQ(out.y, 10.0f);
  EXPECT_EQ(index, 1);
  const uint16_t kept = index;
  EXPECT_FALSE(CurveSampleLinear(&path, 30.0f, &index, &out));  // the end time itself fails
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(index, kept);
  EXPECT_FALSE(CurveSampleLinear(&path, -1.0f, &index, &out));
  EXPECT_FALSE(CurveSampleLinear(&path, NAN, &index, &out));

  // Backwards, one key at a time; a stale index past the keys starts from the last.
  index = 2;
  ASSERT_TRUE(CurveSampleLinear(&path, 29.0f, &index, &out));
  EXPECT_EQ(index, 2);
  ASSERT_TRUE(CurveSampleLinear(&path, 9.0f, &index, &out));
  EXPECT_EQ(index, 1);
  EXPECT_FLOAT_EQ(out.x, 9.0f);
  index = 900;
  ASSERT_TRUE(CurveSampleLinear(&path, 1.0f, &index, &out));
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  EXPECT_EQ(index, 1);
}

TEST(CurvePath, AFirstKeyAfterTimeZeroIsHeld) {
  std::vector<uint8_t> b = Path({{4, 5, 6, 10}, {8, 5, 6, 20}});
  CurvePath path;
  ASSERT_TRUE(CurvePathBind(b.data(), uint32_t(b.size()), &path));
  uint16_t index = 1;
  Vec4 out{};
  ASSERT_TRUE(CurveSampleLinear(&path, 2.0f, &index, &out));  // before the first key: never key -1
  EXPECT_FLOAT_EQ(out.x, 4.0f);
  EXPECT_EQ(index, 0);
}

using CurveModel = worldtest::ModelPools;

TEST_F(CurveModel, KeyMatricesFollowTheJointsOrStayInWorldSpace) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  m.position = Vec4{100, 0, 0, 1};
  m.MatrixUpdate();
  // Key 0 bound to joint 1, key 1 to joint 7 (beyond the parts), key 2 unbound.
  std::vector<uint8_t> b = Path({{0, 0, 0, 0, 1, 1}, {0, 0, 0, 10, 1, 7}, {5, 0, 0, 20}});
  CurvePath path;
  ASSERT_TRUE(CurvePathBind(b.data(), uint32_t(b.size()), &path));
  EXPECT_TRUE(CurvePathIsBound(&path));
  Mtx44 k;
  CurveKey key = CurvePathKey(&path, 1);
  CurveKeyMatrix(&k, &m, &key);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(k.m[i], i % 5 == 0 ? 1.0f : 0.0f);
  key = CurvePathKey(&path, 2);
  CurveKeyMatrix(&k, &m, &key);
  for (float v : k.m) EXPECT_EQ(v, 0.0f);
  key = CurvePathKey(&path, 0);
  CurveKeyMatrix(&k, &m, &key);
  Vec4 moved;
  const Vec4 origin{0, 0, 0, 1};
  MtxApplyPoint(&k, &origin, &moved);
  // inverse bind x world: the bind place of the joint moves with the model.
  const ModelPart* j = ModelGetJoint(&m, 1);
  Vec4 bind;
  Mtx44 inv;
  MtxInverseAffine(&j->inverseBind, &inv);
  MtxApplyPoint(&inv, &origin, &bind);
  EXPECT_NEAR(moved.x, bind.x + 100.0f, 1e-3f);
}

TEST(CurvePath, FramesFaceAlongTheCurve) {
  std::vector<uint8_t> b = Path({{0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 20, 20}});
  CurvePath path;
  ASSERT_TRUE(CurvePathBind(b.data(), uint32_t(b.size()), &path));
  uint16_t index = 0;
  Mtx44 f;
  // Unbound keys have zero key matrices: callers take CurveSampleLinear for those. Bind to nothing
  // but check the untransformed frame through an identity model-less key instead.
  ASSERT_TRUE(CurvePathFrame(&path, nullptr, 5.0f, &index, &f));
  EXPECT_FALSE(CurvePathFrame(&path, nullptr, 20.0f, &index, &f));
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(f.m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

TEST_F(CurveModel, FramesOnABoundPathPassThroughTheKeys) {
  ModelObject m;
  ASSERT_NE(Bind(&m, {{255, 0, 0, 0}}), nullptr);
  m.MatrixUpdate();
  // Joint 9 is beyond the single part: every key stays in world space (identity).
  std::vector<uint8_t> b = Path({{0, 0, 0, 0, 1, 9}, {0, 0, 10, 10, 1, 9}, {0, 0, 20, 20, 1, 9}});
  CurvePath path;
  ASSERT_TRUE(CurvePathBind(b.data(), uint32_t(b.size()), &path));
  uint16_t index = 0;
  Mtx44 f;
  ASSERT_TRUE(CurvePathFrame(&path, &m, 10.0f, &index, &f));
  EXPECT_NEAR(f.at(3, 2), 10.0f, 1e-4f);
  EXPECT_NEAR(f.at(2, 2), 1.0f, 1e-4f);  // forward along +z
  EXPECT_NEAR(f.at(1, 1), 1.0f, 1e-4f);  // up kept
  ASSERT_TRUE(CurvePathFrame(&path, &m, 0.0f, &index, &f));
  EXPECT_NEAR(f.at(3, 2), 0.0f, 1e-4f);
}

TEST(CurveSpline, FitsThroughItsPointsAndEnds) {
  const std::vector<Vec4> pts = {{0, 0, 0, 1}, {10, 5, 0, 1}, {20, -5, 3, 1}, {30, 0, 0, 1}, {45, 8, -2, 1}};
  for (int8_t degree : {1, 2, 3}) {
    std::vector<uint8_t> b = Points(degree, pts);
    CurveSpline s;
    ASSERT_TRUE(CurveFit(b.data(), uint32_t(b.size()), &s)) << int(degree);
    for (size_t i = 0; i < pts.size(); ++i) {
      Vec4 out;
      ASSERT_TRUE(CurveEval(&s, static_cast<float>(i), &out));
      EXPECT_NEAR(out.x, pts[i].x, 1e-3f) << int(degree) << " " << i;
      EXPECT_NEAR(out.y, pts[i].y, 1e-3f) << int(degree) << " " << i;
      EXPECT_NEAR(out.z, pts[i].z, 1e-3f) << int(degree) << " " << i;
    }
  }
}

TEST(CurveSpline, TwoPointsMakeALineAndFewerFitNothing) {
  std::vector<uint8_t> b = Points(3, {{0, 0, 0, 1}, {10, 20, 0, 1}});
  CurveSpline s;
  ASSERT_TRUE(CurveFit(b.data(), uint32_t(b.size()), &s));
  EXPECT_EQ(s.degree, 1);
  Vec4 out;
  ASSERT_TRUE(CurveEval(&s, 0.25f, &out));
  EXPECT_NEAR(out.x, 2.5f, 1e-4f);
  EXPECT_NEAR(out.y, 5.0f, 1e-4f);
  std::vector<uint8_t> one = Points(3, {{1, 2, 3, 1}});
  EXPECT_TRUE(CurveFit(one.data(), uint32_t(one.size()), &s));
  EXPECT_EQ(s.count, 1);
}

// Degrees above the cubic are fitted as cubics; a negative degree, 64 points or more and points
// beyond the block are refused; the evaluation refuses what the basis table cannot hold.
TEST(CurveSpline, DegreeCountAndLengthAreRangeChecked) {
  std::vector<Vec4> pts;
  for (int i = 0; i < 6; ++i) pts.push_back(Vec4{float(i * 10), float((i * 7) % 5), 0, 1});
  std::vector<uint8_t> cubic = Points(3, pts), high = Points(9, pts);
  CurveSpline a, b;
  ASSERT_TRUE(CurveFit(cubic.data(), uint32_t(cubic.size()), &a));
  ASSERT_TRUE(CurveFit(high.data(), uint32_t(high.size()), &b));
  EXPECT_EQ(b.degree, 3);
  for (float t = 0.0f; t <= 5.0f; t += 0.5f) {
    Vec4 pa, pb;
    ASSERT_TRUE(CurveEval(&a, t, &pa));
    ASSERT_TRUE(CurveEval(&b, t, &pb));
    EXPECT_FLOAT_EQ(pa.y, pb.y);
  }
  std::vector<uint8_t> negative = Points(-2, pts);
  EXPECT_FALSE(CurveFit(negative.data(), uint32_t(negative.size()), &b));
  Vec4 out{};
  EXPECT_FALSE(CurveEval(&b, 1.0f, &out));

  std::vector<Vec4> many(64, Vec4{1, 2, 3, 1});
  std::vector<uint8_t> big = Points(3, many);
  EXPECT_FALSE(CurveFit(big.data(), uint32_t(big.size()), &b));
  EXPECT_FALSE(CurveEval(&b, 1.0f, &out));
  many.resize(63);
  for (size_t i = 0; i < many.size(); ++i) many[i].x = float(i);
  big = Points(3, many);
  EXPECT_TRUE(CurveFit(big.data(), uint32_t(big.size()), &b));
  ASSERT_TRUE(CurveEval(&b, 62.0f, &out));
  EXPECT_NEAR(out.x, 62.0f, 1e-2f);

  std::vector<uint8_t> cut = Points(3, pts, 40);  // the count claims more points than the block holds
  EXPECT_FALSE(CurveFit(cut.data(), uint32_t(cut.size()), &b));
  EXPECT_FALSE(CurveFit(cubic.data(), 8, &b));
}

TEST(CurveSpline, ClearZeroesWithinTheLength) {
  std::vector<uint8_t> b = Points(2, {{1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}});
  b[7] = 100;  // a count far beyond the block
  CurveClear(b.data(), uint32_t(b.size()));
  EXPECT_EQ(b[7], 0);
  for (size_t i = 8; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;
}

}  // namespace

}  // namespace world_curve_curve_path_test
