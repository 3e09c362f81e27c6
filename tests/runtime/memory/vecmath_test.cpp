#include "prog/runtime/memory/vecmath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "prog/runtime/memory/work.h"

namespace runtime_memory_vecmath_test {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kEps = 1e-5f;

Mtx44 Identity() {
  Mtx44 m;
  MtxUnit(&m);
  return m;
}

Mtx44 RotAxis(int axis, float angle) {
  Mtx44 m;
  MtxMakeRotAxis(&m, axis, angle);
  return m;
}

Mtx44 Translation(float x, float y, float z) {
  Mtx44 m;
  MtxMakeTranslation(&m, x, y, z);
  return m;
}

// An affine matrix with every element distinct, so an order or transpose mistake shows.
Mtx44 Sample() {
  Mtx44 m;
  for (int i = 0; i < 16; ++i) m.m[i] = 0.25f * static_cast<float>(i) - 1.5f + (i % 5 == 0 ? 2.0f : 0.0f);
  m.m[3] = m.m[7] = m.m[11] = 0.0f;
  m.m[15] = 1.0f;
  return m;
}

Mtx44 Rigid() {
  Mtx44 r = RotAxis('x', 0.3f), y = RotAxis('y', -1.1f), z = RotAxis('z', 2.4f);
  MtxMul(&r, &y, &r);
  MtxMul(&r, &z, &r);
  r.m[12] = 3.0f, r.m[13] = -7.0f, r.m[14] = 11.0f;
  return r;
}

Vec4 Apply(const Mtx44& m, float x, float y, float z) {
  const Vec4 v{x, y, z, 1.0f};
  Vec4 out;
  MtxApplyPoint(&m, &v, &out);
  return out;
}

void ExpectMtxNear(const Mtx44& a, const Mtx44& b, float eps = kEps) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

void ExpectVecNear(const Vec4& v, float x, float y, float z, float eps = kEps) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

TEST(VecMath, RecordsAreAlignedForRowLoads) {
  EXPECT_EQ(alignof(Vec4), 16u);
  EXPECT_EQ(alignof(Mtx44), 16u);
}

TEST(VecMath, IdentitiesHold) {
  const Mtx44 a = Sample(), id = Identity();
  Mtx44 out;
  MtxMul(&a, &id, &out);
  ExpectMtxNear(out, a);
  MtxMul(&id, &a, &out);
  ExpectMtxNear(out, a);

  Mtx44 t;
  MtxTranspose(&a, &t);
  EXPECT_FLOAT_EQ(t.m[1], a.m[4]);
  EXPECT_FLOAT_EQ(t.m[14], a.m[11]);
  MtxTranspose(&t, &t);
  ExpectMtxNear(t, a, 0.0f);

  // A rigid matrix times its rigid inverse is the identity, either way round.
  const Mtx44 r = Rigid();
  Mtx44 inv;
  EXPECT_EQ(MtxInverseRigid(&r, &inv), 1);
  MtxMul(&r, &inv, &out);
  ExpectMtxNear(out, id);
  MtxMul(&inv, &r, &out);
  ExpectMtxNear(out, id);
  Mtx44 self = r;  // in place
  MtxInverseRigid(&self, &self);
  ExpectMtxNear(self, inv, 0.0f);

  Mtx44 z;
  MtxZero(&z);
  for (float e : z.m) EXPECT_EQ(e, 0.0f);
}

TEST(VecMath, MulAppliesTheSecondArgumentFirst) {
  // b = a quarter turn about y, a = a move along x: MtxMul(a, b) turns, then moves.
  const Mtx44 a = Translation(1, 0, 0), b = RotAxis('y', kPi / 2);
  Mtx44 ab, ba;
  MtxMul(&a, &b, &ab);
  MtxMul(&b, &a, &ba);
  ExpectVecNear(Apply(ab, 1, 0, 0), 1, 0, -1);
  ExpectVecNear(Apply(ba, 1, 0, 0), 0, 0, -2);

  // A known product of two full matrices: out = b x a.
  const Mtx44 s = Sample();
  Mtx44 sc;
  MtxMakeScale(&sc, 2, 3, 4);
  Mtx44 out;
  MtxMul(&s, &sc, &out);  // sc x s: rows of s scaled
  for (int col = 0; col < 4; ++col) {
    EXPECT_FLOAT_EQ(out.at(0, col), 2 * s.at(0, col));
    EXPECT_FLOAT_EQ(out.at(2, col), 4 * s.at(2, col));
    EXPECT_FLOAT_EQ(out.at(3, col), s.at(3, col));
  }
}

TEST(VecMath, MulAllowsTheOutputToBeAnInput) {
  const Mtx44 a = Sample(), b = Rigid();
  Mtx44 expect;
  MtxMul(&a, &b, &expect);
  Mtx44 inA = a, inB = b;
  MtxMul(&inA, &b, &inA);
  ExpectMtxNear(inA, expect, 0.0f);
  MtxMul(&a, &inB, &inB);
  ExpectMtxNear(inB, expect, 0.0f);
}

TEST(VecMath, TranslateAndScaleFollowTheSource) {
  const Mtx44 r = RotAxis('z', kPi / 2);
  Mtx44 m;
  MtxTranslate(&r, &m, 5, 0, 0);  // turn, then move
  ExpectVecNear(Apply(m, 1, 0, 0), 5, 1, 0);
  MtxScale(&r, &m, 1, 3, 1);  // turn, then scale y
  ExpectVecNear(Apply(m, 1, 0, 0), 0, 3, 0);

  Mtx44 t = Translation(1, 2, 3);
  const Vec4 add{10, 20, 30, 0.5f};
  MtxAddTranslation(&t, &t, &add);
  EXPECT_FLOAT_EQ(t.m[12], 11);
  EXPECT_FLOAT_EQ(t.m[14], 33);
  EXPECT_FLOAT_EQ(t.m[15], 1.5f);
}

TEST(VecMath, PrincipalRotations) {
  struct Case {
    int axis;
    float angle;
    Vec4 in, out;
  };
  const Case cases[] = {
      {'Y', kPi / 2, {1, 0, 0, 1}, {0, 0, -1, 1}},
      {'y', kPi / 2, {0, 0, 1, 1}, {1, 0, 0, 1}},
      {'x', kPi / 2, {0, 1, 0, 1}, {0, 0, 1, 1}},
      {'X', -kPi / 2, {0, 1, 0, 1}, {0, 0, -1, 1}},
      {'z', kPi / 2, {1, 0, 0, 1}, {0, 1, 0, 1}},
      {'Z', kPi, {1, 2, 3, 1}, {-1, -2, 3, 1}},
      {'q', 1.0f, {1, 2, 3, 1}, {1, 2, 3, 1}},  // unknown letter: identity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << char(c.axis) << " " << c.angle);
    ExpectVecNear(Apply(RotAxis(c.axis, c.angle), c.in.x, c.in.y, c.in.z), c.out.x, c.out.y, c.out.z);
  }
  ExpectMtxNear(RotAxis('q', 1.0f), Identity(), 0.0f);
  // The angle is wrapped: 3 pi builds the matrix of pi, -5 pi / 2 that of -pi / 2.
  ExpectMtxNear(RotAxis('x', 3 * kPi), RotAxis('x', kPi), 1e-6f);
  ExpectMtxNear(RotAxis('y', -5 * kPi / 2), RotAxis('y', -kPi / 2), 1e-6f);
  ExpectMtxNear(RotAxis('z', 1000.5f * 2 * kPi), RotAxis('z', kPi), 2e-3f);
}

TEST(VecMath, RotateByAppendsTheRotation) {
  const Mtx44 m = Sample();
  struct Case {
    void (*rotate)(Mtx44*, const Mtx44*, float);
    int axis;
  };
  for (const Case& c : {Case{MtxRotateX, 'x'}, Case{MtxRotateY, 'y'}, Case{MtxRotateZ, 'z'}}) {
    Mtx44 got, expect;
    const Mtx44 r = RotAxis(c.axis, 0.7f);
    c.rotate(&got, &m, 0.7f);
    MtxMul(&r, &m, &expect);
    ExpectMtxNear(got, expect);
  }
  // m x Rz x Ry x Rx.
  const Vec4 angles{0.2f, -0.5f, 1.3f, 0};
  Mtx44 got, expect = m;
  MtxRotateXYZ(&got, &m, &angles);
  const Mtx44 rz = RotAxis('z', 1.3f), ry = RotAxis('y', -0.5f), rx = RotAxis('x', 0.2f);
  MtxMul(&rz, &expect, &expect);
  MtxMul(&ry, &expect, &expect);
  MtxMul(&rx, &expect, &expect);
  ExpectMtxNear(got, expect);
}

TEST(VecMath, RotationAboutAnArbitraryAxis) {
  const float yAxis[3] = {0, 5, 0};  // normalised inside
  Mtx44 m;
  MtxMakeRotAxisAngle(&m, yAxis, 0.9f);
  ExpectMtxNear(m, RotAxis('y', 0.9f));

  const float diagonal[3] = {1, 1, 1};
  MtxMakeRotAxisAngle(&m, diagonal, 2 * kPi / 3);  // a third of a turn cycles the axes
  ExpectVecNear(Apply(m, 1, 0, 0), 0, 1, 0);

  const float zero[3] = {0, 0, 0};
  MtxMakeRotAxisAngle(&m, zero, kPi / 3);
  EXPECT_NEAR(m.m[0], 0.5f, kEps);
  EXPECT_NEAR(m.m[1], 0.0f, kEps);
  EXPECT_FLOAT_EQ(m.m[15], 1.0f);
}

TEST(VecMath, ApplyPointAndVector) {
  const Mtx44 m = Sample();
  const Vec4 v{1, -2, 3, 7};
  Vec4 p;
  MtxApplyPoint(&m, &v, &p);  // w of the input is taken as 1
  EXPECT_FLOAT_EQ(p.x, m.m[0] - 2 * m.m[4] + 3 * m.m[8] + m.m[12]);
  EXPECT_FLOAT_EQ(p.w, 1.0f);
  Vec4 p2 = v;
  MtxApplyPoint2(&m, &p2, &p2);  // in place
  EXPECT_FLOAT_EQ(p2.y, p.y);

  const Mtx44 t = Translation(100, 200, 300);
  Vec4 d;
  MtxApplyVector(&t, &v, &d);
  ExpectVecNear(d, 1, -2, 3, 0.0f);
  EXPECT_FLOAT_EQ(d.w, 1.0f);

  Mtx44 inv;
  MtxInverseRigid(&t, &inv);
  ExpectVecNear(Apply(inv, 5, 0, 0), -95, -200, -300);
  const Mtx44 t5 = Translation(5, 0, 0);
  MtxInverseRigid(&t5, &inv);
  ExpectVecNear(Apply(inv, 0, 0, 0), -5, 0, 0);
}

TEST(VecMath, Normalise) {
  struct Case {
    Vec4 in;
    float x, y, z;
  };
  const Case cases[] = {
      {{3, 0, 4, 9}, 0.6f, 0, 0.8f}, {{0, -2, 0, 0}, 0, -1, 0}, {{1e-15f, 0, 0, 0}, 1, 0, 0}};
  for (const Case& c : cases) {
    Vec4 out;
    VecNormalize(&c.in, &out);
    ExpectVecNear(out, c.x, c.y, c.z);
    EXPECT_FLOAT_EQ(out.w, 1.0f);
    Vec4 safe{9, 9, 9, 9};
    VecNormalizeSafe(&safe, &c.in);
    ExpectVecNear(safe, c.x, c.y, c.z);
    EXPECT_FLOAT_EQ(safe.w, 0.0f);
  }
  const Vec4 zero{0, 0, 0, 0};
  Vec4 untouched{1, 2, 3, 4};
  VecNormalizeSafe(&untouched, &zero);
  ExpectVecNear(untouched, 1, 2, 3, 0.0f);
  EXPECT_FLOAT_EQ(untouched.w, 4.0f);
  Vec4 bad;
  VecNormalize(&zero, &bad);
  EXPECT_FALSE(std::isfinite(bad.x));
}

TEST(VecMath, Reflect) {
  const Vec4 dir{1, -1, 0, 0}, up{0, 1, 0, 0};
  Vec4 out;
  EXPECT_NE(VecReflect(&dir, &up, &out), 0);
  ExpectVecNear(out, 0.70710678f, 0.70710678f, 0);
  EXPECT_FLOAT_EQ(out.w, 1.0f);

  // Straight down onto the floor comes straight back; a zero direction reflects to nothing.
  const Vec4 down{0, -5, 0, 0}, zero{0, 0, 0, 0};
  EXPECT_NE(VecReflect(&down, &up, &out), 0);
  ExpectVecNear(out, 0, 1, 0);
  out = Vec4{7, 7, 7, 7};
  EXPECT_EQ(VecReflect(&zero, &up, &out), 0);
  ExpectVecNear(out, 0, 0, 0, 0.0f);
}

TEST(VecMath, QuaternionsAndMatrices) {
  // Round trips through both branches of the conversion (trace > 0 and each largest diagonal).
  const Mtx44 rotations[] = {Rigid(), RotAxis('x', kPi), RotAxis('y', 3.0f), RotAxis('z', -3.0f)};
  for (const Mtx44& r : rotations) {
    Quat q;
    MtxToQuat(&q, &r);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    Mtx44 back = Identity();
    QuatToMtx(&back, &q);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(back.m[i], r.m[i], 1e-5f) << i;
  }
  Quat q;
  const Mtx44 halfX = RotAxis('x', kPi);
  MtxToQuat(&q, &halfX);
  EXPECT_NEAR(std::fabs(q.x), 1.0f, kEps);
  EXPECT_NEAR(q.w, 0.0f, kEps);

  // QuatToMtx keeps elements 3, 7, 11 and 15 and zeroes the translation; the norm is divided out.
  Mtx44 m;
  for (float& e : m.m) e = 9.0f;
  const Quat twice{0, 0, 0, 2};
  QuatToMtx(&m, &twice);
  EXPECT_FLOAT_EQ(m.m[0], 1.0f);
  EXPECT_FLOAT_EQ(m.m[1], 0.0f);
  EXPECT_FLOAT_EQ(m.m[3], 9.0f);
  EXPECT_FLOAT_EQ(m.m[15], 9.0f);
  EXPECT_FLOAT_EQ(m.m[12], 0.0f);
}

TEST(VecMath, Slerp) {
  const float s = std::sqrt(0.5f);
  const Quat q0{0, 0, 0, 1}, q90{0, s, 0, s}, neg{0, 0, 0, -1};
  Quat out;
  QuatSlerp(&q0, &q90, &out, 0.5f);  // half of a quarter turn about y
  EXPECT_NEAR(out.y, std::sin(kPi / 8), kEps);
  EXPECT_NEAR(out.w, std::cos(kPi / 8), kEps);
  QuatSlerp(&q0, &q90, &out, 0.0f);
  EXPECT_NEAR(out.w, 1.0f, kEps);

  // The opposite quaternion is the same rotation: the shorter arc gives q0 back.
  QuatSlerp(&q0, &neg, &out, 0.5f);
  EXPECT_NEAR(out.w, 1.0f, kEps);
  EXPECT_NEAR(out.x, 0.0f, kEps);

  // Nearly parallel: a plain linear blend, not renormalised.
  const Quat a{0.002f, 0, 0, 1}, b{-0.002f, 0, 0, 1};
  QuatSlerp(&a, &b, &out, 0.25f);
  EXPECT_FLOAT_EQ(out.x, 0.75f * 0.002f - 0.25f * 0.002f);
  EXPECT_FLOAT_EQ(out.w, 1.0f);

  EXPECT_FLOAT_EQ(MathAcosClamped(1.5f), 0.0f);
  EXPECT_NEAR(MathAcosClamped(-2.0f), kPi, 1e-6f);
  EXPECT_NEAR(MathAsinClamped(3.0f), kPi / 2, 1e-6f);
  // Just past the range, and a NaN that passes both comparisons.
  EXPECT_EQ(MathAcosClamped(1.0000001f), 0.0f);
  EXPECT_NEAR(MathAsinClamped(-2.0f), -kPi / 2, 1e-6f);
  EXPECT_TRUE(std::isnan(MathAcosClamped(std::nanf(""))));
  EXPECT_TRUE(std::isnan(MathAsinClamped(std::nanf(""))));
}

TEST(VecMath, LookAt) {
  const Vec4 eye{0, 0, 10, 1}, target{0, 0, 0, 1}, up{0, 1, 0, 0};
  Mtx44 view;
  MtxLookAt(&view, &eye, &up, &target);
  ExpectVecNear(Apply(view, 0, 0, 10), 0, 0, 0);
  ExpectVecNear(Apply(view, 0, 0, 0), 0, 0, -10);  // the target lies down the view's -z
  ExpectVecNear(Apply(view, 1, 0, 10), 1, 0, 0);

  // The game's up is (0, -1, 0): the right axis then points the other way.
  const Vec4 down{0, -1, 0, 0};
  MtxLookAt(&view, &eye, &down, &target);
  ExpectVecNear(Apply(view, 1, 0, 10), -1, 0, 0);
  ExpectVecNear(Apply(view, 0, 1, 10), 0, -1, 0);

  // Eye on the target: the basis keeps its defaults and only the eye is moved to the origin.
  MtxLookAt(&view, &eye, &up, &eye);
  ExpectMtxNear(view, Translation(0, 0, -10));
  // Up along the view direction: the right axis stays (1, 0, 0).
  const Vec4 above{0, 10, 0, 1}, yUp{0, 1, 0, 0};
  MtxLookAt(&view, &above, &yUp, &target);
  EXPECT_NEAR(view.m[0], 1.0f, kEps);
}

TEST(VecMath, ConsoleProjection) {
  Mtx44 p;
  MtxMakeProjection(&p, 90.0f, 123.0f, 1.0f, 10000.0f);
  EXPECT_NEAR(ProjectionScaleGet(), 224.0f, 1e-3f);
  EXPECT_NEAR(p.m[0], 193.312f, 1e-3f);
  EXPECT_NEAR(p.m[5], 298.667f, 1e-3f);
  EXPECT_FLOAT_EQ(p.m[8], 2048.0f);
  EXPECT_FLOAT_EQ(p.m[11], 1.0f);

  struct Case {
    Vec4 point;  // camera space
    float x, y, depth;
  };
  const Case cases[] = {
      {{0, 0, 1, 1}, 2048, 2048, 524288},                      // centre of the near plane
      {{0, 0, 10000, 1}, 2048, 2048, 0},                       // far plane
      {{1, 1, 1, 1}, 2048 + 193.312f, 2048 + 298.667f, 524288},
      {{-50, 25, 100, 1}, 2048 - 96.656f, 2048 + 74.667f, 524288.0f * (10000 - 100) / 9999 / 100},
  };
  for (const Case& c : cases) {
    Vec4 q;
    MtxApplyPoint(&p, &c.point, &q);
    EXPECT_NEAR(q.x / q.w, c.x, 1e-2f);
    EXPECT_NEAR(q.y / q.w, c.y, 1e-2f);
    EXPECT_NEAR(q.z / q.w, c.depth, 0.5f);
  }

  // 448 lines: with fov 90 the top of the screen is 224 lines above the centre at depth 1.
  Mtx44 flat;
  MtxMakeProjection(&flat, 90.0f, 0.0f, 1.0f, 100.0f);
  EXPECT_NEAR(flat.m[5] * 3.0f / 4.0f, 224.0f, 1e-3f);
  // The angle is wrapped: 450 degrees behaves as 90.
  Mtx44 wrapped;
  MtxMakeProjection(&wrapped, 450.0f, 0.0f, 1.0f, 100.0f);
  EXPECT_NEAR(wrapped.m[0], flat.m[0], 1e-2f);
}

TEST(VecMath, WorldToScreenUsesTheCameraBlock) {
  CamBlock& cam = g_SystemWork->camera;
  const CamBlock saved = cam;
  MtxMakeProjection(&cam.projection, 90.0f, 0.0f, 1.0f, 10000.0f);
  const Mtx44 model = Translation(0, 0, 1);
  float x, y, z;
  MtxWorldToScreen(0, 0, 0, &model, 0, 0, &x, &y, &z);  // the model moves the point onto the near plane
  EXPECT_NEAR(x, 256.0f, 1e-3f);
  EXPECT_NEAR(y, 224.0f, 1e-3f);
  EXPECT_NEAR(z, 524288.0f, 1.0f);
  MtxWorldToScreen(1, 1, 0, &model, 0, 0, &x, &y, &z);
  EXPECT_NEAR(x, 256.0f + 193.312f, 1e-2f);
  EXPECT_NEAR(y, 224.0f - 298.667f, 1e-2f);

  // Screen matrix = view x S; S of a perspective record negates x and takes the projection's terms.
  cam.view = Translation(0, 0, 5);
  MtxSetScreenProjection(&cam.projection, 0);
  const Mtx44& s = *ScreenMatrixGet();
  EXPECT_NEAR(s.m[0], -193.312f, 1e-3f);
  EXPECT_FLOAT_EQ(s.m[11], -1.0f);
  EXPECT_FLOAT_EQ(s.m[15], -5.0f);  // row 3 of the view (0, 0, 5, 1) times column 3 of S
  MtxSetScreenProjection(&cam.projection, 1);
  EXPECT_FLOAT_EQ(ScreenMatrixGet()->m[11], 0.0f);
  EXPECT_FLOAT_EQ(ScreenMatrixGet()->m[15], 1.0f);
  cam = saved;
}

TEST(VecMath, OrthoAndPerspectiveXY) {
  Mtx44 m;
  MtxMakeOrtho(&m, 224, -224, -256, 256, 1, 0);
  ExpectVecNear(Apply(m, 256, 224, 0), 1, 1, 0);
  ExpectVecNear(Apply(m, -256, -224, 1), -1, -1, 1);

  MtxMakePerspectiveXY(&m, 90.0f, 1.0f, 2.0f, 3.0f, 0.5f, 0.25f);
  EXPECT_NEAR(m.m[0], 2.0f, 1e-5f);
  EXPECT_NEAR(m.m[5], 3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(m.m[10], -1.0f);
  EXPECT_FLOAT_EQ(m.m[12], 0.5f);
  EXPECT_FLOAT_EQ(m.m[15], 0.0f);
}

TEST(VecMath, FixedPointAndPointerChecks) {
  const Vec4 v{1.5f, -1.5f, 0.03f, 1e10f};
  int32_t out[4];
  VecFtoi4(out, &v);
  EXPECT_EQ(out[0], 24);
  EXPECT_EQ(out[1], -24);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], INT_MAX);
  const Vec4 odd{-1e12f, NAN, 2.9f, -2.9f};
  VecFtoi0(out, &odd);
  EXPECT_EQ(out[0], INT_MIN);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(out[3], -2);
  const int32_t fixed[4] = {16, -8, 1, 0};
  Vec4 back;
  VecItof4(&back, fixed);
  ExpectVecNear(back, 1.0f, -0.5f, 0.0625f, 0.0f);

  EXPECT_EQ(SysIsValidPtr(nullptr), 0);
  EXPECT_EQ(SysIsValidPtr(reinterpret_cast<void*>(0xFFFFF)), 0);
  EXPECT_EQ(SysIsValidPtr(reinterpret_cast<void*>(0x100000)), 1);
  EXPECT_EQ(SysIsValidPtr(&back), 1);
}

}  // namespace

}  // namespace runtime_memory_vecmath_test
